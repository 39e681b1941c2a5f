#include "engine/anim/AnimatorRunner.h"

#include "engine/anim/Animator.h"
#include "engine/anim/TweenRunner.h"
#include "engine/core/Engine.h"

#include <map>

namespace engine {
namespace {

// See TweenRunner: main thread only; a dead engine's entry reads empty.
std::map<const Engine*, Ref<AnimatorRunner>>& Runners() {
    static std::map<const Engine*, Ref<AnimatorRunner>> runners;
    return runners;
}

} // namespace

AnimatorRunner& AnimatorRunner::Of(Engine& engine) {
    auto& slot = Runners()[&engine];
    if (AnimatorRunner* r = slot.Get()) return *r;
    auto& runner = engine.PersistentScene().CreateObject("AnimatorRunner").AddComponent<AnimatorRunner>();
    runner._engine = &engine;
    runner._hook = engine.AddLateHook([r = &runner] { r->Advance(); });
    slot = &runner;
    // Late hooks run in the order they were added, and the frame advances
    // the animators before the tweens: both runners are made here, in that
    // order, whichever of the two is used first.
    TweenRunner::Of(engine);
    return runner;
}

AnimatorRunner::~AnimatorRunner() {
    if (_engine && _hook) _engine->RemoveHook(_hook);
    auto& runners = Runners();
    if (auto it = runners.find(_engine); it != runners.end() && (!it->second || it->second.Get() == this))
        runners.erase(it);
}

void AnimatorRunner::Register(Animator& animator) {
    animator._runner = this;
    animator._runnerSlot = _animators.size();
    _animators.push_back({&animator, animator.IsActiveAndEnabled()});
}

void AnimatorRunner::Unregister(Animator& animator) {
    std::size_t slot = animator._runnerSlot;
    if (slot >= _animators.size() || _animators[slot].Who != &animator) return;
    _animators[slot] = {};
    animator._runnerSlot = Animator::UNREGISTERED;
    ++_gaps;
}

void AnimatorRunner::SetLive(Animator& animator, bool live) {
    std::size_t slot = animator._runnerSlot;
    if (slot < _animators.size() && _animators[slot].Who == &animator) _animators[slot].Live = live;
}

void AnimatorRunner::Advance() {
    if (!_engine) return;
    const Time& time = _engine->GetTime();
    // Animators made by an end callback join from the next pass.
    std::size_t n = _animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& e = _animators[i];
        if (!e.Live) continue;
        Animator* a = e.Who;
        if (!a || !a->IsActiveAndEnabled()) continue;
        a->Advance(time.DeltaTime(), time.UnscaledDeltaTime(), time.FrameCount());
    }
    // Squeezed once gaps are many (animators come and go with effects),
    // keeping the order in which they were made.
    if (_gaps == 0 || _gaps * 4 < _animators.size()) return;
    std::size_t kept = 0;
    for (auto& e : _animators) {
        if (!e.Who) continue;
        e.Who->_runnerSlot = kept;
        _animators[kept++] = e;
    }
    _animators.resize(kept);
    _gaps = 0;
}

} // namespace engine
