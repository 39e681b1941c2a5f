/*
 * Runs the end of a stage attempt from the result to the hand-back. Show stores a win at once,
 * then either settles straight away or starts a countdown with a rewarded-video offer. The offer
 * ends in ShowGameOver (countdown run out, video closed without a reward, or dollars doubled) or
 * in ReviveStage. _settled keeps the settlement to one per Show, while _isRevive and
 * _isDoubleRewards outlive a Show and last until Next, Retry or Menu. These exits close the popup
 * before they call IStageFlow.
 */
#include "meta/PopupGameOver.h"

#include "core/AudioManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataStatic.h"
#include "data/UserData.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "meta/AdsManager.h"
#include "meta/BonusPrizeSettings.h"
#include "meta/IStageFlow.h"
#include "meta/Wallet.h"
#include "popups/PopupManager.h"
#include "popups/PopupRate.h"
#include "ui/SlidingNumber.h"

#include <algorithm>

namespace tambrell {
namespace {

void SetShown(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}

DataStatic* Statics() { return DataStatic::GetInstance(); }
bool GameServices() { return Statics() && Statics()->IsPlayServicesAvailable; }
AdsManager* Ads() { return Manager::GetInstance() ? Manager::GetInstance()->Ads : nullptr; }

void ResetInterstitialCount() {
    if (auto* statics = Statics()) statics->InterstitialAdsCount = Const::INTERSTITIAL_ADS_COUNT;
}

IStageFlow* Flow() {
    auto* flow = IStageFlow::Current();
    if (!flow) engine::Log::Warning("[GAMEOVER] no game screen to hand the stage back to");
    return flow;
}

} // namespace

// Each kind of offer is made once per attempt: a stage lost again after a revive still has
// _isRevive set, so Show settles it without an offer.
bool PopupGameOver::OfferAvailable(bool isWin) const {
    // With ads switched off the player never meets an offer that cannot work.
    if (!GameServices() || !Ads() || !Ads()->IsEnabled()) return false;
    return isWin ? !_isDoubleRewards : !_isRevive;
}

void PopupGameOver::Credit(long long dollars) {
    auto* user = Wallet::Player();
    if (!user) {
        engine::Log::Warning("[GAMEOVER] no player record; {} dollars are not credited", dollars);
        return;
    }
    // The run's total grows by what Wallet::Credit returns, not by the amount asked for.
    _dollarsCredited += Wallet::Credit(*user, dollars);
}

void PopupGameOver::Show(bool isWin, int score, int dollar) {
    // A countdown left running from an earlier Show would settle this one.
    StopCountDown();
    _isWin = isWin;
    _dollar = std::max(0, dollar);
    _settled = false;
    _offering = false;
    if (ScoreText) ScoreText->SetNumber(static_cast<float>(score));
    if (DollarText) DollarText->SetNumber(static_cast<float>(_dollar));

    SetShown(GameOverButton, false);
    SetShown(ShineObject, isWin);
    SetShown(WinObject, isWin);
    SetShown(LoseObject, !isWin);
    SetShown(ReviveDoubleButton, false);
    if (auto* manager = Manager::GetInstance(); manager && manager->Audio)
        manager->Audio->PlayOneShot(isWin ? Enum::Sound::WinGame : Enum::Sound::LoseGame);

    if (isWin) {
        // Stored now: whatever happens during the offer, the win is kept.
        if (auto* user = Wallet::Player()) {
            // Remembered before the advance, because the log and the bonus check need the stage
            // that was played: a win at stage 10 keeps 10 here while CurrentStage becomes 11.
            _stageWon = user->CurrentStage;
            Credit(_dollar);
            user->CurrentStage = _stageWon + 1;
            Wallet::Save();
        }
        if (auto* flow = IStageFlow::Current()) flow->RefreshNumber();
    }
    engine::Log::Info("[GAMEOVER] stage {} {}, score {}, dollars {}", isWin ? _stageWon : 0, isWin ? "won" : "lost",
                      score, _dollar);

    // With no offer to wait for, the settlement is done before the popup is activated.
    if (!OfferAvailable(isWin)) {
        ShowGameOver();
        ActivatePopup();
        return;
    }
    _offering = true;
    SetShown(ReviveDoubleButton, true);
    SetShown(DoubleCoin, isWin);
    SetShown(Revive, !isWin);
    _AdsFitur = StartRoutine(CountDown());
    ActivatePopup();
}

// Shows 3, 2, 1 with a one-second wait after each, so an untouched offer settles after about three
// seconds.
engine::Routine PopupGameOver::CountDown() {
    for (int count = COUNTDOWN; count > 0; --count) {
        if (CountDownFitur) CountDownFitur->text = std::to_string(count);
        co_await engine::WaitSeconds{COUNTDOWN_STEP_SECONDS};
    }
    // Cleared first, so that StopCountDown inside ShowGameOver does not stop the routine that is
    // calling it.
    _AdsFitur = {};
    ShowGameOver();
}

void PopupGameOver::StopCountDown() {
    if (_AdsFitur) StopRoutine(_AdsFitur);
    _AdsFitur = {};
}

void PopupGameOver::SetFitur() {
    if (_settled || !_offering) return;
    // Otherwise the countdown could run out and settle the attempt during the video. _offering
    // stays true until the video's outcome is known.
    StopCountDown();
    auto* ads = Ads();
    if (!ads) {
        ShowGameOver();
        return;
    }
    SetShown(ReviveDoubleButton, false);
    // The callbacks may run after the popup is gone; the reference lets them notice and do
    // nothing.
    engine::Ref<PopupGameOver> self(this);
    ads->ShowRewardedVideoAd(
        [self] {
            auto* popup = self.Get();
            if (!popup) return;
            ResetInterstitialCount();
            if (popup->_isWin) {
                // Set before ShowGameOver, which skips the interstitial for a doubled win, and
                // before the close callback, which would otherwise settle.
                popup->_isDoubleRewards = true;
                if (auto* user = Wallet::Player()) {
                    user->UserTotalDoubleDollar += 1;
                    // Show credited the dollars once; the doubling adds them once more.
                    popup->Credit(popup->_dollar);
                    Wallet::Save();
                    // True at the 20th doubling and at each one after it, so the achievement is
                    // reported again each time.
                    if (user->UserTotalDoubleDollar >= DOUBLE_EVERYTHING_DOUBLINGS)
                        Wallet::ReportAchievement(Const::ACHIEVEMENT_DOUBLE_EVERYTHING);
                }
                // Doubled only after the credit above: with 50 dollars, Show credited 50, the
                // reward credits another 50, and the label goes to 100.
                popup->_dollar *= 2;
                if (popup->DollarText) popup->DollarText->SetNumber(static_cast<float>(popup->_dollar));
                if (auto* flow = IStageFlow::Current()) flow->RefreshNumber();
                popup->ShowGameOver();
            } else {
                // Set before the stage resumes, so the close callback that follows the reward does
                // not settle a revived attempt.
                popup->_isRevive = true;
                popup->ReviveStage();
            }
        },
        [self] {
            auto* popup = self.Get();
            if (!popup) return;
            // Right after a reward the close comes too: one settlement per attempt.
            if (popup->_isWin ? !popup->_isDoubleRewards : !popup->_isRevive) popup->ShowGameOver();
        });
}

// Reached from Show, the countdown and the video callbacks, so the first call settles and later
// ones return at once.
void PopupGameOver::ShowGameOver() {
    if (_settled) return;
    _settled = true;
    _offering = false;
    ++_settlements;
    StopCountDown();
    SetShown(ReviveDoubleButton, false);
    SetShown(GameOverButton, true);

    // Counted down before SetRateGames, which invites only when the count is 0 or less.
    if (auto* statics = Statics()) statics->CheckRateCount -= 1;
    SetRateGames();

    if (GameServices()) {
        auto* ads = Ads();
        auto reset = [] { ResetInterstitialCount(); };
        if (!_isWin) {
            // The loss is counted even without an ads manager, since ads is tested last. From 2,
            // the first loss leaves 1 and shows nothing; the second reaches 0 and asks for the
            // advertisement.
            if (auto* statics = Statics(); statics && --statics->InterstitialAdsCount <= 0 && ads)
                ads->ShowInterstitialAd(reset);
        } else if (!_isDoubleRewards && ads) {
            // A win that was not doubled asks for an interstitial whatever the counter says.
            ads->ShowInterstitialAd(reset);
        }
    }

    if (_isWin) {
        // Wins at stages 10, 20, 30 and so on open the bonus. The test for more than 0 is needed
        // because 0, the initial value, would also pass the modulo.
        if (_stageWon > 0 && _stageWon % BONUS_EVERY == 0)
            if (auto* manager = Manager::GetInstance(); manager && manager->Popup && manager->Popup->Bonus())
                manager->Popup->Bonus()->SetBonusPrize(_stageWon);
        SetShown(NextButton, true);
        SetShown(RetryButton, false);
    } else {
        SetShown(RetryButton, true);
        SetShown(NextButton, false);
    }
}

void PopupGameOver::SetRateGames() {
    auto* statics = Statics();
    auto* user = Wallet::Player();
    if (!statics || !statics->IsPlayServicesAvailable || !user || user->IsAlreadyRate || statics->CheckRateCount > 0)
        return;
    if (auto* manager = Manager::GetInstance(); manager && manager->Popup && manager->Popup->Rate())
        manager->Popup->Rate()->Show();
}

void PopupGameOver::ClearAttemptFlags() {
    _isRevive = false;
    _isDoubleRewards = false;
}

void PopupGameOver::NextStage() {
    ClearAttemptFlags();
    Close();
    if (auto* flow = Flow()) flow->NextStage();
}

void PopupGameOver::Retry() {
    ClearAttemptFlags();
    Close();
    if (auto* flow = Flow()) flow->Retry();
}

void PopupGameOver::BackToMainMenu() {
    ClearAttemptFlags();
    Close();
    if (auto* flow = Flow()) flow->BackToMenu();
}

// Leaves the attempt flags set and does not settle: the same attempt goes on, and its next Show
// must know that the revive is spent.
void PopupGameOver::ReviveStage() {
    ++_revives;
    _offering = false;
    Close();
    if (auto* flow = Flow()) flow->Revive();
}

void PopupGameOver::Close() {
    StopCountDown();
    // Both counters go back to zero so that the next result does not start from this one's
    // numbers.
    for (auto* counter : {ScoreText.Get(), DollarText.Get()}) {
        if (!counter) continue;
        counter->ResetCurrentNumber();
        counter->SetNumber(0);
    }
    DeactivatePopup();
}

void PopupGameOver::OnUpdate() {
    ClearStaleTransition();
    // Escape waits for the countdown, the video and the settlement; then it is Menu.
    if (IsCountingDown() || !_settled || (Ads() && Ads()->IsShowing())) return;
    HandleEscape();
}

} // namespace tambrell
