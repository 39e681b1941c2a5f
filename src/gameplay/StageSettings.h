#pragma once
// The referee of the table: sets a stage up from its row of the stage table,
// keeps score and turn on the HUD, and drives the turn cycle after every shot
// (fast-forward while the player only watches, rest detection, next turn or
// the end of the stage). Owns pause and fast-forward through the time scale.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/routine/Routine.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Animator;
class Image;
class Label;
class Rigidbody;
} // namespace engine

namespace tambrell {

class BallCheckOnLauncher;
class BallPower;
class BouncyBallsSettings;
class FieldInventory;
class LauncherPosition;
class LauncherType;
class PositionBallSystem;
class ScoreList;

class StageSettings : public engine::Component {
public:
    struct MainGameUIRefs {
        engine::Ref<engine::Image> ProgressScoreBar;
        engine::Ref<engine::Label> TurnText, ScoreText, StageText;
    };
    struct BallCount {
        BouncyBallSkin BallSkin = BouncyBallSkin::Metal;
        int count = 0;
    };
    struct LauncherCount {
        tambrell::LauncherSkin LauncherSkin = tambrell::LauncherSkin::Spinner;
        int count = 0;
    };
    struct StageRules {
        int MaxLaunch = 0;
        int MaxTurn = 0;
        int MaxScore = 0;
        /// Metal, Bronze, Silver, Gold, Diamond, by position.
        std::array<BallCount, 5> BallSettings{};
        /// Spinner, Fire, Ice, by position.
        std::array<LauncherCount, 3> LauncherSetting{};
    };

    /// A turn that has not come to rest after this much game time ends as if
    /// at rest (logged as a warning and counted).
    static constexpr float REST_SAFETY_SECONDS = 60;
    static constexpr float FAST_TIME_SCALE = 6;

    // Set in the scene.
    engine::Ref<tambrell::ScoreList> ScoreList;
    engine::Ref<engine::SceneObject> FastFowardButton;
    engine::Ref<tambrell::LauncherPosition> LauncherPosition;
    engine::Ref<tambrell::PositionBallSystem> PositionBallSystem;
    /// Entry 0 the main ball, then the bouncy balls.
    std::vector<engine::Ref<engine::Rigidbody>> BallBodies;
    std::vector<engine::Ref<LauncherType>> LauncherObject;
    engine::Ref<tambrell::BallPower> BallPower;
    MainGameUIRefs MainGameUI;
    /// The table's field skins: SetSkinStage shows the equipped one.
    engine::Ref<tambrell::FieldInventory> FieldInventory;
    /// Turn banner: trigger "show".
    engine::Ref<engine::Animator> TurnBannerAnimator;
    engine::Ref<engine::Label> TurnInfoText;
    /// The table's extent: a ball found outside it is put back.
    float TableHalfWidth = 17, TableNear = -16, TableFar = 40, TableFloorY = -2, TableCeilingY = 20;

    StageRules Stage;

    // Public state (the stage rules' own fields as the screen and tools read them).
    bool _isOver = false;
    float _stageNow = 1;
    float _timeScaleNow = 1;
    float _scoreNow = 0;
    float _turnNow = 1;
    int CheckAfter100lvl = 0;
    bool _isGotoMenu = false;
    float LastTimeScale = 1;
    float LastTimeScaleUpdate = 1;
    /// Counters for the run report.
    int StuckTurns = 0;
    int BallsEscaped = 0;

    void SetStage(int stage, bool menu);
    void SetStageSettings(int maxturn, int maxscore, int metal, int bronze, int silver, int gold, int diamond,
                          int spin, int fire, int ice, int maxlaunch);
    void RemakeStage();
    void RandomBall();
    void AddScore(int score);
    void AddTurn();
    void MainBallisLaunched();
    bool CheckAllBallIsFinish();
    bool CheckStage();
    int GetDollar() const;
    void ResetDollar();
    void ReviveBall();
    void SetPauseGame(bool check);
    void SetFastGame(bool check);
    bool CheckTimeScale() const;
    void SetSkinStage();
    void SetLauncherMaxLaunch(int MaxLaunch);

    /// Whether the turn cycle is running (a shot is being played out).
    bool IsTurnRunning() const { return static_cast<bool>(BallLaunch); }
    /// The stage's state as the screen and the tools read it.
    bool IsOver() const { return _isOver; }
    float StageNow() const { return _stageNow; }
    float ScoreNow() const { return _scoreNow; }
    float TurnNow() const { return _turnNow; }
    /// The speed the game eases towards (0 paused, 1, or fast forward).
    float TimeScaleNow() const { return _timeScaleNow; }
    /// Tests: ends the stage without playing it out (the turn cycle's own
    /// ending needs a whole shot).
    void SetOverForTest(bool over) { _isOver = over; }
    const std::vector<engine::Ref<BouncyBallsSettings>>& OnlyBouncyBall() const { return _onlyBouncyBall; }

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedStep() override;

private:
    engine::Routine CheckBall();
    engine::Routine StartCounting();
    void RefreshHud();
    void RestartCountdown();
    /// Stops and puts back on the table every ball found outside it.
    void KeepBallsOnTable();
    /// Where a ball found at `outside` goes back: the nearest point inside,
    /// else its own spot of the stage's layout, else any free point.
    engine::Vec3 FreeSpotFor(engine::Rigidbody& body, engine::Vec3 outside);
    /// The rest wait's safety net: every ball stopped, asleep, let go.
    void ForceRest();
    bool IsHeldByLauncher(const engine::SceneObject& ball) const;
    void FillOnlyBouncyBall();
    /// Logs a missing scene piece once per piece.
    void WarnMissing(const std::string& what);

    engine::RoutineHandle BallLaunch;
    engine::RoutineHandle WaitBall;
    std::vector<engine::Ref<BouncyBallsSettings>> _onlyBouncyBall;
    /// Each ball's launcher flag, entry for entry of BallBodies, with the
    /// body it was looked up for: the rest check reads them every frame.
    std::vector<std::pair<const engine::Rigidbody*, engine::Ref<BallCheckOnLauncher>>> _ballFlags;
    std::map<const engine::Rigidbody*, engine::Vec3> _layoutSpots;
    /// FreeSpotFor's points to try, kept for their room.
    std::vector<engine::Vec3> _freeSpotCandidates;
    std::set<std::string> _warned;
};

} // namespace tambrell
