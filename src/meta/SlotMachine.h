#pragma once
// The reel of the gacha: five faces stacked bottom to top, scrolled down
// face by face through timed phases. Idle, the first phase repeats, silent.
// A paid spin runs the phases after it, each face change with the machine's
// sound, and the last phase is the stopping animation: out past the stop,
// back one face, then the prize popup shows the face on the pay line.
//
// The faces and the reel move by their RectTransform's anchored position, in
// the canvas's reference units. The face placed when the bottom face swaps
// to the top comes from the gacha draw, except on a paid spin the one face
// that will stop on the pay line: it is the prize drawn when the spin was
// paid for (see GachaPrize), placed while it is still out of sight above
// the window.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "meta/GachaRecords.h"

#include <optional>
#include <vector>

namespace tambrell {

class AnimatedButton;
class PopupGacha;
class SlotMachineItem;
class SlotMachineManager;

class SlotMachine : public engine::Component {
public:
    enum class SMAnimationType { TikTok = 0 };

    // Set in the scene.
    engine::Ref<tambrell::AnimatedButton> AnimatedButton;
    /// At least two phases: a paid spin reads the next phase's count.
    std::vector<SlotMachineTime> smTimes;
    /// Bottom to top; five faces, children of this (the reel's) object.
    std::vector<engine::Ref<SlotMachineItem>> slotItemList;
    engine::Ref<tambrell::PopupGacha> PopupGacha;
    engine::Ref<tambrell::SlotMachineManager> SlotMachineManager;
    SlotMachineTikTokAni tiktokAni;
    /// Height of one face, reference units.
    float itemHeightUnit = 200;
    /// Index in slotItemList of the face that stops on the pay line. When the
    /// reel stops, face k stands at (k - 1) x itemHeightUnit below the reel's
    /// parent origin: the scene puts the pay line there.
    int PayLineIndex = 1;

    bool Play = false;
    bool ReadyPlay = false;
    bool startSound = false;
    SMAnimationType actionType = SMAnimationType::TikTok;
    /// The prize of the paid spin, to be placed on the pay line.
    std::optional<SpriteList> PendingPrize;

    void StartSlotMachine(const std::vector<SpriteList>& items, bool retry);
    void PlayGacha();
    void SetStartAgain();
    bool IsLastFaze(int faze) const { return faze + 1 == static_cast<int>(smTimes.size()); }

    /// Where the pay line is, in the reel's parent (reference units).
    float PayLineHeight() const { return itemHeightUnit * static_cast<float>(PayLineIndex - 1); }
    /// The reel's vertical offset now.
    float ReelOffset() const;

private:
    engine::Routine SlotRoutine();
    engine::Routine AwardRoutine();
    void AddItems(const std::vector<SpriteList>& items, bool retry);
    /// One rotation step of phase `i`; returns nothing, updates the counters.
    void RotationStep(std::size_t i);
    void SwapFace();
    void FoldOffset();
    void StartStopping();
    void SetReelY(float y);

    engine::RoutineHandle _routine;
    engine::RoutineHandle _award;
    // The running routine's counters (one routine at a time).
    float _accumulated = 0;
    float _progress = 0;
    float _lastY = 0;
    int _rotated = 0;
    int _targetCount = 0;
    float _targetDistance = 0;
    /// Face swaps left before the stop begins (a paid spin), and the swap
    /// that places the prize.
    int _swapsLeft = -1;
};

} // namespace tambrell
