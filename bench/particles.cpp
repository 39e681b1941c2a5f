// Cost of a frame of 1 000 live particles (a one-second life at 1 000 per
// second, so the pool stays full while particles die and are born).
//
//   BM_ParticleSimulate   the update alone (headless).
//   BM_ParticleFrameCpu   the update plus building the frame's vertex list:
//                         one camera-facing quad per particle in the 3-D
//                         renderer's sprite layout (position, uv, colour). The
//                         renderer's own loop is private to it; this one
//                         makes the same calls and writes the same floats.
//   BM_ParticleFrameGl    a whole windowed frame with the particles drawn, under
//                         the offscreen driver when there is no display, ended
//                         with glFinish. Its CPU column is the main thread only
//                         (the software GL driver draws on threads of its own);
//                         the Time column is the wall clock. Argument: the
//                         number of particles (0 gives the empty frame).
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/ParticleSystem.h"

#include "BenchWindow.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PARTICLES = 1000;
constexpr float FRAME = 1.0f / 60.0f;

engine::ParticleSystem& AddSparks(engine::Engine& e, int count = PARTICLES) {
    e.BeginBuild();
    auto& p = e.CreateObject("Sparks").AddComponent<engine::ParticleSystem>();
    p.MaxParticles = count;
    p.EmissionRate = static_cast<float>(count);
    p.StartLifetime = 1;
    p.SpreadAngle = 180;
    p.StartSpeedMin = 0.5f;
    p.StartSpeedMax = 3;
    p.StartSizeMin = 0.1f;
    p.StartSizeMax = 0.3f;
    p.SizeOverLife = {1, 0.2f};
    p.Gravity = {0, -2, 0};
    e.EndBuild();
    return p;
}

void Warm(engine::ParticleSystem& p) {
    for (int i = 0; i < 120; ++i) p.Simulate(FRAME);
}

/// The quads of every particle, facing a camera that looks straight down.
void BuildQuads(const engine::ParticleSystem& ps, std::vector<float>& out) {
    const engine::Vec3 right{1, 0, 0}, up{0, 0, -1};
    out.clear();
    auto vertex = [&out](engine::Vec3 p, float u, float v, const engine::Color& c) {
        out.insert(out.end(), {p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
    };
    for (const auto& particle : ps.Particles()) {
        engine::Vec3 c = ps.WorldPosition(particle);
        float half = ps.CurrentSize(particle) * 0.5f;
        engine::Vec3 r = right * half, u = up * half;
        engine::Color col = ps.CurrentColor(particle);
        vertex(c - r - u, 0, 0, col);
        vertex(c + r - u, 1, 0, col);
        vertex(c + r + u, 1, 1, col);
        vertex(c - r - u, 0, 0, col);
        vertex(c + r + u, 1, 1, col);
        vertex(c - r + u, 0, 1, col);
    }
}

struct Headless {
    engine::Engine E{engine::EngineConfig{}};
    engine::ParticleSystem* Sparks = nullptr;
    Headless() {
        engine::Log::SetLevel(engine::LogLevel::Warning);
        E.RegisterScene(0, {"Bench", [](engine::Scene&) {}, {}});
        E.LoadScene(0);
        Sparks = &AddSparks(E);
        Warm(*Sparks);
    }
};

void BM_ParticleSimulate(benchmark::State& state) {
    Headless h;
    for (auto _ : state) h.Sparks->Simulate(FRAME);
    state.counters["particles"] = h.Sparks->ParticleCount();
}
BENCHMARK(BM_ParticleSimulate)->Unit(benchmark::kMillisecond);

void BM_ParticleFrameCpu(benchmark::State& state) {
    Headless h;
    std::vector<float> vertices;
    for (auto _ : state) {
        h.Sparks->Simulate(FRAME);
        BuildQuads(*h.Sparks, vertices);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["particles"] = h.Sparks->ParticleCount();
}
BENCHMARK(BM_ParticleFrameCpu)->Unit(benchmark::kMillisecond);

void BM_ParticleFrameGl(benchmark::State& state) {
    auto window = bench::OpenBenchWindow(state);
    if (!window) return;
    engine::Engine& e = *window;
    auto& cam = e.CreateObject("Camera");
    cam.GetTransform().LocalPosition = {0, 20, 0};
    cam.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), engine::Vec3(1, 0, 0));
    cam.AddComponent<engine::Camera>().OrthographicSize = 4;
    auto& sparks = AddSparks(e, static_cast<int>(state.range(0)));
    Warm(sparks);
    e.RunFrame();

    for (auto _ : state) {
        e.RunFrame();
        engine::gl::Finish();
    }
    state.counters["particles"] = sparks.ParticleCount();
}
// With no particles: the frame's fixed cost, to tell the particles' share.
BENCHMARK(BM_ParticleFrameGl)->Arg(0)->Arg(PARTICLES)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
