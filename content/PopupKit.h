#pragma once
// The pieces every popup asset is made of: the dimming overlay and panel
// with their open and close transitions, translated labels, and the pill
// buttons. The shared popups, the game-over and bonus popups, the meta-game's
// popups and the step tutorial's box build from these.

#include "content/Palette.h"
#include "engine/ui/UiBuilder.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class AnimationClip;
class Animator;
} // namespace engine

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
/// A rounded button of `size` whose label is its child "Text" (left to the
/// caller); its first click handler is `onClick`.
engine::ui::UiBuilder Pill(engine::ui::UiBuilder parent, const std::string& name, engine::Color color,
                           engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position,
                           std::function<void()> onClick);
/// A pill of BUTTON_SIZE with its translated label.
engine::ui::UiBuilder MakeButton(engine::ui::UiBuilder parent, const std::string& name, const std::string& key,
                                 engine::Color color, engine::Vec2 anchor, engine::Vec2 position,
                                 std::function<void()> onClick, TranslatedText** label = nullptr);

/// How a popup's frame looks and moves; the defaults are the shared popups'.
struct FrameStyle {
    float OverlayAlpha = 0.6f;
    /// The panel's corner radius, a fraction of its shorter side.
    float Corner = 0.09f;
    float OpenSeconds = 0.22f;
    float CloseSeconds = 0.16f;
    /// The panel's scale as it starts to open, at its overshoot (70 % of
    /// the way), and as it has closed.
    float OpenFrom = 0.82f;
    float OpenPeak = 1.04f;
    float CloseTo = 0.88f;
    /// The panel's own colour fades in and out as well (its texts with it,
    /// once FadeTextsWith has tied them to it).
    bool FadePanel = true;
};

/// The three states every popup's animator has.
struct PopupClips {
    std::shared_ptr<engine::AnimationClip> Closed, Open, Close;
};
PopupClips MakeClips(const FrameStyle& style);

/// The full-screen overlay that takes the pointer and the panel over it,
/// on `root` (which gets a rect transform if it has none).
struct Backdrop {
    engine::ui::UiBuilder Overlay;
    engine::ui::UiBuilder Panel;
};
Backdrop MakeBackdrop(engine::SceneObject& root, engine::Color overlay, engine::Vec2 panelSize, float corner);

/// A popup's animator on `root`, on real time: Closed, then Open and Close
/// on "Event" (1, -1) from any state, each end reported through Sync.
engine::Animator& AddPopupAnimator(engine::SceneObject& root, PopupBase& popup, const PopupClips& clips);

/// The backdrop and the animator shared by every popup; returns the panel.
engine::ui::UiBuilder Frame(engine::SceneObject& root, PopupBase& popup, engine::Vec2 panelSize,
                            const FrameStyle& style = {});
/// The texts on the panel fade with it.
void FadeTextsWith(engine::SceneObject& panel);

} // namespace popup_kit
} // namespace tambrell::content
