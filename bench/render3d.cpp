// Cost of one frame of the table: 60 lit spheres, 6 cylinders and 200
// particles under an orthographic camera (540x960 window, offscreen driver
// when there is no display). Each frame ends with glFinish, so the GPU's
// share is counted too. Skips itself when no GL context can be made.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

#include "BenchWindow.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

void BM_TableFrame(benchmark::State& state) {
    auto window = bench::OpenBenchWindow(state);
    if (!window) return;
    engine::Engine& e = *window;

    auto& cam = e.CreateObject("Camera");
    cam.GetTransform().LocalPosition = {0, 20, 0};
    cam.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), engine::Vec3(1, 0, 0));
    cam.AddComponent<engine::Camera>().OrthographicSize = 9.6f;
    auto& sun = e.CreateObject("Light");
    sun.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-60.0f), engine::Vec3(1, 0.3f, 0));
    sun.AddComponent<engine::Light>();

    auto sphere = engine::Mesh::Sphere();
    auto cylinder = engine::Mesh::Cylinder();
    const engine::Color tiers[] = {engine::Color::Hex(0xB0B8C0), engine::Color::Hex(0xCD7F32),
                                   engine::Color::Hex(0xC0C0C8), engine::Color::Hex(0xFFD040),
                                   engine::Color::Hex(0x9FE8FF)};
    std::vector<std::shared_ptr<engine::Material>> materials;
    for (auto c : tiers) materials.push_back(std::make_shared<engine::Material>("Tier", c));
    for (int i = 0; i < 60; ++i) {
        auto& b = e.CreateObject("Ball");
        b.GetTransform().LocalPosition = {static_cast<float>(i % 6) * 1.5f - 4, 0, static_cast<float>(i / 6) * 1.5f - 7};
        b.AddComponent<engine::MeshRenderer>(sphere, materials[i % 5]);
    }
    auto pad = std::make_shared<engine::Material>("Pad", engine::Color::Hex(0x303040));
    pad->EmissionColor = engine::Color::Hex(0x40FFB0);
    pad->EmissionStrength = 0.6f;
    for (int i = 0; i < 6; ++i) {
        auto& c = e.CreateObject("Launcher");
        c.GetTransform().LocalPosition = {static_cast<float>(i) * 1.6f - 4, -0.4f, 8};
        c.GetTransform().LocalScale = {1.2f, 0.2f, 1.2f};
        c.AddComponent<engine::MeshRenderer>(cylinder, pad);
    }
    e.BeginBuild();
    auto& p = e.CreateObject("Sparks").AddComponent<engine::ParticleSystem>();
    p.EmissionRate = 0;
    p.Bursts = {{0, 200}};
    p.MaxParticles = 200;
    p.StartLifetime = 1e6f;
    p.SpreadAngle = 180;
    p.StartSpeedMin = 0.5f;
    p.StartSpeedMax = 2;
    e.EndBuild();
    e.RunFrame();

    for (auto _ : state) {
        e.RunFrame();
        engine::gl::Finish();
    }
    state.counters["particles"] = p.ParticleCount();
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);

} // namespace
