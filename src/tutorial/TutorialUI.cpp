/*
 * Runs the row of tutorial cards: opening it, moving between cards by drag or key, scaling the
 * chosen card up, and closing it. Show resets the cards and the scroll position. After that the
 * snapper leads: a key press only nudges the scroll and lets the snapper settle, and its
 * OnStartChange callback updates _index, the info text, the carousel and the close trigger. Close
 * works only while that trigger is active, records the tutorial as done and undoes what Show
 * switched off.
 */
#include "tutorial/TutorialUI.h"

#include "core/Helper.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "gameplay/InterfaceMotion.h"
#include "gameplay/Movers.h"
#include "tutorial/TutorialPictures.h"
#include "ui/Carousel.h"
#include "ui/DefaultSelector.h"
#include "ui/DragSnapper.h"
#include "ui/MenuSelector.h"
#include "ui/NavigationKeys.h"
#include "ui/PopupGate.h"
#include "ui/ScrollPosition.h"
#include "ui/TranslatedText.h"

#include <algorithm>
#include <cmath>

namespace tambrell {
namespace {

// How far the row must have been scrolled, in ScrollPosition's horizontal units, before Show asks
// the snapper to settle it again.
constexpr float MOVED = 0.005f;

// Gives null for an index outside the row or an empty entry, so callers can skip missing cards.
engine::SceneObject* CardAt(const tambrell::Container* container, int index) {
    if (!container || index < 0 || index >= static_cast<int>(container->Children.size())) return nullptr;
    auto* rect = container->Children[static_cast<std::size_t>(index)].Get();
    return rect ? &rect->Owner() : nullptr;
}

void SetCardScale(engine::SceneObject& card, float xy) {
    auto& scale = card.GetTransform().LocalScale;
    scale = {xy, xy, scale.z};
}

} // namespace

void TutorialUI::OnStart() { CopyTelevision(); }

void TutorialUI::CopyTelevision() {
    _isAndroidTv = Helper::IsAndroidTv();
}

void TutorialUI::OnEnable() {
    engine::Ref<TutorialUI> self(this);
    // The callback holds a Ref and checks it on each call, so it does nothing once this component
    // is gone.
    if (auto* snapper = Snapper.Get())
        snapper->OnStartChange = [self](int index, float duration) {
            if (auto* s = self.Get()) s->OnStartChange(index, duration);
        };
}

void TutorialUI::OnDisable() {
    if (auto* snapper = Snapper.Get()) snapper->OnStartChange = nullptr;
    _pendingStep.reset();
}

// The snapper's item count takes precedence; the container's children are counted only when there
// is no snapper.
int TutorialUI::CardCount() const {
    if (auto* snapper = Snapper.Get()) return snapper->itemCount;
    return Container ? static_cast<int>(Container->Children.size()) : 0;
}

// The first card gives "Tutorial/Mobile/0", or "Tutorial/TV/0" on Android TV.
std::string TutorialUI::InfoKey() const {
    return std::string("Tutorial/") + (_isAndroidTv ? "TV/" : "Mobile/") + std::to_string(_index);
}

void TutorialUI::Show(bool isStrict) {
    if (auto* selector = TutorialMenuSelector.Get()) selector->SetEnabled(false);
    Owner().SetActive(true);
    CopyTelevision();
    // A scaling routine left running would overwrite the scales set directly below.
    StopScaling();
    _pendingStep.reset();

    // Kept until the next Show, because Close uses it to decide whether MenuDefault must be shown
    // again.
    _isStrict = isStrict;
    if (!isStrict && MenuDefault) MenuDefault->Owner().SetActive(false);
    Sync();
    // A strict showing can be closed from the first card; any other waits until OnStartChange
    // reports the last one.
    if (auto* trigger = Trigger.Get()) trigger->SetActive(isStrict);

    for (int i = 0; i < CardCount(); ++i) {
        auto* card = CardAt(Container.Get(), i);
        if (!card) continue;
        SetCardScale(*card, i == 0 ? 1.0f : Scale);
        if (auto* switcher = card->GetComponent<ObjectSwitcher>()) switcher->Sync(_isAndroidTv);
    }
    if (auto* pictures = Pictures.Get()) pictures->Render();

    _index = 0;
    auto* snapper = Snapper.Get();
    auto* view = snapper ? snapper->scrollView.Get() : nullptr;
    if (view) {
        // Read before the reset, since afterwards the position no longer tells whether the row had
        // moved and needs settling.
        float before = ScrollPosition::Horizontal(*view);
        ScrollPosition::SetHorizontal(*view, 0);
        if (snapper->IsActiveAndEnabled() && std::abs(before) > MOVED) snapper->OnEndDrag();
    }
    Sync();
    engine::Log::Info("TutorialUI: shown ({} cards{})", CardCount(), isStrict ? ", strict" : "");
}

void TutorialUI::Sync() {
    if (auto* text = InfoText.Get()) text->SetKey(InfoKey());
    if (auto* carousel = Carousel.Get()) carousel->SetCarousel(_index);
}

void TutorialUI::OnStartChange(int index, float duration) {
    // Slot 0 shrinks the card being left and slot 1 grows the new one. This must happen before
    // _index is overwritten, and a repeat of the same index starts no scaling.
    if (index != _index) {
        ScaleCard(0, _index, Scale, duration);
        ScaleCard(1, index, 1.0f, duration);
    }
    _index = index;
    Sync();
    // With five cards the trigger turns on at index 4 and off again when the player moves back.
    if (!_isStrict)
        if (auto* trigger = Trigger.Get()) trigger->SetActive(index + 1 == CardCount());
}

void TutorialUI::ScaleCard(int slot, int cardIndex, float target, float duration) {
    auto& handle = _routines[static_cast<std::size_t>(slot)];
    // One routine per slot: a new change takes over from the one under way.
    StopRoutine(handle);
    handle = {};
    auto* card = CardAt(Container.Get(), cardIndex);
    if (!card) return;
    if (!(duration > 0)) {
        // No time to grow in (or a duration that is not a number): there at once.
        SetCardScale(*card, std::clamp(target, 0.0f, 1.0f));
        return;
    }
    handle = StartRoutine(ScaleTowards(slot, engine::Ref<engine::SceneObject>(card), target, duration));
}

engine::Routine TutorialUI::ScaleTowards(int slot, engine::Ref<engine::SceneObject> card, float target,
                                         float duration) {
    co_await engine::EndOfFrame{};
    if (!card) co_return;
    // Real time, as the row's snap: the cards settle while the game stands still.
    float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime());
    // The step is worked out once and reused each frame. From 0.8 to 1.0 over 0.25 s with a 0.02 s
    // frame it is 0.016, so the thirteenth step would reach 1.008 and is held at 1.0.
    float step = (target - card->GetTransform().LocalScale.x) / duration * dt;
    // The card is tested again after every wait because it may be destroyed between frames. A step
    // of 0 ends the loop at once.
    while (card) {
        float x = card->GetTransform().LocalScale.x;
        bool short_ = step > 0 ? x < target : (step < 0 ? x > target : false);
        if (!short_) break;
        float next = std::clamp(x + step, 0.0f, 1.0f);
        // The last step lands on the target, never beyond it.
        if ((step > 0 && next > target) || (step < 0 && next < target)) next = target;
        SetCardScale(*card, next);
        co_await engine::EndOfFrame{};
    }
    _routines[static_cast<std::size_t>(slot)] = {};
}

