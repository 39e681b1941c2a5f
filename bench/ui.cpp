// Cost of the UI layer for a screen of 200 widgets (100 buttons with labels
// in a scrolling list, under a 1080x1920 canvas on a 540x960 screen):
// "layout" resolves every rectangle as the renderer's walk does, "hit test"
// finds the topmost target under a point (also with a table's 360 objects
// beside the screen), "frame" runs a headless frame with
// a pointer dragging the list (event system, scroll view, selectables), and
// "draw" (windowed, offscreen driver, ending with glFinish) draws the screen.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiBuilder.h"
#include "engine/ui/UiLayout.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int BUTTONS = 100; // each an image and a label: 200 widgets

void BuildScreen(engine::Engine& e) {
    e.RegisterScene(0, {"Bench", [](engine::Scene&) {}, {}});
    e.LoadScene(0);
    auto& root = e.CreateObject("Canvas");
    root.AddComponent<engine::Canvas>();
    auto list = engine::ui::Build(root).Panel("List").Anchors({0.05f, 0.05f}, {0.95f, 0.95f}).Color({0.1f, 0.1f, 0.2f});
    auto& view = list.Object().AddComponent<engine::ScrollView>();
    auto content = list.Node("Content");
    content.Rect().AnchorMin = {0, 1};
    content.Rect().AnchorMax = {1, 1};
    content.Rect().Pivot = {0.5f, 1};
    content.Rect().SizeDelta = {0, BUTTONS * 90.0f};
    view.Content = engine::Ref<engine::RectTransform>(&content.Rect());
    for (int i = 0; i < BUTTONS; ++i) {
        content.Button("Item" + std::to_string(i), "Item " + std::to_string(i))
            .Fixed({0.5f, 1}, {900, 80}, {0, -45.0f - 90.0f * i})
            .Color({0.3f, 0.5f, 0.9f});
    }
}

void Walk(const engine::SceneObject& o, const engine::UiFrame& parent, float w, float h, float& sink) {
    auto f = engine::UiLayout::Resolve(o, parent, w, h);
    sink += f.Area.x;
    auto children = engine::UiLayout::ForChildren(o, f);
    for (std::size_t i = 0; i < o.ChildCount(); ++i) Walk(*o.Child(i), children, w, h, sink);
}

std::unique_ptr<engine::Engine> Headless() {
    engine::Log::SetLevel(engine::LogLevel::Warning);
    auto e = std::make_unique<engine::Engine>(engine::EngineConfig{});
    BuildScreen(*e);
    e->RunFrame();
    return e;
}

void BM_UiLayout200(benchmark::State& state) {
    auto e = Headless();
    auto* scene = e->ActiveScene();
    for (auto _ : state) {
        float sink = 0;
        auto screen = engine::UiLayout::Screen(540, 960);
        for (std::size_t i = 0; i < scene->RootCount(); ++i) Walk(*scene->Root(i), screen, 540, 960, sink);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_UiLayout200)->Unit(benchmark::kMicrosecond);

void BM_UiHitTest200(benchmark::State& state) {
    auto e = Headless();
    auto& events = engine::EventSystem::For(*e);
    for (auto _ : state) benchmark::DoNotOptimize(events.HitTest({270, 700}));
}
BENCHMARK(BM_UiHitTest200)->Unit(benchmark::kMicrosecond);

/// The same, with a table beside the screen as the game has: 120 scene
/// objects of two children each that no pointer can take.
void BM_UiHitTest200BesideTable(benchmark::State& state) {
    auto e = Headless();
    for (int i = 0; i < 120; ++i) {
        auto& ball = e->CreateObject("Ball" + std::to_string(i));
        ball.CreateChild("Body");
        ball.CreateChild("Shade");
    }
    auto& events = engine::EventSystem::For(*e);
    for (auto _ : state) benchmark::DoNotOptimize(events.HitTest({270, 700}));
}
BENCHMARK(BM_UiHitTest200BesideTable)->Unit(benchmark::kMicrosecond);

void BM_UiHeadlessFrameWhileDragging200(benchmark::State& state) {
    auto e = Headless();
    auto& input = e->GetInput();
    input.PointerDown({270, 300});
    e->RunFrame();
    float y = 300;
    for (auto _ : state) {
        y = y > 800 ? 300 : y + 7;
        input.PointerMove({270, y});
        e->RunFrame();
    }
}
BENCHMARK(BM_UiHeadlessFrameWhileDragging200)->Unit(benchmark::kMicrosecond);

void BM_UiDraw200(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetLevel(engine::LogLevel::Warning);
    engine::EngineConfig config;
    config.Headless = false;
    auto e = std::make_unique<engine::Engine>(config);
    try {
        e->OpenWindow();
    } catch (const std::exception& ex) {
        state.SkipWithError(ex.what());
        return;
    }
    e->SetVSyncCount(0);
    e->SetTargetFrameRate(0);
    BuildScreen(*e);
    e->AddRenderHook([] { engine::gl::Finish(); });
    e->RunFrame();
    for (auto _ : state) e->RunFrame();
}
BENCHMARK(BM_UiDraw200)->Unit(benchmark::kMillisecond);

} // namespace
