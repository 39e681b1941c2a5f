#pragma once
// Key navigation in the scene's panels: every control a player can press
// gets a selector and a focus ring (a gold outline round the control, over
// what lies beside it), and each panel a default selector that brings the
// first focus when the panel shows.

#include "core/Enum.h"

#include <vector>

namespace engine {
class Button;
class Image;
class SceneObject;
} // namespace engine

namespace tambrell {
class DefaultSelector;
class MenuSelector;
} // namespace tambrell

namespace tambrell::content {

/// A selector on `control` pressing `click` on confirm, with its focus ring
/// (a child, hidden until selected). `cornerRadius` is the control's own
/// rounding; `alphaSource`, when given, fades the ring with a panel.
MenuSelector& AddFocus(engine::SceneObject& control, engine::Button* click, float cornerRadius = 0.5f,
                       engine::Image* alphaSource = nullptr);

/// `a` reaches `b` with `direction` and `b` reaches `a` with the opposite.
void LinkBoth(MenuSelector& a, Enum::SelectDirection direction, MenuSelector& b);
/// Left and right between neighbours, in order.
void LinkRow(const std::vector<MenuSelector*>& row);
/// Up and down between neighbours, top first.
void LinkColumn(const std::vector<MenuSelector*>& column);

/// On `panel`: the focus starts on `first` each time the panel shows; every
/// other selector of `all` loses it.
DefaultSelector& AddDefaultFocus(engine::SceneObject& panel, MenuSelector& first,
                                 const std::vector<MenuSelector*>& all);

} // namespace tambrell::content
