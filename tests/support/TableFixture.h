#pragma once
// A small table built in code for the gameplay tests: the services a stage
// needs (records in a temporary data folder, the static tables, scripted game
// services), a floor, four walls, the main ball, N bouncy balls, M launchers,
// the score, trail and spark pools with simple prefabs, the shot controls,
// the stage rules and (optionally) the game screen, all wired as the game
// scene wires them. A top-down orthographic main camera looks at the table.
//
// Geometry: balls have radius 1 and rest on the floor (y = 0, centres at
// y = 1); the walls' inner faces are at x = +-16.5, z = -15 and z = 38; the main
// ball starts at (0, 1, -12). The aiming area ("HitPoint") is a thin trigger
// just above the floor, so a touch ray meets the main ball before it.

#include "engine/core/Engine.h"
#include "engine/math/Math.h"
#include "engine/services/GameServices.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Camera;
class Rigidbody;
class SphereCollider;
class SceneObject;
} // namespace engine

namespace tambrell {
class BallCheckOnLauncher;
class BallPower;
class BouncyBallsSettings;
class GameScreen;
class Launcher;
class LauncherPosition;
class LauncherType;
class PositionBallSystem;
class ScoreCollision;
class ScoreList;
class ScoreObjectPooler;
class SparkSystem;
class StageSettings;
class TrailBasePooler;
struct UserData;
} // namespace tambrell

namespace tambrell::test {

struct TableOptions {
    int BouncyBalls = 7;
    int Launchers = 3;
    /// Adds the game screen, which signs in (on the device alone) and sets
    /// up the player's current stage behind the menu; the fixture then
    /// presses Play. Without it GameScreen::Current() is null.
    bool WithScreen = true;
    std::uint64_t Seed = 1;
};

/// One ball of the table with the components every ball carries.
struct TableBall {
    engine::SceneObject* Object = nullptr;
    engine::Rigidbody* Body = nullptr;
    BouncyBallsSettings* Settings = nullptr;
    /// The ball's collider (its settings find it on their own object).
    engine::SphereCollider* Collider = nullptr;
    ScoreCollision* Score = nullptr;
    BallCheckOnLauncher* OnLauncher = nullptr;
};

class TableFixture {
public:
    explicit TableFixture(TableOptions options = {});
    ~TableFixture();
    TableFixture(const TableFixture&) = delete;
    TableFixture& operator=(const TableFixture&) = delete;

    engine::Engine& Engine() { return *_engine; }
    engine::ScriptedGameServices& Games() { return *_games; }
    /// The player record (after sign-in with a screen, or made at build time
    /// without one).
    UserData& User();

    void RunFrames(int n);
    void RunSeconds(double gameSeconds);
    /// Frames until `condition` holds; false after `timeoutSeconds` of real
    /// (unscaled) frame time, so it also ends while the game is paused.
    bool RunUntil(const std::function<bool()>& condition, double timeoutSeconds = 30);

    /// The screen point (pixels, origin lower left) over a world point.
    engine::Vec2 ScreenOf(engine::Vec3 world) const;
    /// Presses, moves and releases the pointer (the touch of the next frame).
    void PointerDown(engine::Vec3 world);
    void PointerMove(engine::Vec3 world);
    void PointerUp(engine::Vec3 world);

    // The table's pieces.
    TableBall Main;
    std::vector<TableBall> Bouncy;
    std::vector<LauncherType*> Launchers;
    std::vector<engine::SceneObject*> Walls;
    engine::SceneObject* Floor = nullptr;
    engine::SceneObject* HitPointArea = nullptr;
    engine::Camera* Camera = nullptr;
    StageSettings* Stage = nullptr;
    tambrell::BallPower* Power = nullptr;
    GameScreen* Screen = nullptr;
    tambrell::ScoreList* Scores = nullptr;
    tambrell::ScoreObjectPooler* ScorePool = nullptr;
    tambrell::TrailBasePooler* TrailPool = nullptr;
    tambrell::SparkSystem* Sparks = nullptr;
    tambrell::PositionBallSystem* Layout = nullptr;
    tambrell::LauncherPosition* LauncherPlaces = nullptr;
    /// Where the layout puts bouncy ball i (one template).
    std::vector<engine::Vec3> Spots;

private:
    void BuildTable(const TableOptions& options);

    std::filesystem::path _dataDir;
    std::string _savedSecret;
    std::shared_ptr<engine::ScriptedGameServices> _games;
    std::unique_ptr<engine::Engine> _engine;
};

} // namespace tambrell::test
