#pragma once
// The pieces the meta-game's panels are made of: captions in the display
// font, push buttons with a pressed look and a keyboard highlight, and the
// frame of a popup (overlay, panel, open and close transitions).

#include "content/PopupKit.h"
#include "engine/math/Math.h"
#include "engine/ui/UiBuilder.h"

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Button;
}

namespace tambrell {
class AnimatedButton;
class MenuSelector;
class PopupBase;
class TranslatedText;
} // namespace tambrell

namespace tambrell::content::meta_ui {

/// A translated caption; an empty key leaves the text to the caller.
TranslatedText* Caption(engine::ui::UiBuilder parent, const std::string& name, const std::string& key,
                        engine::Vec2 min, engine::Vec2 max, float lineHeight, engine::Color color);

struct PushButton {
    engine::SceneObject* Object = nullptr;
    engine::Button* Button = nullptr;
    AnimatedButton* Animated = nullptr;
    MenuSelector* Selector = nullptr;
    engine::Label* Label = nullptr;
};

/// A rounded push button: a tap (or the confirm key while it is selected)
/// shows its pressed look (a brighter `color`, or `pressedColor`), then runs
/// `action`. Its "Highlight" ring shows while it is selected by keyboard
/// or pad.
PushButton MakeButton(engine::ui::UiBuilder parent, const std::string& name, const std::string& key,
                      engine::Color color, engine::Vec2 anchor, engine::Vec2 size, engine::Vec2 position,
                      std::function<void()> action, std::optional<engine::Color> pressedColor = {});

/// How the meta-game's popups look and move: a deeper shade and a livelier
/// pop than the shared popups, the panel opaque throughout.
const popup_kit::FrameStyle& PopupStyle();

/// The popup's overlay and panel on `root`, with transitions that report
/// to `popup` (popup_kit::Frame in PopupStyle); returns the panel.
engine::ui::UiBuilder PopupFrame(engine::SceneObject& root, PopupBase& popup, engine::Vec2 panelSize);

/// Two-way links between neighbours.
void LinkRow(const std::vector<MenuSelector*>& row);
void LinkColumn(MenuSelector* above, MenuSelector* below);

} // namespace tambrell::content::meta_ui
