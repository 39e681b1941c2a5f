#include "meta/SlotMachine.h"

#include "core/AudioManager.h"
#include "engine/anim/Tweens.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"
#include "meta/PopupGacha.h"
#include "meta/SlotMachineItem.h"
#include "meta/SlotMachineManager.h"
#include "ui/AnimatedButton.h"

#include <cmath>

namespace tambrell {
namespace {

/// A swap is due this much before the reel has moved a whole face, so a
/// float sum that lands a hair short still swaps in its frame.
constexpr float SWAP_SLACK = 0.3f;

engine::RectTransform* RectOf(engine::SceneObject& o) {
    auto* rect = o.GetComponent<engine::RectTransform>();
    return rect ? rect : &o.AddComponent<engine::RectTransform>();
}

} // namespace

float SlotMachine::ReelOffset() const { return RectOf(Owner())->AnchoredPosition.y; }

void SlotMachine::SetReelY(float y) {
    auto* rect = RectOf(Owner());
    rect->AnchoredPosition = {0, y};
    GetTransform().LocalPosition = {0, 0, 0};
}

void SlotMachine::StartSlotMachine(const std::vector<SpriteList>& items, bool retry) {
    if (_routine) StopRoutine(std::exchange(_routine, {}));
    if (_award) StopRoutine(std::exchange(_award, {}));
    tiktokAni.outTween.Kill();
    tiktokAni.inTween.Kill();
    actionType = SMAnimationType::TikTok;
    AddItems(items, retry);
    _routine = StartRoutine(SlotRoutine());
}

void SlotMachine::AddItems(const std::vector<SpriteList>& items, bool retry) {
    for (std::size_t a = 0; a < items.size() && a < slotItemList.size(); ++a) {
        auto* face = slotItemList[a].Get();
        if (!face) continue;
        if (!retry) face->SetImage(items[a].ItemId, items[a].ItemTier);
        if (face->Owner().Parent() != &Owner()) face->Owner().SetParent(&Owner(), false);
        RectOf(face->Owner())->AnchoredPosition = {0, itemHeightUnit * static_cast<float>(a)};
    }
    SetReelY(0);
}

void SlotMachine::PlayGacha() {
    if (auto* button = AnimatedButton.Get()) button->SetButtonUnactive(false);
    Play = true;
    ReadyPlay = true;
}

void SlotMachine::SetStartAgain() {
    if (auto* button = AnimatedButton.Get()) button->SetButtonUnactive(true);
    if (auto* manager = SlotMachineManager.Get()) manager->SetGacha();
}

void SlotMachine::FoldOffset() {
    float y = ReelOffset();
    for (auto& ref : slotItemList)
        if (auto* face = ref.Get()) {
            auto* rect = RectOf(face->Owner());
            rect->AnchoredPosition = {0, rect->AnchoredPosition.y + y};
        }
    SetReelY(0);
    _lastY = 0;
}

void SlotMachine::SwapFace() {
    if (slotItemList.empty()) return;
    if (startSound)
        if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(Enum::Sound::GachaMachine);
    auto* bottom = slotItemList.front().Get();
    auto* top = slotItemList.back().Get();
    if (bottom && top) {
        RectOf(bottom->Owner())->AnchoredPosition = {0, RectOf(top->Owner())->AnchoredPosition.y + itemHeightUnit};
        SpriteList face{};
        // The face placed now stops on the pay line when this many swaps
        // still follow it before the stop.
        const int after = static_cast<int>(slotItemList.size()) - 1 - PayLineIndex;
        if (_swapsLeft > 0) --_swapsLeft;
        if (Play && PendingPrize && _swapsLeft == after) {
            face = *PendingPrize;
        } else if (auto* manager = SlotMachineManager.Get()) {
            face = manager->RandomGacha();
        }
        bottom->SetImage(face.ItemId, face.ItemTier);
    }
    std::rotate(slotItemList.begin(), slotItemList.begin() + 1, slotItemList.end());
}

void SlotMachine::RotationStep(std::size_t i) {
    const float dt = static_cast<float>(GetEngine().GetTime().DeltaTime());
    const float phaseTime = smTimes[i].time;
    _progress = phaseTime > 0 ? std::min(_progress + dt / phaseTime, 1.0f) : 1.0f;
    float y = -_targetDistance * _progress;
    _accumulated += std::abs(y - _lastY);
    _lastY = y;
    SetReelY(y);
    if (_accumulated + SWAP_SLACK >= itemHeightUnit) {
        _accumulated -= itemHeightUnit;
        SwapFace();
        _rotated += 1;
        if (_rotated == _targetCount && !Play) {
            // Idling: the same phase over again, for as long as nobody pays.
            FoldOffset();
            _progress = 0;
            _rotated = 0;
            _targetCount = smTimes[i].count;
            _targetDistance = itemHeightUnit * static_cast<float>(_targetCount);
        }
    }
    if (_rotated == _targetCount) FoldOffset();
}

engine::Routine SlotMachine::SlotRoutine() {
    SetReelY(0);
    _accumulated = 0;
    _progress = 0;
    _lastY = 0;
    _rotated = 0;
    _swapsLeft = -1;
    for (std::size_t i = 0; i < smTimes.size(); ++i) {
        _progress = 0;
        _rotated = 0;
        _targetCount = smTimes[i].count;
        _targetDistance = itemHeightUnit * static_cast<float>(_targetCount);
        bool stopping = false;
        while (_rotated != _targetCount) {
            if (ReadyPlay) {
                startSound = true;
                ReadyPlay = false;
                if (i + 1 < smTimes.size()) _targetCount = smTimes[i + 1].count;
                _targetDistance = itemHeightUnit * static_cast<float>(_targetCount);
                // Swaps until the stop: the rest of this phase, then every
                // phase but the last.
                _swapsLeft = _targetCount;
                for (std::size_t j = i + 1; j + 1 < smTimes.size(); ++j) _swapsLeft += smTimes[j].count;
                FoldOffset();
                _progress = 0;
                _rotated = 0;
            }
            if (!IsLastFaze(static_cast<int>(i)) || actionType != SMAnimationType::TikTok) {
                RotationStep(i);
            } else if (!stopping) {
                stopping = true;
                StartStopping();
            }
            co_await engine::NextFrame{};
        }
    }
    _routine = {};
}

void SlotMachine::StartStopping() {
    if (PendingPrize && PayLineIndex >= 0 && PayLineIndex < static_cast<int>(slotItemList.size())) {
        auto* face = slotItemList[static_cast<std::size_t>(PayLineIndex)].Get();
        if (face && (face->ItemId != PendingPrize->ItemId || face->ItemTier != PendingPrize->ItemTier)) {
            // Too few swaps to bring the prize in out of sight (phases too
            // short for the reel): it is shown now, so the stop still lands on it.
            engine::Log::Warning("gacha: the phases leave no swap to bring the prize in unseen; it is set on the pay "
                                 "line as the reel slows");
            face->SetImage(PendingPrize->ItemId, PendingPrize->ItemTier);
        }
    }
    // The extra rotation step taken when the first tween has not started in
    // its frame is left out here: in a long frame it could swap a face and
    // move the prize off the pay line; the tween starts from where the reel is.
    // The stop lands the pay-line face exactly on the pay line: one face
    // down from where the last phase left the reel, less the little the
    // phases' last swaps overshot it.
    float y = ReelOffset() - itemHeightUnit;
    if (PayLineIndex >= 0 && PayLineIndex < static_cast<int>(slotItemList.size()))
        if (auto* face = slotItemList[static_cast<std::size_t>(PayLineIndex)].Get())
            y = PayLineHeight() - RectOf(face->Owner())->AnchoredPosition.y;
    const float end = y;
    const float over = itemHeightUnit * (tiktokAni.overMultiple - 1);
    engine::Ref<SlotMachine> self(this);
    auto set = [self](float v) {
        if (auto* s = self.Get()) s->SetReelY(v);
    };
    tiktokAni.outTween = engine::Tweens::Value(*this, ReelOffset(), end - over, tiktokAni.tik_time, set)
                             .Ease(engine::Ease::OutQuad)
                             .OnComplete([self, set, end, over] {
                                 auto* s = self.Get();
                                 if (!s) return;
                                 engine::Log::Info("Debug_OutTweenComplete");
                                 auto& ani = s->tiktokAni;
                                 ani.inTween = engine::Tweens::Value(*s, end - over, end, ani.tok_time, set)
                                                   .Delay(ani.tok_delay)
                                                   .Ease(ani.tok_ease)
                                                   .OnComplete([self] {
                                                       if (auto* s2 = self.Get()) s2->_award = s2->StartRoutine(s2->AwardRoutine());
                                                   });
                             });
}

engine::Routine SlotMachine::AwardRoutine() {
    startSound = false;
    engine::Log::Info("dapet");
    FoldOffset();
    co_await engine::WaitSeconds{2};
    SpriteList prize{};
    if (PayLineIndex >= 0 && PayLineIndex < static_cast<int>(slotItemList.size()))
        if (auto* face = slotItemList[static_cast<std::size_t>(PayLineIndex)].Get())
            prize = {face->ItemId, face->ItemTier};
    if (PendingPrize && !(*PendingPrize == prize))
        engine::Log::Error("gacha: the pay line shows {} but the paid prize is {}", Enum::Name(prize.ItemId),
                           Enum::Name(PendingPrize->ItemId));
    PendingPrize.reset();
    if (auto* popup = PopupGacha.Get()) popup->Show(prize.ItemId, prize.ItemTier);
    Play = false;
    // The reel starts again as it stopped: face k goes to k - 1, the bottom
    // one (out of sight) to the top.
    if (auto* manager = SlotMachineManager.Get()) {
        const int n = static_cast<int>(slotItemList.size());
        for (int k = 0; k < n; ++k)
            if (auto* face = slotItemList[static_cast<std::size_t>(k)].Get())
                manager->SetDefaultList(k == 0 ? n - 1 : k - 1, face->ItemId, face->ItemTier);
    }
    _award = {};
}

} // namespace tambrell
