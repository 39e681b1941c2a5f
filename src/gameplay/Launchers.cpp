#include "gameplay/Launchers.h"

#include "core/AudioManager.h"
#include "data/DataSelf.h"
#include "data/UserData.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Scoring.h"
#include "gameplay/TableHost.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <utility>

namespace tambrell {
namespace {

// A launcher's look and hold time per kind.
constexpr float SPINNER_HOLD_SECONDS = 1;
constexpr float FIRE_HOLD_SECONDS = 2;
constexpr float ICE_HOLD_SECONDS = 1.5f;
/// One step of the spin routine, game time.
constexpr double SPIN_STEP_SECONDS = 0.1;
constexpr float ICE_THROW_STRENGTH = 30;
constexpr float FIRE_THROW_STRENGTH = 35;
constexpr float SPINNER_THROW_STRENGTH = 35;
/// Where a held ball sits, so that it neither touches nor is touched by what
/// it would score on until it leaves the launcher.
constexpr int HELD_BALL_LAYER = 8;
constexpr int FREE_BALL_LAYER = 0;

void PlaySound(Enum::Sound sound) {
    // Looked up rather than asked of the service registry, which would make
    // the registry on the spot in a scene (a test table) that has none.
    if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(sound);
}

void SetBallLayer(engine::SceneObject& ball, int layer) {
    for (auto* c : ball.GetComponents<engine::Collider>()) c->SetLayer(layer);
}

/// Bearing about the vertical axis, degrees; 0 faces +z, 90 faces +x.
float YawDegrees(engine::Quat rotation) {
    engine::Vec3 forward = rotation * engine::Vec3{0, 0, 1};
    return glm::degrees(std::atan2(forward.x, forward.z));
}

engine::Quat YawRotation(float degrees) { return glm::angleAxis(glm::radians(degrees), engine::Vec3{0, 1, 0}); }

void Trigger(engine::Ref<engine::Animator>& animator, const char* name) {
    if (auto* a = animator.Get()) a->SetTrigger(name);
}

} // namespace

// ---------------------------------------------------------------------------
// LauncherType

void LauncherType::SetKind(tambrell::LauncherSkin kind, int max) {
    MaxLaunch = max;
    LaunchNow = 0;
    LauncherSkin = kind;
    if (auto* launcher = Launcher.Get()) launcher->SetLauncher(kind);
    else engine::Log::Warning("launcher '{}' has no catch-and-throw part; it only changes its look", Owner().Path());
    SetSkinDefault(true);
}

void LauncherType::SetSpinnerLauncher(int max) { SetKind(tambrell::LauncherSkin::Spinner, max); }
void LauncherType::SetFireLauncher(int max) { SetKind(tambrell::LauncherSkin::Fire, max); }
void LauncherType::SetIceLauncher(int max) { SetKind(tambrell::LauncherSkin::Ice, max); }

void LauncherType::SetMaxLaunch(int max) {
    MaxLaunch = max;
    LaunchNow = 0;
    SetSkinDefault(true);
}

void LauncherType::ResetLaunch() {
    LaunchNow = 0;
    SetSkinDefault(true);
}

void LauncherType::CheckLauncher() {
    LaunchNow += 1;
    if (LaunchNow >= MaxLaunch) SetSkinDefault(false);
}

void LauncherType::SetSkinDefault(bool check) {
    auto* body = LauncherRenderer.Get();
    if (!body) return;
    ItemType slot = ItemType::Spinner;
    switch (LauncherSkin) {
    case tambrell::LauncherSkin::Spinner: slot = ItemType::Spinner; break;
    case tambrell::LauncherSkin::Fire: slot = ItemType::Fire; break;
    case tambrell::LauncherSkin::Ice: slot = ItemType::Ice; break;
    default: return;
    }
    auto* data = DataSelf::Existing();
    const UserData* user = data ? data->User() : nullptr;
    if (!user) return;
    auto equipped = user->ItemUsed.find(slot);
    if (equipped == user->ItemUsed.end()) return;
    for (const auto& entry : LauncherMaterial) {
        if (entry.id != equipped->second) continue;
        if (const auto& material = check ? entry.Skin : entry.GraySkin) body->SharedMaterial = material;
        return;
    }
}

// ---------------------------------------------------------------------------
// Launcher

void Launcher::WarnOnce(unsigned bit, const char* what) {
    if (_warned & bit) return;
    _warned |= bit;
    engine::Log::Warning("launcher '{}' {}", Owner().Path(), what);
}

void Launcher::SetLauncher(tambrell::LauncherSkin skin) {
    LauncherSkin = skin;
    ReleaseHeldBall();
}

void Launcher::ReleaseHeldBall() {
    if (StartLauncher) StopRoutine(std::exchange(StartLauncher, {}));
    if (auto* arrow = Arrow.Get()) arrow->SetActive(false);
    // Letting go without a throw: the ball never leaves the trigger volume
    // the way a thrown ball does, so its layer and launcher flag are cleared
    // here, or the flag would keep the turn open for good.
    if (onLaunch) {
        if (auto* ball = BallNow.Get()) {
            SetBallLayer(*ball, FREE_BALL_LAYER);
            if (auto* check = ball->GetComponent<BallCheckOnLauncher>()) check->SetBallOutLauncher();
        }
    }
    BallNow.Reset();
    onLaunch = false;
}

void Launcher::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.Other) return;
    engine::SceneObject& other = collision.OtherObject();
    auto* check = other.GetComponent<BallCheckOnLauncher>();
    if (!check) return; // not a ball: the floor, another launcher
    auto* type = LauncherType.Get();
    if (!type) WarnOnce(WARN_NO_TYPE, "has no launcher type; it bounces every ball");
    bool canLaunch = type && type->LaunchNow < type->MaxLaunch;
    if (BallNow.Get() != &other && !onLaunch && canLaunch) Catch(other, *check);
    else Bounce(other);
}

