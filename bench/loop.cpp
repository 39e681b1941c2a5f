// The frame loop's own cost: a headless frame with 1 000 objects of three
// components each, and one with 10 000 live routines waiting a frame each.
#include "engine/core/Engine.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

struct Spin : Component {
    float Angle = 0;
    void OnUpdate() override { Angle += 0.01f; }
};
struct Drift : Component {
    void OnUpdate() override { GetTransform().LocalPosition.x += 0.001f; }
};
struct Idle : Component {};


Routine Forever(int& ticks) {
    while (true) {
        ++ticks;
        co_await NextFrame{};
    }
}

} // namespace

static void BM_FrameWith1000ObjectsOf3Components(benchmark::State& state) {
    EngineConfig c;
    Engine engine(c);
    engine.RegisterScene(0, {"Bench", [](Scene& s) {
                                 for (int i = 0; i < 1000; ++i) {
                                     auto& o = s.CreateObject(std::string("o") + std::to_string(i));
                                     o.AddComponent<Spin>();
                                     o.AddComponent<Drift>();
                                     o.AddComponent<Idle>();
                                 }
                             }, {}});
    engine.LoadScene(0);
    engine.RunFrame();
    for (auto _ : state) engine.RunFrame();
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_FrameWith1000ObjectsOf3Components)->Unit(benchmark::kMicrosecond);

static void BM_FrameWith10000Routines(benchmark::State& state) {
    EngineConfig c;
    Engine engine(c);
    engine.RegisterScene(0, {"Bench", [](Scene&) {}, {}});
    engine.LoadScene(0);
    int ticks = 0;
    auto& host = engine.CreateObject("host").AddComponent<Idle>();
    for (int i = 0; i < 10000; ++i) host.StartRoutine(Forever(ticks));
    engine.RunFrame();
    for (auto _ : state) engine.RunFrame();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10000Routines)->Unit(benchmark::kMicrosecond);
