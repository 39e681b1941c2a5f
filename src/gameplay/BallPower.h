#pragma once
// The player's hand on the table: slide the main ball along the start line
// (first turn only), turn the aim, stop the swinging power bar; the grade of
// the stop fixes the shot's speed. Also the grade picture, the bouncy balls'
// start layouts and the per-ball "held by a launcher" flag.

#include "core/Enum.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsQuery.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Camera;
class Image;
class LineRenderer;
class Rigidbody;
class Slider;
class Texture;
} // namespace engine

namespace tambrell {

class BouncyBallsSettings;
class StageSettings;

class BallCheckOnLauncher : public engine::Component {
public:
    bool OnLauncher = false;
    void SetBallInLauncher() { OnLauncher = true; }
    void SetBallOutLauncher() { OnLauncher = false; }
    bool GetCheckLauncher() const { return OnLauncher; }
};

/// The grade picture shown with the power bar.
class PowerImageSettings : public engine::Component {
public:
    /// Trigger "show".
    engine::Ref<engine::Animator> Animator;
    std::shared_ptr<engine::Texture> ClumsyImage, NotBadImage, GoodImage, PerfectImage;
    engine::Ref<engine::Image> ImagePower;

    void SetPowerImage(PowerBarImage power);
    void SetAnimateImage();
};

/// One layout template: where the bouncy balls stand at the start of a stage.
class PositionBallSettings : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> BallPosition;
    /// Ball i to spot i, at rest and asleep.
    void SetPositionBall(const std::vector<engine::Ref<BouncyBallsSettings>>& balls);
};

class PositionBallSystem : public engine::Component {
public:
    std::vector<engine::Ref<PositionBallSettings>> PositionBallTemplate;
    /// Shuffles the list in place (the game's simple swap walk) and places
    /// the balls on a template drawn at random.
    void SetBallPosition(std::vector<engine::Ref<BouncyBallsSettings>>& balls);
};

class BallPower : public engine::Component {
public:
    struct ObjectLineRefs {
        /// Marker on the screen where the aimed ball would touch first.
        engine::Ref<engine::SceneObject> BallObject;
        engine::Ref<engine::LineRenderer> Line;
    };
    struct ButtonMainGameRefs {
        engine::Ref<engine::SceneObject> SetPositionButton, SetDirectionButton, TriggerLaunch;
    };

    // Set in the scene.
    engine::Ref<tambrell::PowerImageSettings> PowerImageSettings;
    /// Power bar: triggers "show" and "close".
    engine::Ref<engine::Animator> PowerBarAnimator;
    engine::Ref<engine::SceneObject> CheckingArea;
    engine::Ref<engine::SceneObject> RotationArea;
    engine::Ref<engine::SceneObject> Aim;
    engine::Ref<engine::SceneObject> MainBallObject;
    engine::Ref<engine::Rigidbody> MainBallBody;
    engine::Ref<engine::Slider> PowerBarSlider;
    ObjectLineRefs ObjectLine;
    ButtonMainGameRefs ButtonMainGame;
    engine::Ref<tambrell::StageSettings> StageSettings;
    engine::Ref<engine::SceneObject> LinePosition;
    engine::Ref<engine::SceneObject> TVController;
    engine::Ref<tambrell::BallCheckOnLauncher> BallCheckOnLauncher;
    engine::Ref<engine::SceneObject> HitPointDirection;
    float maxLength = 60;

    // Run time (public for the stage rules, the bot and tests).
    float shootpower = 12;
    engine::Vec3 shootDirection{0, 0, 1};
    bool _finishSetPosition = false;
    bool _finishSetDirection = false;
    bool _readySetPower = false;
    float _launchPower = 0;
    bool _holdPower = true;
    bool _isHoldMainBall = false;
    bool _isConstant = false;

    static constexpr float POSITION_LIMIT = 15.5f;
    static constexpr float AIM_SWEEP_RADIUS = 0.99f;

    void SetDefaultLocation(bool menu);
    void SetToDefault(bool menu);
    void FinishSetPositionBall();
    void FinishSetDirectionBall();
    void ShootMainBall();
    void SetController(int check);
    void SetBallTVController(Enum::SelectDirection direction);
    void SetActiveTVController(bool check);
    void SetActiveLine();

    /// The shot's state as the stage rules, the bot and the tests read it.
    bool IsPositionSet() const { return _finishSetPosition; }
    /// The power bar swings: a press fires the shot.
    bool IsPowerSwinging() const { return _readySetPower; }
    /// A positioning drag is under way.
    bool IsHoldingMainBall() const { return _isHoldMainBall; }
    /// The shot is in its constant-speed phase.
    bool IsConstantSpeed() const { return _isConstant; }
    /// Tests: the bar's value a shot fired now is graded by (the bar starts
    /// at a random value and swings with time).
    void SetLaunchPowerForTest(float power) { _launchPower = power; }

    /// Grades a power value (0..100): sets shootpower, shows the picture,
    /// plays the sound, counts a perfect launch. Outside 0..100: nothing
    /// changes and there is no grade.
    std::optional<PowerBarImage> GradePower(float value);
    /// The aim update and its preview (sweep, polyline, marker).
    void SetDirectionBall();
    void SetPositionBall();

protected:
    void OnUpdate() override;
    void OnFixedStep() override;

private:
    engine::Routine ShootRoutine();
    /// The aim marker over the screen point of a world point.
    void MoveMarker(engine::Vec3 world);
    /// True on the first frame of a touch whose press point is over the main ball.
    bool PressedOnMainBall(const engine::Camera& camera);
    /// Logs a missing scene piece once per piece.
    void WarnMissing(const std::string& what);

    engine::RoutineHandle shootBall;
    float _defaultRotation = 0;
    float _rotasi = 0;
    engine::RaycastHit hit;
    std::set<std::string> _warned;
};

} // namespace tambrell
