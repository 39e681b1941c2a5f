/*
 * Plays the clip of one named state at a time and moves between states on integer and trigger
 * conditions. States have to be added before the transitions that name them. On each advance it
 * takes at most one transition, moves the time on, poses the objects and then runs end callbacks.
 * Entering a state looks up the clip's target objects once, and later frames reach them through
 * those bindings. An AnimatorRunner keeps the list of animators, which this class joins on
 * creation and leaves on destruction.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimatorRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

void Animator::OnCreate() {
    _bornFrame = GetEngine().GetTime().FrameCount();
    AnimatorRunner::Of(GetEngine()).Register(*this);
}

Animator::~Animator() {
    // The runner is reached through a reference that may be empty, so an animator can outlive it.
    if (AnimatorRunner* runner = _runner.Get()) runner->Unregister(*this);
}

void Animator::OnEnable() {
    if (AnimatorRunner* runner = _runner.Get()) runner->SetLive(*this, true);
}

// Disabled while still active and enabled happens when a hook of the same
// object turns it back on meanwhile: it stays on the runner's live list, as
// the runner goes by IsActiveAndEnabled in the end.
void Animator::OnDisable() {
    if (AnimatorRunner* runner = _runner.Get()) runner->SetLive(*this, IsActiveAndEnabled());
}

int Animator::Find(const std::string& name) const {
    for (std::size_t i = 0; i < _states.size(); ++i)
        if (_states[i].Name == name) return static_cast<int>(i);
    return -1;
}

int Animator::Require(const std::string& name, const char* what) const {
    int i = Find(name);
    if (i < 0)
        throw std::invalid_argument(std::string(what) + ": the animator on '" + Owner().Path() + "' has no state '" +
                                    name + "'");
    return i;
}

Animator& Animator::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
    if (!clip) throw std::invalid_argument("the animator on '" + Owner().Path() + "': state '" + name + "' has no clip");
    if (Find(name) >= 0)
        throw std::invalid_argument("the animator on '" + Owner().Path() + "' already has a state '" + name + "'");
    // A negative speed becomes 0, which holds the state at its first pose.
    _states.push_back({std::move(name), std::move(clip), std::max(speed, 0.0f), {}});
    // The first state added is the default until SetDefaultState names another.
    if (_default < 0) _default = 0;
    return *this;
}

Animator& Animator::AddTransition(Transition transition) {
    // An empty From is kept as -1 and means any state.
    int from = transition.From.empty() ? -1 : Require(transition.From, "transition");
    int to = Require(transition.To, "transition");
    bool triggered = std::any_of(transition.Conditions.begin(), transition.Conditions.end(),
                                 [](const Condition& c) { return c.Type == Condition::Kind::Trigger; });
    // This list runs parallel to _transitions, index for index. Both names are resolved before
    // either push, so an unknown state throws with the two lists still equal in length.
    _transitionStates.push_back({from, to, transition.AfterEnd, triggered});
    _transitions.push_back(std::move(transition));
    return *this;
}

Animator& Animator::SetDefaultState(const std::string& name) {
    _default = Require(name, "default state");
    return *this;
}

Animator& Animator::OnClipEnd(const std::string& state, std::function<void()> callback) {
    _states[static_cast<std::size_t>(Require(state, "clip end callback"))].OnEnd = std::move(callback);
    return *this;
}

// A parameter that was not set reads as 0, so a condition "equals 0" holds from the start.
int Animator::GetInteger(const std::string& name) const {
    auto it = _integers.find(name);
    return it == _integers.end() ? 0 : it->second;
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return _current < 0 ? none : _states[static_cast<std::size_t>(_current)].Name;
}

void Animator::Play(const std::string& state) { Enter(Require(state, "play")); }

void Animator::Enter(int state) {
    _current = state;
    _time = 0;
    _ends = 0;
    // Counts entries, not states, so that RunEnd also notices a callback that enters the same
    // state again.
    ++_entries;
    Bind();
    ApplyPose(0);
}

bool Animator::Holds(const Transition& t) const {
    if (t.AfterEnd && _ends == 0) return false;
    for (auto& c : t.Conditions) {
        if (c.Type == Condition::Kind::Trigger) {
            if (!IsTriggerSet(c.Parameter)) return false;
            continue;
        }
        int v = GetInteger(c.Parameter);
        bool ok = false;
        switch (c.Test) {
        case Compare::Equals: ok = v == c.Value; break;
        case Compare::NotEquals: ok = v != c.Value; break;
        case Compare::Greater: ok = v > c.Value; break;
        case Compare::Less: ok = v < c.Value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::TakeTransitions() {
    for (std::size_t i = 0; i < _transitions.size(); ++i) {
        const TransitionKey& key = _transitionStates[i];
        int from = key.From, to = key.To;
        // A transition from any state is skipped when its target is already playing, or it would
        // restart that state each frame. One whose From names its own target is let through and
        // does restart it.
        if (from < 0 ? to == _current : from != _current) continue;
        // Quick refusals that save walking the conditions; Holds would refuse these cases as well.
        if ((key.AfterEnd && _ends == 0) || (key.Triggered && _triggers.empty())) continue;
        const Transition& t = _transitions[i];
        if (!Holds(t)) continue;
        // Triggers are used up when their transition is taken. If another condition fails, they
        // stay set for a later frame.
        for (auto& c : t.Conditions)
            if (c.Type == Condition::Kind::Trigger) _triggers.erase(c.Parameter);
        Enter(to);
        // The earliest added transition that holds wins, and the rest wait for the next advance.
        return;
    }
}

void Animator::Bind() {
    _bindings.clear();
    // Held values belong to the old bindings. Without this reset, a new clip that ends at the same
    // time could skip sampling and apply unfilled values.
    _held = false;
    const AnimationClip& clip = *_states[static_cast<std::size_t>(_current)].Clip;
    for (auto& track : clip.Tracks()) {
        Binding b;
        SceneObject* o = track.Path.empty() ? &Owner() : Owner().Find(track.Path);
        if (!o) {
            Log::Warning("the animator on '{}': clip '{}' animates '{}', which is not there", Owner().Path(),
                         clip.Name(), track.Path);
        } else {
            b.Object = o;
            if (track.Prop == AnimationClip::Property::Alpha) {
                b.Img = o->GetComponent<Image>();
                if (!b.Img) b.Text = o->GetComponent<Label>();
                if (!b.Img && !b.Text)
                    Log::Warning("the animator on '{}': clip '{}' fades '{}', which has no image or label",
                                 Owner().Path(), clip.Name(), o->Path());
            }
        }
        // A track without a target still gets a binding, because ApplyPose pairs tracks and
        // bindings by index. Apply passes over the empty one.
        _bindings.push_back(std::move(b));
    }
}

void Animator::ApplyPose(double time) {
    const AnimationClip& clip = *_states[static_cast<std::size_t>(_current)].Clip;
    double length = clip.Length();
    // With a length of 2, time 5 gives 1 in a looping clip and 2 in one that does not loop. A
    // length of 0 avoids fmod and stays at 0.
    double at = length <= 0 ? 0 : clip.Loop() ? std::fmod(time, length) : std::min(time, length);
    // A clip that does not loop holds its last pose from its end on: worked
    // out once, then applied again each frame as it was (over anything that
    // moved the objects meanwhile), without sampling the keys.
    bool holding = !clip.Loop() && at == length;
    if (holding && _held && _heldAt == at) {
        for (std::size_t i = 0; i < _bindings.size(); ++i) Apply(_bindings[i], _bindings[i].Held);
        return;
    }
    const auto& tracks = clip.Tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        Binding& b = _bindings[i];
        b.Held = Pose(tracks[i].Prop, AnimationClip::Sample(tracks[i], static_cast<float>(at)));
        Apply(b, b.Held);
    }
    _held = holding;
    _heldAt = at;
}

Animator::Value Animator::Pose(AnimationClip::Property prop, Vec4 v) {
    Value out;
    out.Prop = prop;
    switch (prop) {
    case AnimationClip::Property::LocalPosition:
    case AnimationClip::Property::LocalScale: out.Vector = Vec3(v); break;
    case AnimationClip::Property::LocalEuler: out.Rotation = Quat(glm::radians(Vec3(v))); break;
    case AnimationClip::Property::LocalRotation: out.Rotation = glm::normalize(Quat(v.w, v.x, v.y, v.z)); break;
    case AnimationClip::Property::Alpha:
    case AnimationClip::Property::Active: out.Scalar = v.x; break;
    }
    return out;
}

void Animator::Apply(const Binding& b, const Value& v) {
    SceneObject* o = b.Object.Get();
    if (!o) return;
    Transform& tr = o->GetTransform();
    switch (v.Prop) {
    case AnimationClip::Property::LocalPosition: tr.LocalPosition = v.Vector; break;
    case AnimationClip::Property::LocalScale: tr.LocalScale = v.Vector; break;
    case AnimationClip::Property::LocalEuler:
    case AnimationClip::Property::LocalRotation: tr.LocalRotation = v.Rotation; break;
    case AnimationClip::Property::Alpha:
        if (Image* img = b.Img.Get()) img->SetAlpha(v.Scalar);
        else if (Label* l = b.Text.Get()) l->color.a = Clamp01(v.Scalar);
        break;
    case AnimationClip::Property::Active: {
        bool active = v.Scalar >= 0.5f;
        // Poses are applied every frame, so SetActive is called just when the flag differs.
        if (o->ActiveSelf() != active) o->SetActive(active);
        break;
    }
    }
}

// Returns false when the callback entered a state, which tells Advance to stop counting ends for
// the old one. An exception derived from std::exception is logged and does not stop the animator.
bool Animator::RunEnd() {
    auto& callback = _states[static_cast<std::size_t>(_current)].OnEnd;
    if (!callback) return true;
    std::uint64_t entries = _entries;
    // A copy: the callback may replace itself or add states.
    auto run = callback;
    try {
        run();
    } catch (const std::exception& e) {
        Log::Error("the end callback of state '{}' on '{}' failed: {}", CurrentState(), Owner().Path(), e.what());
    }
    return _entries == entries;
}

void Animator::Advance(double gameDelta, double realDelta, std::uint64_t frame) {
    if (_states.empty() || _default < 0) return;
    if (_current < 0) Enter(_default);
    // Transitions come before the time step, so an end reached in this advance can satisfy
    // AfterEnd in the next one at the earliest.
    TakeTransitions();

    const State& state = _states[static_cast<std::size_t>(_current)];
    // In the frame of its creation the animator does not move on, so its opening pose is the one
    // at time 0.
    double dt = frame == _bornFrame ? 0.0 : (Mode == UpdateMode::Real ? realDelta : gameDelta);
    dt *= std::max(Speed, 0.0f) * state.Speed;
    double before = _time;
    _time += dt;
    ApplyPose(_time);

    // Read before any end callback runs: a callback may add states, which can move the vector that
    // state refers into.
    double length = state.Clip->Length();
    if (state.Clip->Loop() && length > 0) {
        // Counts the loop ends crossed in this step. With a length of 2, going from 1.5 to 6.1
        // gives 3 - 0 = 3 ends, each with its own callback.
        auto passed = static_cast<long long>(std::floor(_time / length) - std::floor(before / length));
        for (long long i = 0; i < passed; ++i) {
            ++_ends;
            if (!RunEnd()) return;
        }
    } else if (_ends == 0 && _time >= length) {
        // Set before the callback and checked above, so the end is reported once per entry. A
        // looping clip of length 0 comes here too.
        _ends = 1;
        RunEnd();
    }
}

} // namespace engine
