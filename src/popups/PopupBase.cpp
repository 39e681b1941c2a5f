#include "popups/PopupBase.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "ui/MenuSelector.h"
#include "ui/NavigationKeys.h"

#include <algorithm>

namespace tambrell {

std::vector<engine::Ref<PopupBase>>& PopupBase::Stack() {
    static std::vector<engine::Ref<PopupBase>> stack;
    // Entries of destroyed popups read as empty; they never block anything.
    std::erase_if(stack, [](const engine::Ref<PopupBase>& r) { return !r; });
    return stack;
}

std::vector<PopupBase*> PopupBase::PopupStack() {
    std::vector<PopupBase*> open;
    for (auto& r : Stack()) open.push_back(r.Get());
    return open;
}

void PopupBase::RemoveEntry(const PopupBase* popup) {
    std::erase_if(Stack(), [popup](const engine::Ref<PopupBase>& r) { return r.Get() == popup; });
}

void PopupBase::HideAllActivePopup() {
    while (!Stack().empty()) Stack().back()->DeactivatePopup();
}

engine::Animator* PopupBase::Anim() const {
    if (!_anim) _anim = engine::Ref<engine::Animator>(Owner().GetComponent<engine::Animator>());
    return _anim.Get();
}

bool PopupBase::IsPopupActive() const {
    auto* anim = Anim();
    return anim && anim->GetInteger("Event") == 1;
}

void PopupBase::SetButtonsInteractable(bool on) {
    for (auto& b : ButtonList)
        if (b) b->SetInteractable(on);
}

void PopupBase::BeginTransition() {
    _alredyTriggerClose = true;
    _triggeredAt = GetEngine().GetTime().UnscaledTime();
    _transitionOwner = engine::Ref<PopupBase>(this);
}

// Only a change of "Event" starts a transition, so only then is the input
// busy until Sync: showing an open popup again, or closing one that is not
// open, has no transition that could ever report.
void PopupBase::ActivatePopup() {
    RemoveEntry(this);
    Stack().emplace_back(this);
    Owner().SetAsLastSibling();
    // The popup's controls take keys only while it is the top one: the same
    // popup can open over the menu (level 1) or over the pause menu (level 2).
    const int level = static_cast<int>(Stack().size());
    for (auto* selector : Owner().GetComponentsInChildren<MenuSelector>(true)) {
        selector->IsForPopup = true;
        selector->IsLastPopup = false;
        selector->PopupStack = level;
    }
    if (!IsPopupActive()) {
        if (auto* anim = Anim()) anim->SetInteger("Event", 1);
        BeginTransition();
    }
    SetButtonsInteractable(true);
}

void PopupBase::DeactivatePopup() {
    RemoveEntry(this);
    if (IsPopupActive()) {
        if (auto* anim = Anim()) anim->SetInteger("Event", -1);
        BeginTransition();
    }
    SetButtonsInteractable(false);
}

void PopupBase::TogglePopup(bool isActive) {
    if (isActive)
        ActivatePopup();
    else
        DeactivatePopup();
}

void PopupBase::Sync() {
    _alredyTriggerClose = false;
    _transitionOwner = {};
}

void PopupBase::ClearStaleTransition() {
    if (!_alredyTriggerClose) return;
    // A negative age: the flag was set by a run that has ended (tests run several).
    double age = GetEngine().GetTime().UnscaledTime() - _triggeredAt;
    if (age < 0 || age >= TRANSITION_TIMEOUT) Sync();
}

void PopupBase::OnUpdate() {
    ClearStaleTransition();
    HandleEscape();
}

void PopupBase::HandleEscape() {
    if (!IsPopupActive() || !NavigationKeys::BackDown(GetEngine().GetInput()) || !CloseButton ||
        _alredyTriggerClose)
        return;
    auto& stack = Stack();
    if (stack.empty()) return;
    PopupBase* top = stack.back().Get();
    if ((stack.size() == 1 || top == this) && top->CloseButton) top->CloseButton->Press();
}

void PopupBase::OnDestroy() {
    RemoveEntry(this);
    if (_transitionOwner.Get() == this) Sync();
}

} // namespace tambrell