void Launcher::Catch(engine::SceneObject& ball, BallCheckOnLauncher& check) {
    check.SetBallInLauncher();
    onLaunch = true;
    BallNow = engine::Ref<engine::SceneObject>(&ball);
    SetBallLayer(ball, HELD_BALL_LAYER);

    engine::Vec3 ballPosition = ball.GetTransform().Position();
    engine::Vec3 centre = GetTransform().Position();
    if (auto* top = LauncherActive.Get()) {
        engine::Vec3 to = ballPosition - top->GetTransform().Position();
        if (to.x != 0 || to.z != 0) top->GetTransform().SetRotation(YawRotation(glm::degrees(std::atan2(to.x, to.z))));
        centre = top->GetTransform().Position();
    } else {
        WarnOnce(WARN_NO_TOP, "has no rotating top; it holds balls at its own centre");
    }
    engine::Vec3 held{centre.x, ballPosition.y, centre.z};
    if (auto* body = ball.GetComponent<engine::Rigidbody>()) {
        body->SetPosition(held);
        body->SetVelocity({0, 0, 0});
        body->SetAngularVelocity({0, 0, 0});
    } else {
        ball.GetTransform().SetPosition(held);
    }
    if (auto* arrow = Arrow.Get()) arrow->SetActive(true);

    if (StartLauncher) StopRoutine(std::exchange(StartLauncher, {}));
    switch (LauncherSkin) {
    case tambrell::LauncherSkin::Spinner: StartLauncher = StartRoutine(startLaunch(SPINNER_HOLD_SECONDS)); break;
    case tambrell::LauncherSkin::Fire: StartLauncher = StartRoutine(startLaunch(FIRE_HOLD_SECONDS)); break;
    case tambrell::LauncherSkin::Ice: StartLauncher = StartRoutine(startLaunch(ICE_HOLD_SECONDS)); break;
    default: break; // an unknown kind holds the ball without throwing it
    }
}

void Launcher::Bounce(engine::SceneObject& ball) {
    if (auto* score = ball.GetComponent<ScoreCollision>()) score->SetScoreCollisionLauncher();
    Trigger(Animator, "bounce");
}

engine::Routine Launcher::startLaunch(float time) {
    auto& random = GetEngine().GetRandom();
    const bool negative = random.Range(0, 2) == 0;
    const int angle = random.Range(0, 90);
    const float spinStep = negative ? -static_cast<float>(angle) : static_cast<float>(angle);
    const float stepLimit = 10 * time;
    const float rotateLimit = 0.75f * time;
    float rotateCounter = 0;
    float elapsed = 0;
    const engine::Quat start =
        LauncherActive ? LauncherActive->GetTransform().Rotation() : engine::Quat{1, 0, 0, 0};
    int stepCounter = 0;
    while (static_cast<float>(stepCounter) < stepLimit) {
        elapsed += static_cast<float>(GetEngine().GetTime().DeltaTime());
        if (auto* top = LauncherActive.Get()) {
            engine::Quat target = YawRotation(YawDegrees(top->GetTransform().Rotation()) + spinStep);
            // Eases out of the start over the first step; from then on the
            // top turns by the spin step on every step.
            top->GetTransform().SetRotation(glm::slerp(start, target, engine::Clamp01(elapsed / 0.1f)));
        }
        if (rotateCounter <= rotateLimit) Trigger(Animator, "rotate");
        rotateCounter += 0.1f;
        co_await engine::WaitSeconds{SPIN_STEP_SECONDS};
        stepCounter += 1;
    }
    launchBall(LauncherSkin);
}

TrailSetting* Launcher::TakeTrail() {
    auto* pool = TrailBasePooler.Get();
    if (!pool) {
        WarnOnce(WARN_NO_TRAILS, "has no trail pool; its balls fly without effect trails");
        return nullptr;
    }
    return pool->GetObject();
}

