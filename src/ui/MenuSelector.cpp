#include "ui/MenuSelector.h"

#include "core/AudioManager.h"
#include "core/Helper.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"

#include <algorithm>

namespace tambrell {

void MenuSelector::SetSelect(bool isSelect, bool invokeOnSelect) {
    if (!Helper::HasKeyNavigation()) return;
    if (isSelect) {
        if (auto* action = SelectAction.Get()) action->OnClick.Invoke();
    }
    if (invokeOnSelect && OnSelect) OnSelect(isSelect);
    if (UseScaleAnimation && Owner().ActiveInHierarchy()) AnimateScale(isSelect);
    if (auto* highlight = SelectObject.Get()) highlight->SetActive(isSelect);
    if (isSelect) _selectedFrame = GetEngine().GetTime().FrameCount();
}

void MenuSelector::SetLink(Enum::SelectDirection direction, MenuSelector* selector) {
    for (auto& link : Link) {
        if (link.Direction == direction) {
            link.Selector = selector;
            return;
        }
    }
    Link.push_back({direction, selector});
}

void MenuSelector::AddLink(Enum::SelectDirection direction, MenuSelector* selector) {
    Link.push_back({direction, selector});
}

MenuSelector* MenuSelector::Neighbour(Enum::SelectDirection direction) const {
    for (const auto& link : Link)
        if (link.Direction == direction)
            if (auto* s = link.Selector.Get(); s && s->Owner().ActiveInHierarchy()) return s;
    return nullptr;
}

MenuSelector* MenuSelector::GetLink(Enum::SelectDirection direction) const {
    for (const auto& link : Link)
        if (link.Direction == direction) return link.Selector.Get();
    return nullptr;
}

bool MenuSelector::IsSelectActive() const {
    auto* highlight = SelectObject.Get();
    return highlight && highlight->ActiveInHierarchy();
}

bool MenuSelector::IsInteractible() const {
    if (!IsSelectActive()) return false;
    if (!IsForPopup) return !PopupBlocksInput();
    return IsLastPopup || PopupGate::Current().OpenCount == PopupStack;
}

void MenuSelector::OnEnable() {
    if (UseScaleAnimation && IsSelectActive() && Helper::HasKeyNavigation()) AnimateScale(true);
}

void MenuSelector::OnUpdate() {
    // A control that took the focus this frame (a page opened by this
    // frame's confirm) waits for the next key: one press never acts twice.
    if (_selectedFrame == GetEngine().GetTime().FrameCount()) return;
    auto& input = GetEngine().GetInput();
    if (auto direction = NavigationKeys::DirectionDown(input)) {
        if (IsInteractible()) StartRoutine(MoveAtEndOfFrame(*direction));
        return;
    }
    if (!NavigationKeys::ConfirmDown(input) || !IsInteractible()) return;
    auto* button = ClickAction.Get();
    if (button && button->Interactable()) button->Press();
}

engine::Routine MenuSelector::MoveAtEndOfFrame(Enum::SelectDirection direction) {
    co_await engine::EndOfFrame{};
    auto* next = Neighbour(direction);
    if (!next) co_return;
    // The neighbour first, so that there is never a moment with no selection.
    next->SetSelect(true, true);
    SetSelect(false, true);
    if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(Enum::Sound::ClickButton);
}

void MenuSelector::AnimateScale(bool enlarge) {
    auto& scale = GetTransform().LocalScale;
    if (!_scalesStored) {
        _normalScale = scale;
        _enlargedScale = scale * ScalingFactor;
        _scalesStored = true;
    }
    engine::Vec3 target = enlarge ? _enlargedScale : _normalScale;
    StopRoutine(_scaling);
    _scaling = {};
    if (scale == target) return;
    _scaling = StartRoutine(ScaleTowards(target));
}

engine::Routine MenuSelector::ScaleTowards(engine::Vec3 target) {
    auto& transform = GetTransform();
    engine::Vec3 from = transform.LocalScale;
    double t = 0;
    // Game time: a stopped clock holds the animation where it is.
    while (t < 1) {
        co_await engine::NextFrame{};
        t = std::min(1.0, t + GetEngine().GetTime().DeltaTime() / SCALE_SECONDS);
        transform.LocalScale = from + (target - from) * static_cast<float>(t);
    }
    transform.LocalScale = target;
    _scaling = {};
}

} // namespace tambrell
