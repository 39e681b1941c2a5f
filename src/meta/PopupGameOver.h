#pragma once
// The popup that ends every stage attempt: win or loss, the attempt's score
// and dollars rolling up, one rewarded-video offer under a 3-2-1 countdown
// (a revive with two more turns after a loss, double dollars after a win),
// the settlement, and Next, Retry or Menu. It has no close button; Escape
// does nothing while the countdown or an advertisement runs, and afterwards
// acts as Menu.
//
// A win is stored the moment the popup opens: the dollars are credited and
// the stage advanced (and saved) in Show, so closing the window during the
// countdown or the video loses nothing. A watched doubling then credits the
// same dollars once more and saves again. What the settlement adds later
// (the bonus game, the interstitial and rate counters) is not stored and
// not needed to go on.
//
// It reaches the game screen only through IStageFlow.

#include "engine/routine/Routine.h"
#include "popups/PopupBase.h"

namespace engine {
class Label;
}

namespace tambrell {

class SlidingNumber;

class PopupGameOver : public PopupBase {
public:
    static constexpr int COUNTDOWN = 3;
    static constexpr double COUNTDOWN_STEP_SECONDS = 1;
    static constexpr int DOUBLE_EVERYTHING_DOUBLINGS = 20;
    static constexpr int BONUS_EVERY = 10;

    /// Set in the asset.
    engine::Ref<engine::SceneObject> ShineObject;
    engine::Ref<engine::SceneObject> WinObject;
    engine::Ref<engine::SceneObject> LoseObject;
    engine::Ref<engine::Label> CountDownFitur;
    engine::Ref<engine::SceneObject> ReviveDoubleButton;
    engine::Ref<engine::SceneObject> Revive;
    engine::Ref<engine::SceneObject> DoubleCoin;
    engine::Ref<engine::SceneObject> GameOverButton;
    engine::Ref<engine::SceneObject> NextButton;
    engine::Ref<engine::SceneObject> RetryButton;
    engine::Ref<SlidingNumber> ScoreText;
    engine::Ref<SlidingNumber> DollarText;

    void Show(bool isWin, int score, int dollar);
    /// The offer button: asks for the rewarded video.
    void SetFitur();
    /// The settlement; runs once per attempt.
    void ShowGameOver();
    void NextStage();
    void Retry();
    void BackToMainMenu();
    void ReviveStage();
    void Close();
    void SetRateGames();

    bool IsWin() const { return _isWin; }
    bool IsCountingDown() const { return static_cast<bool>(_AdsFitur); }
    bool IsSettled() const { return _settled; }
    /// The offer is up (the countdown runs or the video was asked for).
    bool IsOffering() const { return _offering; }
    int Dollar() const { return _dollar; }

    /// For the run report: dollars credited, revives granted and attempts
    /// settled in this run.
    long long DollarsCredited() const { return _dollarsCredited; }
    int Revives() const { return _revives; }
    int Settlements() const { return _settlements; }

protected:
    void OnUpdate() override;

private:
    engine::Routine CountDown();
    bool OfferAvailable(bool isWin) const;
    void StopCountDown();
    void ClearAttemptFlags();
    void Credit(long long dollars);

    engine::RoutineHandle _AdsFitur;
    bool _isWin = false;
    bool _isRevive = false;
    bool _isDoubleRewards = false;
    int _dollar = 0;
    /// The stage a win was played at (CurrentStage before Show advanced it).
    int _stageWon = 0;
    bool _settled = false;
    bool _offering = false;

    long long _dollarsCredited = 0;
    int _revives = 0;
    int _settlements = 0;
};

} // namespace tambrell
