#pragma once
// A real window with a GL context on an empty scene, for the benchmarks of
// drawn frames: vsync and the frame-rate cap are off, so a frame costs what
// it draws and never sleeps out the rest of a 60 Hz frame. The offscreen
// video driver is used when there is no display. Null (the benchmark
// skipped, with the reason) when no GL context can be made.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace bench {

inline std::unique_ptr<engine::Engine> OpenBenchWindow(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetLevel(engine::LogLevel::Warning);
    engine::EngineConfig config;
    config.Headless = false;
    auto e = std::make_unique<engine::Engine>(config);
    try {
        e->OpenWindow();
    } catch (const std::exception& ex) {
        state.SkipWithError((std::string("no GL context: ") + ex.what()).c_str());
        return nullptr;
    }
    e->SetVSyncCount(0);
    e->SetTargetFrameRate(0);
    e->RegisterScene(0, {"Bench", [](engine::Scene&) {}, {}});
    e->LoadScene(0);
    return e;
}

} // namespace bench
