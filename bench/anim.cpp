// The animation layer's cost per frame: 1 000 live tweens (infinite yoyo
// loops, so none ends during the run) and 200 animators playing a looping
// clip of three tracks, each on a headless engine.
#include "engine/anim/Animator.h"
#include "engine/anim/Tweens.h"
#include "engine/core/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace engine;

static void BM_FrameWith1000Tweens(benchmark::State& state) {
    Engine engine{EngineConfig{}};
    engine.RegisterScene(0, {"Bench", [](Scene&) {}, {}});
    engine.LoadScene(0);
    for (int i = 0; i < 1000; ++i) {
        auto& o = engine.CreateObject("o" + std::to_string(i));
        TweenHandle h = i % 2 ? Tweens::MoveLocal(o, {1, 2, 3}, 1.0) : Tweens::Scale(o, {2, 2, 2}, 0.7);
        h.Ease(i % 3 ? Ease::OutBack : Ease::InOutSine).Loops(Tween::INFINITE_LOOPS, Tween::LoopMode::Yoyo);
    }
    for (auto _ : state) engine.RunFrame();
    state.counters["tweens"] = static_cast<double>(TweenRunner::Of(engine).Count());
}
BENCHMARK(BM_FrameWith1000Tweens)->Unit(benchmark::kMicrosecond);

static void BM_FrameWith200Animators(benchmark::State& state) {
    Engine engine{EngineConfig{}};
    engine.RegisterScene(0, {"Bench", [](Scene&) {}, {}});
    engine.LoadScene(0);
    auto clip = std::make_shared<AnimationClip>("Wobble", true);
    clip->Add("", AnimationClip::Property::LocalScale, {{0, Vec3(1)}, {0.3f, Vec3(1.2f)}, {0.6f, Vec3(1)}})
        .Add("Child", AnimationClip::Property::LocalEuler, {{0, Vec3(0)}, {0.6f, Vec3(0, 0, 360)}})
        .Add("Child", AnimationClip::Property::LocalPosition, {{0, Vec3(0)}, {0.3f, Vec3(0, 1, 0)}, {0.6f, Vec3(0)}});
    for (int i = 0; i < 200; ++i) {
        auto& o = engine.CreateObject("o" + std::to_string(i));
        o.CreateChild("Child");
        o.AddComponent<Animator>().AddState("Wobble", clip);
    }
    for (auto _ : state) engine.RunFrame();
}
BENCHMARK(BM_FrameWith200Animators)->Unit(benchmark::kMicrosecond);