void TutorialUI::StopScaling() {
    for (auto& handle : _routines) {
        StopRoutine(handle);
        handle = {};
    }
}

void TutorialUI::OnUpdate() {
    auto& input = GetEngine().GetInput();
    // Returns before the pending step is looked at, so a step held back by a snap also waits out a
    // popup.
    if (PopupBlocksInput()) return;
    auto* snapper = Snapper.Get();
    if (_pendingStep && !(snapper && snapper->IsSnapping())) {
        int delta = *_pendingStep;
        // Cleared before Step runs, because Step may store a new pending value that a later reset
        // would lose.
        _pendingStep.reset();
        Step(delta);
    }
    if (input.GetKeyDown(engine::Key::Left)) Step(-1);
    else if (input.GetKeyDown(engine::Key::Right)) Step(+1);
    // Back presses the close button only while the trigger is active, the same condition that
    // Close checks.
    if (NavigationKeys::BackDown(input) && Trigger && Trigger->ActiveSelf() && ButtonTrigger) ButtonTrigger->Press();
}

void TutorialUI::Step(int delta) {
    // _index is only read here; it changes when the snapper reports the new card. A delayed step
    // passes this range check again when it is finally run.
    int next = _index + delta;
    if (next < 0 || next >= CardCount()) return;
    auto* snapper = Snapper.Get();
    auto* view = snapper ? snapper->scrollView.Get() : nullptr;
    if (!view) return;
    if (snapper->IsSnapping()) {
        // Still settling on the last card: this step follows when it has.
        _pendingStep = delta;
        return;
    }
    ScrollPosition::SetHorizontal(*view, ScrollPosition::Horizontal(*view) + KEY_NUDGE * static_cast<float>(delta));
    snapper->OnEndDrag();
}

void TutorialUI::Close() {
    // Outside a strict showing this keeps the cards open until the last one has been reached.
    if (!Trigger || !Trigger->ActiveSelf()) return;
    auto* data = DataSelf::GetInstance();
    auto* user = data ? data->User() : nullptr;
    // Progress is written only the first time; closing a later showing saves nothing.
    if (user && !user->HasDoneTutorial()) {
        user->FinishTutorial();
        if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
            manager->PlayerPref->SaveTable<UserData>(true);
    }
    _index = 0;
    if (!_isStrict && MenuDefault) MenuDefault->Owner().SetActive(true);
    if (auto* selector = TutorialMenuSelector.Get()) selector->SetEnabled(true);
    engine::Log::Info("TutorialUI: closed");
    Owner().SetActive(false);
}

} // namespace tambrell
