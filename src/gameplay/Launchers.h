#pragma once
// The table's active obstacles: a launcher with launches left this turn
// catches a ball that touches it, spins its top to a random bearing and
// throws the ball; a spent launcher is greyed and bounces balls like a wall.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/physics/CollisionListener.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <vector>

namespace engine {
class Animator;
class Material;
class MeshRenderer;
} // namespace engine

namespace tambrell {

class BallCheckOnLauncher;
class Launcher;
class TrailBasePooler;
class TrailSetting;

/// Looks of one launcher skin item.
struct LauncherMaterial {
    ItemId id = ItemId::SpinnerLauncher1;
    std::shared_ptr<engine::Material> Skin;
    std::shared_ptr<engine::Material> GraySkin;
};

class LauncherType : public engine::Component {
public:
    tambrell::LauncherSkin LauncherSkin = tambrell::LauncherSkin::Spinner;
    engine::Ref<tambrell::Launcher> Launcher;
    engine::Ref<engine::MeshRenderer> LauncherRenderer;
    std::vector<tambrell::LauncherMaterial> LauncherMaterial;
    int MaxLaunch = 0;
    int LaunchNow = 0;

    void SetSpinnerLauncher(int max);
    void SetFireLauncher(int max);
    void SetIceLauncher(int max);
    void SetMaxLaunch(int max);
    void ResetLaunch();
    bool CanLaunch() const { return LaunchNow < MaxLaunch; }
    void CheckLauncher();
    /// Full-colour (true) or grey look of the equipped skin of this kind.
    void SetSkinDefault(bool check);

private:
    void SetKind(tambrell::LauncherSkin kind, int max);
};

/// Catches a ball that touches its body, spins the top and throws the ball.
/// A held ball sits on layer 8 at the body's centre until it leaves the top's
/// trigger volume, so the scene keeps layer 8 from touching the body's layer
/// (and keeps the trigger on a layer that layer 8 meets).
class Launcher : public engine::Component, public engine::CollisionListener {
public:
    engine::Ref<tambrell::LauncherType> LauncherType;
    tambrell::LauncherSkin LauncherSkin = tambrell::LauncherSkin::Spinner;
    /// Triggers "bounce" and "rotate".
    engine::Ref<engine::Animator> Animator;
    /// The rotating top; carries the LauncherActive component and its trigger.
    engine::Ref<engine::SceneObject> LauncherActive;
    /// Direction pointer, carried by the top, shown while a ball is held.
    engine::Ref<engine::SceneObject> Arrow;
    engine::Ref<tambrell::TrailBasePooler> TrailBasePooler;

    engine::Ref<engine::SceneObject> BallNow;
    bool onLaunch = false;

    /// Sets the kind and drops a held ball (its launcher flag cleared too).
    void SetLauncher(tambrell::LauncherSkin skin);
    /// Throws the held ball.
    void launchBall(tambrell::LauncherSkin skin);

    /// Lets go of a held ball without throwing it: its layer and launcher
    /// flag are cleared and the spin stops (a stage reset, a parked launcher).
    void ReleaseHeldBall();

    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    static constexpr unsigned WARN_NO_TYPE = 1, WARN_NO_TOP = 2, WARN_NO_TRAILS = 4, WARN_NO_ARROW = 8;

    void Catch(engine::SceneObject& ball, BallCheckOnLauncher& check);
    void Bounce(engine::SceneObject& ball);
    engine::Routine startLaunch(float time);
    TrailSetting* TakeTrail();
    void WarnOnce(unsigned bit, const char* what);

    engine::RoutineHandle StartLauncher;
    unsigned _warned = 0;
};

/// The trigger volume of a launcher's rotating top: notices a ball leaving.
class LauncherActive : public engine::Component, public engine::CollisionListener {
public:
    /// The kind of the last throw; picks the sound when the ball leaves.
    tambrell::LauncherSkin LauncherSkin = tambrell::LauncherSkin::Spinner;

    void OnTriggerExit(engine::Collider& other) override;
};

/// Places and types every launcher of the table at the start of a stage.
class LauncherPosition : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> LauncherLocation;
    /// Off the table: where launchers a stage does not need are parked.
    engine::Ref<engine::SceneObject> OuterTransfrom;

    void RandomPositionLauncher(const std::vector<engine::Ref<LauncherType>>& LauncherObject, int spin, int fire,
                                int ice, int maxlaunch);
};

} // namespace tambrell
