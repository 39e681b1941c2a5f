// Cost of one frame of the real game at 720x1280: the table of stage 1 as the
// game builds it, the bot playing, the HUD over it. One iteration is one whole
// frame (input, steps, the bot, drawing) ended with glFinish, so the
// rasteriser's share is counted too; the frame-rate cap and vsync are off.
//
// flash:1 holds the hit flash at the strength a run of quick hits gives it
// (the heaviest frame of normal play: the flash covers the whole window).
//
// Counters: "cpuMs" is the CPU time of the whole process per frame (every
// thread: the rasteriser's threads do most of the work on a software
// renderer), steadier than wall time on a busy machine; "drawCalls3d" the
// table pass's draw calls; "textTextures" the text textures made per frame
// (label re-rasterising); "stillRedraws" how often per frame the still
// layer of the floor and rails is drawn again. Runs under a display (xvfb-run); without one it
// tries the offscreen video driver, and skips itself when no GL context can
// be made. LP_NUM_THREADS and taskset shape a software renderer's run.
#include "app/lib/BotRun.h"
#include "app/lib/GameRun.h"
#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Image.h"
#include "gameplay/CameraFeedback.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace tambrell;

namespace {

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

void TableFrame(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Log::SetLevel(engine::LogLevel::Error);
    const bool flash = state.range(0) != 0;
    std::string folder = (std::filesystem::temp_directory_path() / "tambrell-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        RunOptions o = BotRunOptions(folder, 1, 0.7f, 1.0 / 60.0, 7);
        o.Headless = false;
        o.WindowWidth = 720;
        o.WindowHeight = 1280;
        GameRun run(o);
        try {
            run.Start();
        } catch (const std::exception& e) {
            state.SkipWithError((std::string("no game window: ") + e.what()).c_str());
            return;
        }
        auto& engine = run.Engine();
        auto& time = engine.GetTime();
        auto setUp = [] {
            auto* screen = GameScreen::Current();
            auto* rules = screen ? screen->StageSettings.Get() : nullptr;
            return rules && rules->Stage.MaxScore > 0 && !rules->_isGotoMenu;
        };
        while (!setUp() && time.GameTime() < 120) run.Frame();
        if (!setUp() || !engine.GetRenderer3D()) {
            state.SkipWithError("the stage was not set up in a window");
            return;
        }
        // A second of play, so the first shot is on its way.
        for (double start = time.GameTime(); time.GameTime() - start < 1;) run.Frame();
        engine.SetVSyncCount(0);
        engine.SetTargetFrameRate(0);
        auto hitImage = [&]() -> engine::Image* {
            auto* screen = GameScreen::Current();
            auto* hit = screen ? screen->HitEffect.Get() : nullptr;
            return hit ? hit->imageHit.Get() : nullptr;
        };

        auto& text = engine.GetRenderer()->Text();
        std::uint64_t texturesBefore = text.TexturesMade();
        std::uint64_t layersBefore = engine.GetRenderer3D()->StillLayerDraws();
        double cpu = 0, drawCalls = 0;
        for (auto _ : state) {
            if (flash)
                if (auto* img = hitImage()) img->color.a = 0.45f;
            double before = ProcessCpuSeconds();
            run.Frame();
            engine::gl::Finish();
            cpu += ProcessCpuSeconds() - before;
            drawCalls += engine.GetRenderer3D()->DrawCalls();
        }
        double n = static_cast<double>(state.iterations());
        state.counters["cpuMs"] = cpu / n * 1000;
        state.counters["drawCalls3d"] = drawCalls / n;
        state.counters["stillRedraws"] =
            static_cast<double>(engine.GetRenderer3D()->StillLayerDraws() - layersBefore) / n;
        state.counters["textTextures"] = static_cast<double>(text.TexturesMade() - texturesBefore) / n;
        engine.Shutdown();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(TableFrame)->ArgName("flash")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();

} // namespace
