// Cost of a frame with N labels on screen (540x960 window, offscreen driver
// when there is no display). "steady" texts stay the same, so every label is
// a cache hit; "changing" gives every label a new text each frame (a screen
// full of running counters), so every label is laid out and uploaded again.
// "rich" puts a coloured run in every text (the RGBA path of the text cache).
// Each frame ends with glFinish, so the GPU's share is counted too.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Label.h"

#include "BenchWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<engine::Label*> AddLabels(engine::Engine& e, int count, bool rich) {
    std::vector<engine::Label*> labels;
    for (int i = 0; i < count; ++i) {
        auto& l = e.CreateObject("Label").AddComponent<engine::Label>();
        float y = static_cast<float>(i % 25) / 25;
        float x = i < 25 ? 0.0f : 0.5f;
        l.anchorMin = {x, y};
        l.anchorMax = {x + 0.5f, y + 0.04f};
        l.lineHeight = 0.025f;
        l.text = rich ? "Stage <color=#ffcc00>" + std::to_string(i + 1) + "</color> · 1 234 €"
                      : "Stage " + std::to_string(i + 1) + " · 1 234 €";
        labels.push_back(&l);
    }
    return labels;
}

void BM_FrameWithLabels(benchmark::State& state) {
    auto e = bench::OpenBenchWindow(state);
    if (!e) return;
    bool rich = state.range(2) != 0;
    auto labels = AddLabels(*e, static_cast<int>(state.range(0)), rich);
    bool changing = state.range(1) != 0;
    long frame = 0;
    e->RunFrame(); // first uploads outside the timing
    for (auto _ : state) {
        if (changing) {
            ++frame;
            for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->text = rich ? "Score <color=#ffcc00>" + std::to_string(frame * 100 + i) + "</color>"
                                        : "Score " + std::to_string(frame * 100 + i);
        }
        e->RunFrame();
        engine::gl::Finish();
    }
    state.counters["textures"] = static_cast<double>(e->GetRenderer()->Text().CachedTextures());
}

} // namespace

BENCHMARK(BM_FrameWithLabels)
    ->ArgNames({"labels", "changing", "rich"})
    ->Args({0, 0, 0})
    ->Args({50, 0, 0})
    ->Args({50, 1, 0})
    ->Args({50, 0, 1})
    ->Args({50, 1, 1})
    ->Unit(benchmark::kMicrosecond);
