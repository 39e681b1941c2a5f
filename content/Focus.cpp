/*
 * Gives controls a focus ring and a selector, links selectors as neighbours, and sets where a
 * panel's focus starts. AddFocus runs first for each control, since the linking functions and
 * AddDefaultFocus work on the selectors it returns. Rows and columns both reduce to LinkBoth on
 * consecutive pairs, so each link made here has its way back.
 */
#include "content/Focus.h"

#include "content/Palette.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiBuilder.h"
#include "ui/DefaultSelector.h"
#include "ui/MenuSelector.h"

namespace tambrell::content {
namespace {

/// Reference units the ring stands off the control's edge.
constexpr float RING_GAP = 14;
/// Ring thickness as a fraction of its shorter side.
constexpr float RING_THICKNESS = 0.09f;

Enum::SelectDirection Opposite(Enum::SelectDirection d) {
    using D = Enum::SelectDirection;
    switch (d) {
    case D::Left: return D::Right;
    case D::Right: return D::Left;
    case D::Up: return D::Down;
    // Down leaves the switch for the final return, so the function also returns a value after the
    // switch.
    case D::Down: break;
    }
    return D::Up;
}

} // namespace

MenuSelector& AddFocus(engine::SceneObject& control, engine::Button* click, float cornerRadius,
                       engine::Image* alphaSource) {
    // The negative inset pushes each edge outward: a 300 by 100 control gets a 328 by 128 ring.
    auto ring = engine::ui::Build(control).Panel("Focus").Inset(-RING_GAP).Color(palette::Gold);
    if (cornerRadius > 0) ring.Rounded(cornerRadius);
    auto* image = ring.GetImage();
    image->Outline = RING_THICKNESS;
    // The ring covers the control, so as a raycast target it could take the pointer from it.
    image->RaycastTarget = false;
    if (alphaSource) image->alphaSource = engine::Ref<engine::Image>(alphaSource);
    ring.Object().SetActive(false);
    auto& selector = control.AddComponent<MenuSelector>();
    selector.SelectObject = engine::Ref<engine::SceneObject>(&ring.Object());
    selector.ClickAction = engine::Ref<engine::Button>(click);
    // A gentle grow: the ring already says where the focus is.
    selector.ScalingFactor = 1.06f;
    return selector;
}

void LinkBoth(MenuSelector& a, Enum::SelectDirection direction, MenuSelector& b) {
    a.SetLink(direction, &b);
    b.SetLink(Opposite(direction), &a);
}

void LinkRow(const std::vector<MenuSelector*>& row) {
    // Starting at 1 leaves an empty or single-entry row unlinked. Three entries give 0-1 and 1-2;
    // the ends are not joined. Entries must not be null.
    for (std::size_t i = 1; i < row.size(); ++i) LinkBoth(*row[i - 1], Enum::SelectDirection::Right, *row[i]);
}

void LinkColumn(const std::vector<MenuSelector*>& column) {
    for (std::size_t i = 1; i < column.size(); ++i) LinkBoth(*column[i - 1], Enum::SelectDirection::Down, *column[i]);
}

DefaultSelector& AddDefaultFocus(engine::SceneObject& panel, MenuSelector& first,
                                 const std::vector<MenuSelector*>& all) {
    auto& defaults = panel.AddComponent<DefaultSelector>();
    std::vector<MenuSelector*> others;
    // `first` is told apart by address, so `all` may include it or not.
    for (auto* s : all)
        if (s != &first) others.push_back(s);
    defaults.SetDefault(&first, others);
    return defaults;
}

} // namespace tambrell::content
