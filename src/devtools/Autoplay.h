#pragma once
// A bot that plays the table through the same input a player uses: it drags
// the main ball along its start line (first turn of a stage), presses the
// position and direction buttons where they are on the screen, drags on the
// aiming area to turn the aim toward a ball it picked, and presses launch as
// the power bar passes the value it aims for. Skill 1 aims true and stops
// the bar in the perfect band; lower skill widens both errors.
//
// It waits while a popup is open or closing, and lifts a finger it had down
// when one opens; a press is only made when the press point's topmost
// interface element is the button meant (never through a popup's shade).
// It answers the popups a run meets: the first-run data-consent question
// with "No", the end of a stage (it takes the offer, watches the simulated
// advertisement to its end, then Next after a win and Retry after a loss),
// the bonus game (every box it may open) and notices; it waits out any
// other popup. It swipes through a first start's tutorial cards and closes
// them; on the main menu it presses Play.
//
// Random draws come from the engine's seeded generator, so a run with a
// seed plays the same shots.

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"

#include <string>
#include <vector>

namespace tambrell {

class BallPower;
class BouncyBallsSettings;
class GameScreen;

class Autoplay : public engine::Component {
public:
    /// 0 (wild) .. 1 (true aim, perfect power).
    float Skill = 0.7f;

    /// Adds the bot to the active scene when it holds the table's shot
    /// controls and has no bot yet; returns the bot, or null.
    static Autoplay* Attach(engine::Engine& engine, float skill);

    // --- decisions (pure, for tests) --------------------------------------------
    /// Half-width (degrees) of the aim error at this skill.
    static float AimSpread(float skill);
    /// Half-width (power units) of the error around the perfect centre.
    static float PowerSpread(float skill);
    /// The power value the bot aims to stop the bar at: 50 plus an error
    /// drawn within PowerSpread, kept inside 0..100.
    static float ChoosePowerTarget(float skill, engine::Random& random);
    /// The aim error drawn within AimSpread (degrees).
    static float ChooseAimError(float skill, engine::Random& random);
    /// Whether to press now, given the bar's value now and at the last
    /// frame, so that the press (taking `leadSeconds` to land) meets the bar
    /// at `target`. Presses on the frame the predicted value crosses it.
    static bool PressNow(float previous, float now, float target, float dt, float leadSeconds);
    /// Bearing (degrees, 0 = +z, positive toward +x) from one point to another.
    static float Bearing(engine::Vec3 from, engine::Vec3 to);
    /// The ball worth aiming at: the highest tier, the nearest among equals;
    /// null when there is none.
    static BouncyBallsSettings* PickTarget(const std::vector<BouncyBallsSettings*>& balls, engine::Vec3 from);

    /// Shots made (launch presses).
    int Shots() const { return _shots; }
    /// Frames the bot held still because a popup was open.
    long long PopupWaitFrames() const { return _popupWaitFrames; }

protected:
    void OnUpdate() override;

private:
    enum class Step { Down, Move, Up, Wait };
    struct Gesture {
        Step Kind;
        engine::Vec2 Point;
    };
    enum class Phase { Idle, Placed, Aimed, Timing };

    bool PopupBusy() const;
    /// Answers the popup on top, if it is one the bot knows.
    void AnswerPopup();
    /// Presses `target` once it has been looked at for `pause` real seconds.
    void Answer(engine::SceneObject& target, const std::string& what, double pause);
    /// Runs the next queued pointer step; false when none is queued.
    bool RunGesture();
    void Abort();
    /// Queues a press and release on the object's rectangle; false when the
    /// topmost element there is not it (or one of its parts).
    bool QueueClick(engine::SceneObject& target);
    /// The tutorial cards: a swipe to the next card, or a click on close on
    /// the last one.
    void PassTutorial(engine::SceneObject& panel);
    static constexpr int SWIPE_FRAMES = 4;
    void Place(BallPower& power);
    void Aim(BallPower& power);
    void Time(BallPower& power);
    engine::Vec2 ScreenOf(engine::Vec3 world) const;
    float AimYaw(BallPower& power) const;

    engine::Ref<GameScreen> _screen;
    engine::Ref<BallPower> _power;
    std::vector<Gesture> _queue;
    std::size_t _next = 0;
    bool _pointerDown = false;
    engine::Vec2 _lastPoint{0, 0};
    Phase _phase = Phase::Idle;
    int _aimTries = 0;
    float _aimTarget = 0;
    float _aimError = 0;
    std::string _targetName;
    float _powerTarget = 50;
    float _lastPower = -1;
    /// When the bot began to look at the popup it is about to answer.
    double _consentSeen = -1;
    const engine::SceneObject* _answerTarget = nullptr;
    /// Pressing the consent question's answer (the one popup press).
    bool _answering = false;
    int _shots = 0;
    long long _popupWaitFrames = 0;
};

} // namespace tambrell