void Launcher::launchBall(tambrell::LauncherSkin skin) {
    if (auto* top = LauncherActive.Get())
        if (auto* active = top->GetComponent<tambrell::LauncherActive>()) active->LauncherSkin = skin;

    engine::SceneObject* ballObject = BallNow.Get();
    auto* ball = ballObject ? ballObject->GetComponent<BouncyBallsSettings>() : nullptr;
    float strength = 0;
    switch (skin) {
    case tambrell::LauncherSkin::Ice:
        if (ball) {
            ball->SetBallToIce();
            if (auto* trail = TakeTrail()) {
                trail->SetBallTransformIce(*ball);
                ball->SetTrail(trail);
            }
        }
        strength = ICE_THROW_STRENGTH;
        break;
    case tambrell::LauncherSkin::Fire:
        if (ball) {
            ball->SetBallToFire();
            if (auto* trail = TakeTrail()) {
                trail->SetBallTransformFire(*ball);
                ball->SetTrail(trail);
            }
        }
        strength = FIRE_THROW_STRENGTH;
        break;
    case tambrell::LauncherSkin::Spinner:
        if (ball) {
            ball->SetBallToDefault();
            ball->SetMainBallTrail();
        }
        strength = SPINNER_THROW_STRENGTH;
        break;
    default: break;
    }
    if (auto* arrow = Arrow.Get()) arrow->SetActive(false);

    if (ballObject) {
        if (auto* body = ballObject->GetComponent<engine::Rigidbody>()) {
            engine::Vec3 here = GetTransform().Position();
            engine::Vec3 v{0};
            if (auto* arrow = Arrow.Get()) v = arrow->GetTransform().Position() - here;
            if (glm::length(v) == 0) {
                // No arrow, or one standing at the launcher's centre, gives no
                // bearing; the arrow rides on the top, so the top's is the same.
                WarnOnce(WARN_NO_ARROW, "has no arrow off its centre; it throws along its top's bearing");
                engine::Quat facing = LauncherActive ? LauncherActive->GetTransform().Rotation() : GetTransform().Rotation();
                v = facing * engine::Vec3{0, 0, 1};
            }
            float m = glm::length(v);
            if (m > 0) body->AddForce(strength * engine::Vec3{3 * v.x / m, 1 - here.y, 3 * v.z / m},
                                      engine::Rigidbody::ForceMode::Impulse);
        }
    }
    onLaunch = false;
    // A fire launcher's points are paid later, when the burning ball hits a ball.
    if (LauncherSkin != tambrell::LauncherSkin::Fire && ball)
        if (auto* host = TableHost::Current()) host->AddScoreFromLauncher(ball->RateBall, LauncherSkin);
    if (auto* type = LauncherType.Get()) {
        type->LaunchNow += 1;
        if (type->LaunchNow >= type->MaxLaunch) type->SetSkinDefault(false);
    }
    BallNow.Reset();
    StartLauncher = {};
}

// ---------------------------------------------------------------------------
// LauncherActive

void LauncherActive::OnTriggerExit(engine::Collider& other) {
    switch (LauncherSkin) {
    case tambrell::LauncherSkin::Ice: PlaySound(Enum::Sound::IceLaunch); break;
    case tambrell::LauncherSkin::Fire: PlaySound(Enum::Sound::FireLaunch); break;
    case tambrell::LauncherSkin::Spinner: PlaySound(Enum::Sound::SpinLaunch); break;
    }
    engine::SceneObject& ball = other.Owner();
    SetBallLayer(ball, FREE_BALL_LAYER);
    if (auto* check = ball.GetComponent<BallCheckOnLauncher>()) check->SetBallOutLauncher();
}

// ---------------------------------------------------------------------------
// LauncherPosition

void LauncherPosition::RandomPositionLauncher(const std::vector<engine::Ref<LauncherType>>& LauncherObject, int spin,
                                              int fire, int ice, int maxlaunch) {
    std::vector<engine::Ref<engine::SceneObject>> spots = LauncherLocation;
    auto& random = GetEngine().GetRandom();
    for (const auto& entry : LauncherObject) {
        LauncherType* launcher = entry.Get();
        if (!launcher) continue;
        engine::SceneObject* spot = nullptr;
        if (!spots.empty()) {
            // Every launcher draws a spot, the parked ones too.
            int index = random.Range(0, static_cast<int>(spots.size()));
            spot = spots[static_cast<std::size_t>(index)].Get();
            spots.erase(spots.begin() + index);
        } else {
            engine::Log::Warning("launcher places: no spot left for '{}'; it is parked", launcher->Owner().Path());
        }
        auto& place = launcher->Owner().GetTransform();
        if (spot && spin > 0) {
            launcher->SetSpinnerLauncher(maxlaunch);
            place.SetPosition(spot->GetTransform().Position());
            --spin;
        } else if (spot && fire > 0) {
            launcher->SetFireLauncher(maxlaunch);
            place.SetPosition(spot->GetTransform().Position());
            --fire;
        } else if (spot && ice > 0) {
            launcher->SetIceLauncher(maxlaunch);
            place.SetPosition(spot->GetTransform().Position());
            --ice;
        } else {
            if (auto* outside = OuterTransfrom.Get()) place.SetPosition(outside->GetTransform().Position());
            else engine::Log::Warning("launcher places: no parking spot; '{}' stays where it is",
                                      launcher->Owner().Path());
            // A parked launcher keeps its kind, but lets go of a ball it held.
            if (auto* hold = launcher->Launcher.Get()) hold->ReleaseHeldBall();
        }
    }
}

} // namespace tambrell
