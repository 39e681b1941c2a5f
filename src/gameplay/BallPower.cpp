#include "gameplay/BallPower.h"

#include "core/Const.h"
#include "core/AudioManager.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/StageSettings.h"
#include "gameplay/TableHost.h"
#include "ui/PopupGate.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tambrell {
namespace {

constexpr int PERFECT_LAUNCH_COUNT = 100;
constexpr float POWER_PER_SECOND = 100;
constexpr double STRIKE_DELAY = 1.2;
constexpr double CONSTANT_SPEED_SECONDS = 3;
constexpr float REMOTE_STEP = 0.5f;
constexpr float REMOTE_TURN_DEGREES = 1;
const engine::Vec3 START_SPOT{0, 1, -12};
const engine::Vec3 UP{0, 1, 0};


bool InMenu() {
    auto* host = TableHost::Current();
    return host && host->InMenu();
}

void SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

/// Bearing about the vertical axis in degrees: 0 along +z, 90 along +x.
float Yaw(engine::Quat q) {
    engine::Vec3 f = q * engine::Vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

engine::Quat YawRotation(float degrees) { return glm::angleAxis(glm::radians(degrees), UP); }

void PlaySound(Enum::Sound sound) {
    if (auto* manager = Manager::GetInstance(); manager && manager->Audio) manager->Audio->PlayOneShot(sound);
}

} // namespace

void BallPower::WarnMissing(const std::string& what) {
    if (!_warned.insert(what).second) return;
    engine::Log::Warning("shot controls on '{}': no {}", Owner().Path(), what);
}

// --- the small components ---------------------------------------------------------

void PowerImageSettings::SetPowerImage(PowerBarImage power) {
    if (!ImagePower) return;
    switch (power) {
    case PowerBarImage::Perfect: ImagePower->Sprite = PerfectImage; break;
    case PowerBarImage::Good: ImagePower->Sprite = GoodImage; break;
    case PowerBarImage::NotBad: ImagePower->Sprite = NotBadImage; break;
    case PowerBarImage::Clumsy: ImagePower->Sprite = ClumsyImage; break;
    }
}

void PowerImageSettings::SetAnimateImage() {
    if (Animator) Animator->SetTrigger("show");
}

void PositionBallSettings::SetPositionBall(const std::vector<engine::Ref<BouncyBallsSettings>>& balls) {
    if (BallPosition.size() < balls.size())
        engine::Log::Warning("ball layout '{}' has {} spots for {} balls; the rest stay where they are",
                             Owner().Path(), BallPosition.size(), balls.size());
    for (std::size_t i = 0; i < balls.size() && i < BallPosition.size(); ++i) {
        if (!balls[i] || !BallPosition[i]) continue;
        auto& ball = balls[i]->Owner();
        engine::Vec3 spot = BallPosition[i]->GetTransform().Position();
        if (auto* body = ball.GetComponent<engine::Rigidbody>()) {
            body->SetPosition(spot);
            body->SetRotation(engine::Quat(1, 0, 0, 0));
            body->SetVelocity({0, 0, 0});
            body->SetAngularVelocity({0, 0, 0});
            body->Sleep();
        } else {
            ball.GetTransform().SetPosition(spot);
            ball.GetTransform().SetRotation(engine::Quat(1, 0, 0, 0));
        }
    }
}

void PositionBallSystem::SetBallPosition(std::vector<engine::Ref<BouncyBallsSettings>>& balls) {
    auto& random = GetEngine().GetRandom();
    const int count = static_cast<int>(balls.size());
    // Every index swaps with any index: not a uniform shuffle, but the one the
    // game has always used.
    for (int i = 0; i < count; ++i) std::swap(balls[i], balls[random.Range(0, count)]);
    if (PositionBallTemplate.empty()) {
        engine::Log::Warning("ball layouts on '{}': no template; the balls stay where they are", Owner().Path());
        return;
    }
    auto& chosen = PositionBallTemplate[random.Range(0, static_cast<int>(PositionBallTemplate.size()))];
    if (chosen) chosen->SetPositionBall(balls);
}

// --- steps of a shot ---------------------------------------------------------------------

void BallPower::SetDefaultLocation(bool menu) {
    SetActive(HitPointDirection, false);
    if (MainBallBody) {
        MainBallBody->SetPosition(START_SPOT);
        MainBallBody->SetRotation(engine::Quat(1, 0, 0, 0));
        MainBallBody->SetVelocity({0, 0, 0});
        MainBallBody->SetAngularVelocity({0, 0, 0});
        MainBallBody->Sleep();
    } else if (MainBallObject) {
        MainBallObject->GetTransform().SetPosition(START_SPOT);
        MainBallObject->GetTransform().SetRotation(engine::Quat(1, 0, 0, 0));
    }
    SetToDefault(menu);
    StopRoutine(shootBall);
    shootBall = {};
    // A shot cut short must not leave the constant-speed rule on: the next
    // nudge of the main ball would be pushed to full shot speed.
    _isConstant = false;
}

void BallPower::SetToDefault(bool menu) {
    SetActive(ObjectLine.BallObject, false);
    if (ObjectLine.Line) ObjectLine.Line->Owner().SetActive(false);
    SetActive(ButtonMainGame.SetPositionButton, !menu);
    SetActive(TVController, !menu);
    SetActive(ButtonMainGame.SetDirectionButton, false);
    SetActive(ButtonMainGame.TriggerLaunch, false);
    // Back to positioning in play: its guide comes back with it (the last
    // stage's positioning hid it, and the hint asks for it).
    if (!menu) SetActiveLine();
    _finishSetPosition = false;
    _finishSetDirection = false;
    _readySetPower = false;
}

void BallPower::FinishSetPositionBall() {
    SetActive(LinePosition, false);
    SetActive(ButtonMainGame.SetPositionButton, false);
    SetActive(ButtonMainGame.SetDirectionButton, true);
    _finishSetPosition = true;
    _finishSetDirection = false;
    _readySetPower = false;
    SetDirectionBall();
    SetActive(HitPointDirection, true);
}

void BallPower::FinishSetDirectionBall() {
    SetActive(HitPointDirection, false);
    if (PowerBarAnimator) PowerBarAnimator->SetTrigger("show");
    // Both ends possible: the upper bound is the float just above 100.
    _launchPower = GetEngine().GetRandom().Range(0.0f, std::nextafter(100.0f, std::numeric_limits<float>::max()));
    SetActive(ButtonMainGame.SetDirectionButton, false);
    SetActive(ButtonMainGame.TriggerLaunch, true);
    _finishSetPosition = true;
    _finishSetDirection = true;
    _readySetPower = true;
}

void BallPower::ShootMainBall() {
    if (InMenu()) return;
    SetActive(ButtonMainGame.TriggerLaunch, false);
    _finishSetDirection = true;
    _readySetPower = false;
    StopRoutine(shootBall);
    shootBall = StartRoutine(ShootRoutine());
}

std::optional<PowerBarImage> BallPower::GradePower(float value) {
    PowerBarImage grade;
    Enum::Sound sound;
    float v = value;
    if ((v >= 0 && v <= 12) || (v >= 89 && v <= 100)) {
        grade = PowerBarImage::Clumsy;
        shootpower = 12;
        sound = Enum::Sound::ClumsyLaunch;
    } else if ((v >= 12 && v <= 31) || (v >= 69 && v <= 89)) {
        grade = PowerBarImage::NotBad;
        shootpower = 27;
        sound = Enum::Sound::GoodNotBadLaunch;
    } else if ((v > 31 && v <= 45) || (v >= 55 && v <= 69)) {
        grade = PowerBarImage::Good;
        shootpower = 40;
        sound = Enum::Sound::GoodNotBadLaunch;
    } else if (v > 45 && v <= 55) {
        grade = PowerBarImage::Perfect;
        shootpower = 50;
        sound = Enum::Sound::PerfectLaunch;
    } else {
        return std::nullopt;
    }
    if (PowerImageSettings) PowerImageSettings->SetPowerImage(grade);
    PlaySound(sound);
    if (grade == PowerBarImage::Perfect) {
        if (auto* user = DataSelf::GetInstance() ? DataSelf::GetInstance()->User() : nullptr) {
            user->UserTotalPerfectLaunch += 1;
            if (auto* manager = Manager::GetInstance(); manager && manager->PlayerPref)
                manager->PlayerPref->SaveTable<UserData>(true);
            if (user->UserTotalPerfectLaunch >= PERFECT_LAUNCH_COUNT)
                if (auto& games = GetEngine().GetPlatform().Games)
                    games->ReportAchievement(Const::ACHIEVEMENT_PERFECT_LAUNCH, 100);
        }
    }
    return grade;
}

engine::Routine BallPower::ShootRoutine() {
    GradePower(std::clamp(_launchPower, 0.0f, 100.0f));
    if (PowerImageSettings) PowerImageSettings->SetAnimateImage();
    co_await engine::WaitSeconds{STRIKE_DELAY};
    if (PowerBarAnimator) PowerBarAnimator->SetTrigger("close");
    SetActive(ObjectLine.BallObject, false);
    if (ObjectLine.Line) ObjectLine.Line->Owner().SetActive(false);
    if (MainBallBody) {
        MainBallBody->WakeUp();
        MainBallBody->AddImpulse(shootpower * shootDirection);
    } else {
        WarnMissing("main ball body; nothing is struck");
    }
    if (StageSettings) StageSettings->MainBallisLaunched();
    else WarnMissing("stage rules; no turn follows the shot");
    _isConstant = true;
    co_await engine::WaitSeconds{CONSTANT_SPEED_SECONDS};
    _isConstant = false;
    shootBall = {};
}

void BallPower::OnFixedStep() {
    if (!MainBallBody) return;
    if (!BallCheckOnLauncher)
        BallCheckOnLauncher = engine::Ref<tambrell::BallCheckOnLauncher>(
            MainBallBody->Owner().GetComponent<tambrell::BallCheckOnLauncher>());
    if (BallCheckOnLauncher && BallCheckOnLauncher->OnLauncher) {
        _isConstant = false;
        return;
    }
    if (!_isConstant) return;
    engine::Vec3 v = MainBallBody->Velocity();
    float speed = glm::length(v);
    if (speed > 0) MainBallBody->SetVelocity(v / speed * shootpower);
}

// --- remote control -------------------------------------------------------------------------

void BallPower::SetController(int check) {
    if (PopupBlocksInput() || InMenu()) return;
    switch (check) {
    case 2: SetBallTVController(Enum::SelectDirection::Right); break;
    case 1: SetBallTVController(Enum::SelectDirection::Left); break;
    case 0:
        if (_readySetPower) ShootMainBall();
        break;
    default: break;
    }
}

void BallPower::SetBallTVController(Enum::SelectDirection direction) {
    if (direction != Enum::SelectDirection::Left && direction != Enum::SelectDirection::Right) return;
    float sign = direction == Enum::SelectDirection::Left ? -1.0f : 1.0f;
    if (!_finishSetPosition) {
        if (!MainBallObject) return;
        engine::Vec3 p = MainBallObject->GetTransform().Position();
        p.x = std::clamp(p.x + sign * REMOTE_STEP, -POSITION_LIMIT, POSITION_LIMIT);
        if (MainBallBody) MainBallBody->SetPosition(p);
        else MainBallObject->GetTransform().SetPosition(p);
    } else if (!_finishSetDirection) {
        if (!RotationArea) return;
        auto& t = RotationArea->GetTransform();
        t.SetRotation(YawRotation(sign * REMOTE_TURN_DEGREES) * t.Rotation());
        SetDirectionBall();
    }
}

void BallPower::SetActiveTVController(bool check) { SetActive(TVController, check); }

void BallPower::SetActiveLine() { SetActive(LinePosition, true); }

// --- touch ---------------------------------------------------------------------------------------

void BallPower::OnUpdate() {
    auto& engine = GetEngine();
    if (RotationArea && MainBallObject)
        RotationArea->GetTransform().SetPosition(MainBallObject->GetTransform().Position());

    if (_readySetPower) {
        float step = POWER_PER_SECOND * static_cast<float>(engine.GetTime().DeltaTime());
        _launchPower += _holdPower ? step : -step;
        if (_launchPower >= 100) _holdPower = false;
        else if (_launchPower <= 0) _holdPower = true;
        if (PowerBarSlider) PowerBarSlider->SetValueWithoutNotify(std::clamp(_launchPower, 0.0f, 100.0f) / 100.0f);
    }

    auto& input = engine.GetInput();
    // Behind the menu the table takes no touch either: a drag over the menu
    // must not move the ball it covers.
    if (input.TouchCount() == 0 || PopupBlocksInput() || InMenu()) {
        _isHoldMainBall = false;
        _defaultRotation = 0;
        return;
    }
    auto* camera = engine::Camera::Main();
    if (!camera) return;
    engine::Vec2 touch = input.GetTouch(0).Position;
    engine::Ray ray = camera->ScreenPointToRay(touch);
    engine::QueryFilter filter;
    filter.IncludeTriggers = true;
    const bool pressedOnBall = !_finishSetPosition && !_isHoldMainBall && PressedOnMainBall(*camera);
    if (!engine::PhysicsWorld::Of(engine).Raycast(ray.Origin, ray.Direction, hit, engine::PhysicsWorld::INFINITE_DISTANCE,
                                                  filter) &&
        !pressedOnBall)
        return;
    if (_finishSetPosition) {
        if (!_finishSetDirection && hit.HitCollider && hit.HitCollider->CompareTag("HitPoint") && CheckingArea) {
            engine::Vec3 point = camera->ScreenToWorldPoint({touch.x, touch.y, 0});
            auto& t = CheckingArea->GetTransform();
            engine::Vec3 to = point - t.Position();
            if (to.x != 0 || to.z != 0) t.SetRotation(YawRotation(glm::degrees(std::atan2(to.x, to.z))));
            SetDirectionBall();
        }
        return;
    }
    if ((hit.HitCollider && hit.HitCollider->CompareTag("MainBall")) || _isHoldMainBall || pressedOnBall) {
        _isHoldMainBall = true;
        SetPositionBall();
    }
}

bool BallPower::PressedOnMainBall(const engine::Camera& camera) {
    // A fast drag is already past the ball when its first frame arrives: the
    // grab is decided where the press began.
    auto& touch = GetEngine().GetInput().GetTouch(0);
    if (touch.Phase != engine::TouchPhase::Began) return false;
    engine::Ray ray = camera.ScreenPointToRay(touch.PressPosition);
    engine::RaycastHit pressed;
    engine::QueryFilter filter;
    filter.IncludeTriggers = true;
    return engine::PhysicsWorld::Of(GetEngine())
               .Raycast(ray.Origin, ray.Direction, pressed, engine::PhysicsWorld::INFINITE_DISTANCE, filter) &&
           pressed.HitCollider && pressed.HitCollider->CompareTag("MainBall");
}

void BallPower::SetPositionBall() {
    auto* camera = engine::Camera::Main();
    auto& input = GetEngine().GetInput();
    if (!camera || input.TouchCount() == 0 || !MainBallObject) return;
    engine::Vec2 touch = input.GetTouch(0).Position;
    float x = std::clamp(camera->ScreenToWorldPoint({touch.x, touch.y, 0}).x, -POSITION_LIMIT, POSITION_LIMIT);
    engine::Vec3 p = MainBallObject->GetTransform().Position();
    p.x = x;
    if (MainBallBody) MainBallBody->SetPosition(p);
    else MainBallObject->GetTransform().SetPosition(p);
}

void BallPower::SetDirectionBall() {
    SetActive(ObjectLine.BallObject, true);
    if (ObjectLine.Line) ObjectLine.Line->Owner().SetActive(true);
    if (!MainBallObject || !RotationArea || !Aim) return;
    engine::Vec3 ball = MainBallObject->GetTransform().Position();
    auto& area = RotationArea->GetTransform();
    area.SetPosition(ball);

    if (CheckingArea) {
        float yaw = Yaw(CheckingArea->GetTransform().Rotation());
        if (_defaultRotation != 0) {
            // Bearings wrap at +-180 degrees; the change is the short way round.
            _rotasi = std::remainder(_defaultRotation - yaw, 360.0f);
        }
        _defaultRotation = yaw;
        if (_rotasi != 0) area.SetRotation(YawRotation(-_rotasi) * area.Rotation());
        _rotasi = 0;
    }

    shootDirection = Aim->GetTransform().Position() - ball;
    float length = glm::length(shootDirection);
    engine::Vec3 direction = length > 0 ? shootDirection / length : engine::Vec3(0, 0, 1);
    std::vector<engine::Vec3> points{ball, ball};
    engine::RaycastHit sweep;
    engine::QueryFilter filter;
    filter.Ignore = MainBallObject.Get();
    bool touched = engine::PhysicsWorld::Of(GetEngine())
                       .SphereCast(ball, AIM_SWEEP_RADIUS, direction, sweep, maxLength, filter);
    if (touched) {
        hit = sweep;
        engine::Vec3 centre = sweep.Point + sweep.Normal;
        points = {ball, ball, centre, centre, centre, centre};
        if (ObjectLine.BallObject) MoveMarker(points[4]);
    }
    if (ObjectLine.Line) ObjectLine.Line->SetPositions(points);
}

void BallPower::MoveMarker(engine::Vec3 world) {
    auto* camera = engine::Camera::Main();
    if (!camera) return;
    engine::Vec3 s = camera->WorldToScreenPoint(world);
    auto& marker = *ObjectLine.BallObject;
    if (auto* image = marker.GetComponent<engine::Image>()) {
        // The marker keeps its size and is centred on the screen point.
        float w = static_cast<float>(GetEngine().ScreenWidth());
        float h = static_cast<float>(GetEngine().ScreenHeight());
        engine::Vec2 half = (image->anchorMax - image->anchorMin) * 0.5f;
        if (half.x <= 0 || half.y <= 0 || half.x >= 0.5f) half = {0.03f, 0.03f * w / h};
        engine::Vec2 centre{s.x / w, s.y / h};
        image->anchorMin = centre - half;
        image->anchorMax = centre + half;
    } else {
        marker.GetTransform().SetPosition(world);
    }
}

} // namespace tambrell
