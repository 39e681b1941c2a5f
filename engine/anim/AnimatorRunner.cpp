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

void AnimatorRunner::Register(Animator& animator) { _animators.emplace_back(&animator); }

void AnimatorRunner::Advance() {
    if (!_engine) return;
    const Time& time = _engine->GetTime();
    // Animators made by an end callback join from the next pass.
    std::size_t n = _animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = _animators[i].Get();
        if (!a || !a->IsActiveAndEnabled()) continue;
        a->Advance(time.DeltaTime(), time.UnscaledDeltaTime(), time.FrameCount());
    }
    std::erase_if(_animators, [](auto& r) { return !r; });
}

} // namespace engine
