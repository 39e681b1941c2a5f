#pragma once
// An animation controller: named states, each playing a clip, and transitions
// between them on named triggers and integer parameters. Animators advance in
// step 6 of the frame (the late hook, with the tweens), before late updates.
//
// Per frame, for an active and enabled animator:
//   1. the first transition (in the order added) whose conditions hold is
//      taken: its triggers are consumed and the new state starts at time 0;
//      one transition per frame at most
//   2. the state's time moves on by the frame time of the update mode, and
//      the clip is applied at that time
//   3. reaching the clip's end runs the state's end callback: once for a clip
//      that does not loop (it then holds its last pose), once per loop for a
//      looping one
// An animator made during a frame takes its first pose in that frame and
// counts time from the next one. Switching states is immediate (no blending).

#include "engine/anim/AnimationClip.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class Image;
class Label;

class AnimatorRunner;

class Animator : public Component {
public:
    ~Animator() override;

    /// Game time stops at time scale 0; real time keeps going (popups must
    /// open and close while the game is paused).
    enum class UpdateMode { Game, Real };
    enum class Compare { Equals, NotEquals, Greater, Less };

    struct Condition {
        enum class Kind { Trigger, Integer };
        Kind Type = Kind::Trigger;
        std::string Parameter;
        Compare Test = Compare::Equals;
        int Value = 0;

        static Condition Trigger(std::string name) { return {Kind::Trigger, std::move(name), Compare::Equals, 0}; }
        static Condition Integer(std::string name, Compare test, int value) {
            return {Kind::Integer, std::move(name), test, value};
        }
    };

    struct Transition {
        /// The state it leaves; empty: from any state (but never into the
        /// state that is already playing).
        std::string From;
        std::string To;
        /// All must hold; none: the transition waits only for AfterEnd.
        std::vector<Condition> Conditions;
        /// Taken only once the current clip has reached its end.
        bool AfterEnd = false;
    };

    UpdateMode Mode = UpdateMode::Game;
    /// Multiplies the frame time of every state.
    float Speed = 1;

    /// Adds a state; the first one added is the default state. Throws
    /// std::invalid_argument for an empty clip or a name already used.
    Animator& AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1);
    /// Throws std::invalid_argument when a state it names does not exist.
    Animator& AddTransition(Transition transition);
    Animator& SetDefaultState(const std::string& name);
    /// Runs when the state's clip reaches its end (see above). Replaces an
    /// earlier callback of that state.
    Animator& OnClipEnd(const std::string& state, std::function<void()> callback);

    void SetTrigger(const std::string& name) { _triggers.insert(name); }
    void ResetTrigger(const std::string& name) { _triggers.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return _triggers.count(name) != 0; }
    void SetInteger(const std::string& name, int value) { _integers[name] = value; }
    /// 0 for a parameter never set.
    int GetInteger(const std::string& name) const;

    /// Jumps to `state` at time 0 now (its pose is applied at once). Throws
    /// std::invalid_argument for a state that does not exist.
    void Play(const std::string& state);

    bool HasState(const std::string& name) const { return Find(name) >= 0; }
    /// Empty before the first frame of an animator without a Play.
    const std::string& CurrentState() const;
    /// Seconds since the current state started (loops included).
    double StateTime() const { return _time; }
    /// Times the current state's clip has reached its end since it started.
    int EndCount() const { return _ends; }

    /// One frame; the animator runner calls it.
    void Advance(double gameDelta, double realDelta, std::uint64_t frame);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimatorRunner;
    static constexpr std::size_t UNREGISTERED = static_cast<std::size_t>(-1);

    /// What a track sets, as it is set.
    struct Value {
        AnimationClip::Property Prop = AnimationClip::Property::LocalPosition;
        Vec3 Vector{0};
        Quat Rotation{1, 0, 0, 0};
        float Scalar = 0;
    };
    struct Binding {
        Ref<SceneObject> Object;
        Ref<Image> Img;
        Ref<Label> Text;
        /// The value last worked out for the track (see _held).
        Value Held;
    };
    struct State {
        std::string Name;
        std::shared_ptr<const AnimationClip> Clip;
        float Speed = 1;
        std::function<void()> OnEnd;
    };

    int Find(const std::string& name) const;
    int Require(const std::string& name, const char* what) const;
    void Enter(int state);
    bool Holds(const Transition& t) const;
    void TakeTransitions();
    void Bind();
    void ApplyPose(double time);
    static Value Pose(AnimationClip::Property prop, Vec4 sample);
    static void Apply(const Binding& b, const Value& v);
    bool RunEnd();

    std::vector<State> _states;
    std::vector<Transition> _transitions;
    /// Each transition's states by index (From -1: any), so that a frame's
    /// look at the transitions compares no names, and what rules it out
    /// without a look at its conditions (most wait for a trigger that is
    /// not set).
    struct TransitionKey {
        int From = -1;
        int To = -1;
        bool AfterEnd = false;
        bool Triggered = false;
    };
    std::vector<TransitionKey> _transitionStates;
    std::set<std::string> _triggers;
    std::map<std::string, int> _integers;
    int _default = -1;
    int _current = -1;
    double _time = 0;
    int _ends = 0;
    std::vector<Binding> _bindings;
    /// The bindings' values are the current state's last pose (its clip
    /// does not loop and has reached its end).
    bool _held = false;
    double _heldAt = 0;
    std::uint64_t _bornFrame = 0;
    // Bumped on every state change, so an end callback that switches states
    // stops the rest of the frame's work for the old state.
    std::uint64_t _entries = 0;
    /// The runner that advances it, and its place there.
    Ref<AnimatorRunner> _runner;
    std::size_t _runnerSlot = UNREGISTERED;
};

} // namespace engine
