/*
 * Runs one bonus game in a popup from the deal to the last box. SetBonusPrize resets the counters,
 * turns the stage's base amount into ten shuffled prizes and hands them to the boxes. CheckCount
 * is then asked before a box opens, and brings up the way out with the last one allowed. SetFitur
 * raises that limit through a rewarded video, with _isRevive marking the offer as used. Meanwhile
 * OnUpdate keeps at most one Wiggle routine running, tracked by the rotate handle.
 */
#include "meta/BonusPrizeSettings.h"

#include "core/Manager.h"
#include "data/DataStatic.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "meta/AdsManager.h"
#include "meta/BonusPrizeBox.h"
#include "meta/Wallet.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace tambrell {
namespace {

constexpr int TABLE_ROWS = 100;

void SetShown(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

} // namespace

long long BonusPrizeSettings::BaseAmount(int stage) {
    auto* statics = DataStatic::GetInstance();
    auto* table = statics ? statics->StaticStageTable() : nullptr;
    if (!table || table->dataArray.empty() || stage < 1) return 0;
    // Stages 1 to 100 give 0 wraps and stage 101 the first. Stage 250 gives 149 / 100 + 1 = 2
    // wraps, so row 50 with tier weights 11 to 15.
    long long wraps = stage <= TABLE_ROWS ? 0 : (stage - (TABLE_ROWS + 1)) / TABLE_ROWS + 1;
    long long row = stage - TABLE_ROWS * wraps;
    // A table shorter than the computed row pays 0 instead of reading past its end.
    if (row > static_cast<long long>(table->dataArray.size())) return 0;
    const auto& r = table->dataArray[static_cast<std::size_t>(row - 1)];
    long long w = 5 * wraps;
    return r.Metal * (w + 1) + r.Bronze * (w + 2) + r.Silver * (w + 3) + r.Gold * (w + 4) + r.Diamond * (w + 5);
}

void BonusPrizeSettings::SetBonusPrize() {
    auto* user = Wallet::Player();
    SetBonusPrize(user ? user->CurrentStage : 1);
}

void BonusPrizeSettings::SetBonusPrize(int stageWon) {
    SetShown(AdsFitur, false);
    SetShown(MainMenu, false);
    _isRevive = false;
    _maxCount = BOXES_PER_GAME;
    _count = 1;
    Prize.clear();
    // Without clearing the handle, OnUpdate would take the stopped routine for a running one and
    // start no new wiggle.
    StopRoutine(rotate);
    rotate = {};

    int wraps = stageWon <= TABLE_ROWS ? 0 : (stageWon - (TABLE_ROWS + 1)) / TABLE_ROWS + 1;
    engine::Log::Debug("[BONUS] stage {}, row index {}", stageWon, stageWon - TABLE_ROWS * wraps - 1);
    long long base = BaseAmount(stageWon);
    auto& random = GetEngine().GetRandom();
    auto amount = [&](int lo, int hi) {
        // The upper bound of the integer range is excluded, hence hi + 1. The product is formed in
        // long long and capped before the cast, so a huge stage cannot overflow int.
        long long value = base * random.Range(lo, hi + 1);
        return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
    };
    for (int i = 0; i < 8; ++i) Prize.push_back(amount(7, 10));
    for (int i = 0; i < 2; ++i) Prize.push_back(amount(20, 21));
    // The ball layout's swap walk: each index with a uniformly drawn one.
    int n = static_cast<int>(Prize.size());
    for (int i = 0; i < n; ++i) std::swap(Prize[i], Prize[random.Range(0, n)]);

    // Boxes beyond the ten amounts (there are none in the asset) stay closed
    // and unpaid; amounts beyond the last box are dealt to no box.
    for (std::size_t j = 0; j < BonusPrizeBox.size(); ++j) {
        auto* box = BonusPrizeBox[j].Get();
        if (!box) continue;
        box->ResetUnlock();
        box->SetDollar(j < Prize.size() ? Prize[j] : 0);
    }
    ++_gamesDealt;
    ActivatePopup();
}

bool BonusPrizeSettings::OfferVideo() const {
    auto* statics = DataStatic::GetInstance();
    auto* manager = Manager::GetInstance();
    return statics && statics->IsPlayServicesAvailable && manager && manager->Ads && manager->Ads->IsEnabled() &&
           !_isRevive;
}

// With a limit of 3, _count runs from 1: the third call still returns true and shows the buttons,
// the fourth returns false. After a reward the limit is 6 and _count resumes at 4.
bool BonusPrizeSettings::CheckCount() {
    if (_count > _maxCount) return false;
    bool last = _count == _maxCount;
    _count += 1;
    if (last) {
        SetShown(AdsFitur, OfferVideo());
        SetShown(MainMenu, true);
    }
    return true;
}

void BonusPrizeSettings::SetFitur() {
    auto* manager = Manager::GetInstance();
    if (!manager || !manager->Ads || _isRevive) return;
    // The callbacks can run long after this call, so they hold a reference and test it before
    // touching the popup.
    engine::Ref<BonusPrizeSettings> self(this);
    manager->Ads->ShowRewardedVideoAd(
        [self] {
            if (!self) return;
            self->_isRevive = true;
            self->_maxCount += BOXES_PER_GAME;
            SetShown(self->AdsFitur, false);
            SetShown(self->MainMenu, false);
        },
        [self] {
            if (self) self->NoAds();
        });
}

void BonusPrizeSettings::NoAds() {
    // After the reward the way out returns with the sixth box (CheckCount).
    SetShown(MainMenu, !_isRevive);
    SetShown(AdsFitur, false);
}

void BonusPrizeSettings::OnUpdate() {
    ClearStaleTransition();
    if (!IsPopupActive() || rotate || BonusPrizeBox.empty()) return;
    rotate = StartRoutine(Wiggle());
}

engine::Routine BonusPrizeSettings::Wiggle() {
    auto& random = GetEngine().GetRandom();
    auto* box = BonusPrizeBox[static_cast<std::size_t>(random.Range(0, static_cast<int>(BonusPrizeBox.size())))].Get();
    // Drawing an opened or empty slot moves nothing, but the pause below still passes.
    if (box && !box->GetIsUnlock()) box->SetMoveBox();
    co_await engine::WaitRealSeconds{WIGGLE_SECONDS};
    // Releasing the handle lets the next OnUpdate start another wiggle.
    rotate = {};
}

} // namespace tambrell
