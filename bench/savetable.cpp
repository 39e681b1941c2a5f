// One save of the player record as the game does it on every change: JSON
// form, key derivation and encipherment, then a flush of the stored settings
// (two fsyncs; the figure depends on the disk).
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/core/Engine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace tambrell;

static void BM_SaveTableUserWithFlush(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "tambrell-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Const::GAME_SECRET = "benchbenchbenchbenchbenchbench12";
    engine::Engine engine{engine::EngineConfig{}};
    engine.RegisterScene(0, {"Bench", [](engine::Scene&) {}, {}});
    engine.LoadScene(0);
    auto store = std::make_shared<engine::SettingsStore>(dir);
    store->Open();
    engine.GetPlatform().Storage = store;
    engine.GetPlatform().DataDir = dir;
    SingletonBase::ResetForNewRun();
    auto* prefs = Manager::GetInstance()->PlayerPref;
    DataSelf::GetInstance()->CreateUser("player@example.com");
    for (auto _ : state) {
        DataSelf::GetInstance()->User()->UserTotalDollar += 1;
        if (!prefs->SaveTable<UserData>(true)) state.SkipWithError("save failed");
    }
    engine.Shutdown();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveTableUserWithFlush)->Unit(benchmark::kMillisecond);
