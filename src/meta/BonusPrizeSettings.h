#pragma once
// The bonus game after every tenth stage won: up to ten closed prize boxes,
// each hiding a dollar amount scaled to the stage, shuffled. The player opens
// three; one rewarded video buys three more, once per bonus game. Closed
// boxes wiggle now and then. Every amount opened is paid and stored at once,
// so closing the window mid-game loses nothing already opened.
//
// Amounts: the stage's row of the 100-row stage table (stage 101 uses row 1
// again, with every tier worth 5 more per wrap), base b = what the stage pays
// when every ball scores one hit; eight amounts b x 7..10 and two b x 20..21.

#include "engine/routine/Routine.h"
#include "popups/PopupBase.h"

#include <vector>

namespace tambrell {

class BonusPrizeBox;
struct StaticStageData;

class BonusPrizeSettings : public PopupBase {
public:
    static constexpr int BOXES_PER_GAME = 3;
    static constexpr int PRIZE_COUNT = 10;
    static constexpr double WIGGLE_SECONDS = 1;

    /// Set in the asset.
    engine::Ref<engine::SceneObject> MainMenu;
    engine::Ref<engine::SceneObject> AdsFitur;
    std::vector<engine::Ref<tambrell::BonusPrizeBox>> BonusPrizeBox;

    /// The ten amounts of this bonus game, shuffled (box j holds Prize[j]).
    std::vector<int> Prize;

    /// Deals a bonus game for the player's CurrentStage and opens the popup.
    void SetBonusPrize();
    /// Deals one for `stageWon` (the game-over popup passes the stage just won).
    void SetBonusPrize(int stageWon);
    /// May one more box be opened? Counts the box when it may.
    bool CheckCount();
    /// The rewarded video for three more boxes.
    void SetFitur();
    /// After the video: the way out, unless the reward came.
    void NoAds();
    void Close() { DeactivatePopup(); }

    /// The base amount b of a stage (see above); 0 without the stage table.
    static long long BaseAmount(int stage);
    /// Boxes opened so far in this bonus game, and how many may be.
    int Opened() const { return _count - 1; }
    int MaxCount() const { return _maxCount; }

    /// For the run report: bonus games dealt and dollars paid in this run.
    int GamesDealt() const { return _gamesDealt; }
    long long DollarsPaid() const { return _dollarsPaid; }
    void AddPaid(long long dollars) { _dollarsPaid += dollars; }

protected:
    void OnUpdate() override;

private:
    engine::Routine Wiggle();
    bool OfferVideo() const;

    engine::RoutineHandle rotate;
    int _maxCount = BOXES_PER_GAME;
    int _count = 1;
    bool _isRevive = false;
    int _gamesDealt = 0;
    long long _dollarsPaid = 0;
};

} // namespace tambrell
