#pragma once
// Points come from contacts: each ball scores its own hits on balls, walls
// and launchers that bounce it, by its own tier, from the score table raised
// 12 % per wrap of the stage number past 100.

#include "core/BasePooler.h"
#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/physics/CollisionListener.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
class Label;
}

namespace tambrell {

class BouncyBallsSettings;
class SparkSystem;
class StageSettings;
class ScoreDetection;

class ScoreObjectPooler : public BasePooler<ScoreDetection> {};

/// The score table flattened: five values per row (Metal .. Diamond), rows
/// in table order: ball, wall (and launcher bounce), spinner, fire, ice.
class ScoreList : public engine::Component {
public:
    std::vector<int> Score;
    /// The stage's wrap count, written by the stage rules.
    int CheckAfter100lvl = 0;

    /// Appends the score table's rows (it runs once per start of the game).
    void init();
    /// The value at `position`, raised per wrap with truncation; 0 outside.
    int GetScoreList(int position) const;
    void ChangeScore(const std::vector<int>& changeScore) { Score = changeScore; }
};

/// One pooled floating score label ("+" and the points).
class ScoreDetection : public engine::Component {
public:
    engine::Ref<engine::Label> ScoreText;

    int CollisionScoreBall(BouncyBallSkin skin);
    int CollisionScoreWall(BouncyBallSkin skin);
    int LauncherScore(BouncyBallSkin BallSkin, LauncherSkin LauncherSkin);
    /// The table value at a position, from the ScoreList among the parents.
    int GetScore(int position);
    void SetScoreText(int text);
    /// End of the label's display: hide it and hand it back.
    void ReturnScore();
    /// Hands the label back each time `state` of `animator` (on its object)
    /// ends, rewound so that the next time the label is taken it plays again
    /// from the start (an animator keeps its state while its object is off).
    void ReturnAtEndOf(engine::Animator& animator, const std::string& state);
};

class ScoreCollision : public engine::Component, public engine::CollisionListener {
public:
    // Set in the scene.
    engine::Ref<tambrell::SparkSystem> SparkSystem;
    engine::Ref<tambrell::BouncyBallsSettings> BouncyBallsSettings;
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<tambrell::ScoreObjectPooler> ScoreObjectPooler;

    /// Scoring contacts of this ball since the stage was set up.
    int _totalCollision = 0;

    /// The ball bounced off a launcher that did not catch it: a wall hit.
    void SetScoreCollisionLauncher();
    int GetTotalCollision() const { return _totalCollision; }
    void ResetTotalCollision() { _totalCollision = 0; }
    /// Tests: a count of scoring contacts without playing them.
    void SetTotalCollisionForTest(int hits) { _totalCollision = hits; }

    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    static constexpr unsigned WARN_NO_BALL = 1, WARN_NO_LABELS = 2, WARN_NO_STAGE = 4;

    /// This ball's settings: the scene's reference, else the ones on its own object.
    tambrell::BouncyBallsSettings* Ball();
    /// A label from the pool, placed at this ball's screen position (inactive).
    ScoreDetection* TakeLabel();
    void AddPoints(int points);
    void BallHit();
    void WallHit();
    /// The burning ball's blast on a ball hit.
    void Blast();
    void WarnOnce(unsigned bit, const char* what);

    unsigned _warned = 0;
};

} // namespace tambrell
