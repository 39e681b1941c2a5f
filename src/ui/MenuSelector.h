#pragma once
// A control reachable with the arrow keys of a remote. It knows its
// neighbours in the four directions, a highlight object shown while it is
// selected and the button the confirm key presses. The selected control is
// the one whose highlight shows; only it (and only when no popup stands in
// its way) acts on keys, and a move takes effect at the end of the frame, so
// one key press moves the selection by exactly one step.
//
// Highlights are switched only where keys can move a focus (a television,
// a desktop with its keyboard or pad); on a touch-only phone selectors stay
// dark and inert.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/routine/Routine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {
class Button;
}

namespace tambrell {

class MenuSelector : public engine::Component {
public:
    /// Game seconds the grow and shrink animation takes.
    static constexpr double SCALE_SECONDS = 0.1;

    struct DirectionLink {
        Enum::SelectDirection Direction = Enum::SelectDirection::Left;
        engine::Ref<MenuSelector> Selector;
    };

    /// One per direction, each with no neighbour at first.
    std::vector<DirectionLink> Link{{Enum::SelectDirection::Left, {}},
                                    {Enum::SelectDirection::Right, {}},
                                    {Enum::SelectDirection::Up, {}},
                                    {Enum::SelectDirection::Down, {}}};
    /// Shown exactly while this control is selected.
    engine::Ref<engine::SceneObject> SelectObject;
    /// Pressed on confirm.
    engine::Ref<engine::Button> ClickAction;
    /// Its click action runs when this control becomes selected.
    engine::Ref<engine::Button> SelectAction;
    bool UseScaleAnimation = true;
    float ScalingFactor = 1.2f;
    bool IsForPopup = false;
    bool IsLastPopup = true;
    /// The popup level this control belongs to (the open popups' count while
    /// its popup is on top).
    int PopupStack = 0;
    std::function<void(bool)> OnSelect;

    /// Highlight on or off (with navigation keys only): the select action, OnSelect,
    /// the scale animation, then the highlight itself.
    void SetSelect(bool isSelect, bool invokeOnSelect);
    /// The neighbour of one direction (nullptr: none).
    void SetLink(Enum::SelectDirection direction, MenuSelector* selector);
    /// A further neighbour the same way, for controls that stand in one place
    /// by turns (Next after a win, Retry after a loss): a move goes to the
    /// first of them that is shown.
    void AddLink(Enum::SelectDirection direction, MenuSelector* selector);
    MenuSelector* GetLink(Enum::SelectDirection direction) const;
    /// Where a move that way goes: the first neighbour of that direction
    /// whose control is shown; null when none is (a hidden control never
    /// takes the focus).
    MenuSelector* Neighbour(Enum::SelectDirection direction) const;
    /// The highlight object is active in the scene.
    bool IsSelectActive() const;
    engine::Button* GetClickButton() const { return ClickAction.Get(); }
    /// Acts on keys now: highlighted, and no popup in the way.
    bool IsInteractible() const;

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    engine::Routine MoveAtEndOfFrame(Enum::SelectDirection direction);
    engine::Routine ScaleTowards(engine::Vec3 target);
    void AnimateScale(bool enlarge);

    bool _scalesStored = false;
    engine::Vec3 _normalScale{1, 1, 1};
    engine::Vec3 _enlargedScale{1, 1, 1};
    engine::RoutineHandle _scaling;
    /// The frame the focus arrived (no frame: never).
    std::uint64_t _selectedFrame = ~std::uint64_t{0};
};

} // namespace tambrell
