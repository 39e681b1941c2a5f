// Cost of drawing the item pictures: all 25 items and the five tier
// backgrounds rendered from the table's materials into 144 x 144 textures
// (the work the gacha and inventory panels ask for the first time they show
// a picture). "first_ms" is the very first call, which also uploads the
// looks to GL (the table has painted them at boot already, and so does the
// benchmark before timing); the timed loop is a later call, with everything
// uploaded. Skips itself without GL.
#include "content/MetaPanels.h"
#include "content/Table.h"
#include "engine/core/Engine.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"

#include "BenchWindow.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <chrono>

namespace {

void BM_DrawItemPictures(benchmark::State& state) {
    auto window = bench::OpenBenchWindow(state);
    if (!window) return;
    engine::Engine& e = *window;
    auto& sun = e.CreateObject("Light");
    sun.GetTransform().LocalRotation = glm::quatLookAt(glm::normalize(engine::Vec3(0.2f, -1, -0.3f)), engine::Vec3(0, 0, 1));
    sun.AddComponent<engine::Light>();
    // The table paints these looks at boot (its balls, launchers and fields
    // hold them); what the pictures add is drawing them.
    using namespace tambrell::content::table;
    for (int i = 0; i < 10; ++i) MainBallMaterial(i);
    for (auto id : tambrell::Enum::Values<tambrell::ItemId>()) {
        FieldMaterial(id);
        if (id >= tambrell::ItemId::SpinnerLauncher1) LauncherMaterial(id, false);
    }
    for (auto tier : tambrell::Enum::Values<tambrell::BouncyBallSkin>()) TierMaterial(tier);
    e.RunFrame();

    auto start = std::chrono::steady_clock::now();
    auto first = tambrell::content::DrawItemPictures(e);
    engine::gl::Finish();
    double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    e.RunFrame();
    if (first.ItemList.size() != 25 || first.TierList.size() != 5) {
        state.SkipWithError("the pictures were not all drawn");
        return;
    }
    for (auto _ : state) {
        auto pictures = tambrell::content::DrawItemPictures(e);
        engine::gl::Finish();
        benchmark::DoNotOptimize(pictures);
        state.PauseTiming();
        e.RunFrame(); // the studio's objects go at the end of the frame
        state.ResumeTiming();
    }
    state.counters["first_ms"] = firstMs;
    state.counters["pictures"] = static_cast<double>(first.ItemList.size() + first.TierList.size());
}
BENCHMARK(BM_DrawItemPictures)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
