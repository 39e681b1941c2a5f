#pragma once
// The pieces every popup asset is made of: the dimming overlay and panel
// with their open and close transitions, translated labels, and the pill
// buttons. The shared popups and the game-over popup build from these.

#include "content/Palette.h"
#include "engine/ui/UiBuilder.h"

#include <functional>
#include <string>

namespace tambrell {
class PopupBase;
class TranslatedText;
} // namespace tambrell

namespace tambrell::content {

void RegisterGameOverPopup(engine::Engine& engine);
void RegisterSimulatedAdvertisement(engine::Engine& engine);
/// The bonus game's boxes and buttons in the bonus popup's asset.
void BuildBonusPrize(engine::SceneObject& root);

namespace popup_kit {

inline constexpr engine::Vec2 BUTTON_SIZE{340, 124};
// A button's label keeps inside the straight part of its pill: the corners of
// this box lie within the rounded ends. Labels stay on one line and shrink
// to fit (a longer translation must not wrap onto the pill's edge).
inline constexpr engine::Vec2 BUTTON_LABEL_MIN{0.1f, 0.16f};
inline constexpr engine::Vec2 BUTTON_LABEL_MAX{0.9f, 0.84f};

inline constexpr engine::Color PANEL = palette::Cream;
inline constexpr engine::Color INK = palette::Night;
inline constexpr engine::Color SHADOW{0, 0, 0, 0.18f};
inline constexpr engine::Color CONFIRM = palette::Felt;
inline constexpr engine::Color REJECT = palette::Ball;

/// A label showing `key` (empty: nothing yet) in the display font.
TranslatedText* Translated(engine::ui::UiBuilder& label, const std::string& key, float lineHeight, engine::Color color);
TranslatedText* Text(engine::ui::UiBuilder parent, const std::string& name, const std::string& key, engine::Vec2 min,
                     engine::Vec2 max, float lineHeight, engine::Color color = INK);
/// A rounded button with its translated label; its first click handler is `onClick`.
engine::ui::UiBuilder MakeButton(engine::ui::UiBuilder parent, const std::string& name, const std::string& key,
                                 engine::Color color, engine::Vec2 anchor, engine::Vec2 position,
                                 std::function<void()> onClick, TranslatedText** label = nullptr);
/// The overlay, the panel and the animator shared by every popup; returns the panel.
engine::ui::UiBuilder Frame(engine::SceneObject& root, PopupBase& popup, engine::Vec2 panelSize);
/// The texts on the panel fade with it.
void FadeTextsWith(engine::SceneObject& panel);

} // namespace popup_kit
} // namespace tambrell::content
