#pragma once
// The common base of every modal dialog. A popup's animator has an integer
// parameter "Event" (1 opened, -1 closed) that drives its open and close
// transitions; each transition reports its end through Sync.
//
// The open popups form one process-wide stack, the most recently opened on
// top, and the top one is also the one drawn above the others: opening moves
// a popup to the end of its parent's children (and its entry to the top of
// the stack); closing removes that popup's own entry, wherever it is. Input
// elsewhere in the game waits while the stack is not empty or a transition
// is running (AlredyTriggerClose).
//
// Transitions run on real time, so a popup opened together with a pause
// (time scale 0) still opens and reports Sync. Should a transition never
// report (its object was hidden mid-way), the busy flag clears by itself after
// one second of real time rather than leaving Escape dead everywhere.

#include "engine/core/Object.h"

#include <vector>

namespace engine {
class Animator;
class Button;
} // namespace engine

namespace tambrell {

class PopupBase : public engine::Component {
public:
    /// Real seconds after which a transition that has not reported counts as done.
    static constexpr double TRANSITION_TIMEOUT = 1.0;

    /// Set in the asset.
    engine::Ref<engine::SceneObject> Overlay;
    engine::Ref<engine::SceneObject> Content;
    engine::Ref<engine::Button> CloseButton;
    std::vector<engine::Ref<engine::Button>> ButtonList;

    /// The open popups, bottom first (destroyed ones are left out).
    static std::vector<PopupBase*> PopupStack();
    static bool AlredyTriggerClose() { return _alredyTriggerClose; }
    /// Closes every open popup, top first.
    static void HideAllActivePopup();

    bool IsPopupActive() const;
    virtual void ActivatePopup();
    virtual void DeactivatePopup();
    virtual void TogglePopup(bool isActive);
    /// The end of an open or close transition.
    void Sync();

protected:
    void OnUpdate() override;
    void OnDestroy() override;
    /// The Escape key: clicks the close button of the top popup only.
    void HandleEscape();
    /// Sets the busy flag and notes when, for the safety net.
    void BeginTransition();
    /// The safety net: clears a busy flag that no transition reported in time.
    void ClearStaleTransition();

private:
    engine::Animator* Anim() const;
    /// The popup's animator once found: every open popup asks for it every
    /// frame.
    mutable engine::Ref<engine::Animator> _anim;
    void SetButtonsInteractable(bool on);

    static void RemoveEntry(const PopupBase* popup);
    static std::vector<engine::Ref<PopupBase>>& Stack();
    static inline bool _alredyTriggerClose = false;
    static inline double _triggeredAt = 0;
    static inline engine::Ref<PopupBase> _transitionOwner;
};

} // namespace tambrell
