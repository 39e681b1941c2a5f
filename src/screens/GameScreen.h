#pragma once
// The game scene's controller. Built so far: it starts, records whether the
// device is a television, runs the sign-in sequence behind the loading
// indicator, applies the frame-rate policy and then plays stage after stage
// on the table. The menu, the game-over popup and the rest of the screen's
// flow come with the game-screen work; until then this is a placeholder in
// which GameOver settles only what continuing needs (dollars and the next
// stage on a win, a retry on a loss) and starts the next stage after 2 s of
// real time.

#include "core/Enum.h"
#include "core/ScreenBase.h"
#include "engine/routine/Routine.h"

#include <set>
#include <string>

namespace tambrell {

class HitEffect;
class ScoreDetection;
class ScoreList;
class ScoreObjectPooler;
class StageSettings;
class TrailBasePooler;
class TrailSetting;

class GameScreen : public ScreenBase {
public:
    // Set in the scene.
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<tambrell::ScoreList> ScoreList;
    engine::Ref<tambrell::ScoreObjectPooler> ScoreObjectPooler;
    engine::Ref<tambrell::TrailBasePooler> TrailBasePooler;
    engine::Ref<tambrell::HitEffect> HitEffect;

    bool IsAndroidTv = false;
    /// The menu is up (no shot controls); false while a stage is played.
    bool checkmenu = false;

    /// The current screen as a game screen, or null (another scene, or none).
    static GameScreen* Current();

    void GameOver(bool IsWin, int score, int dollar);
    /// Launcher points (no floating label), added to the stage's score.
    void AddScoreFromLauncher(BouncyBallSkin Ballskin, LauncherSkin Launcherskin);
    /// The trail lingers 1 s of game time under the pool, then goes back.
    void ReturnObjectTrail(TrailSetting* trail);
    void ReturnObjectScore(ScoreDetection* ScoreObject);
    void SetHitEfffect();

    int StagesWon() const { return _stagesWon; }
    int StagesLost() const { return _stagesLost; }

protected:
    void OnStart() override;

private:
    engine::Routine ReturnTrailLater(engine::Ref<TrailSetting> trail);
    engine::Routine NextStageLater(bool won);
    /// After sign-in: the score table, the player's current stage in play.
    void OnLoginFinished();
    /// Logs a missing scene piece once per piece.
    void WarnMissing(const std::string& what);

    engine::RoutineHandle _nextStage;
    std::set<std::string> _warned;

    int _stagesWon = 0;
    int _stagesLost = 0;
};

} // namespace tambrell
