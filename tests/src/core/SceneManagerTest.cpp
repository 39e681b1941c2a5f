// Scene changes behind the loading indicator.
#include "core/AddressableManager.h"
#include "core/Manager.h"
#include "core/SceneManager.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

using namespace tambrell;

namespace {

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonBase::ResetForNewRun();
        engine.RegisterScene(0, {"Splash", [](engine::Scene&) {}, {}});
        engine.RegisterScene(1, {"Game", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
        manager = Manager::GetInstance();
        loading = &engine.CreateObject("Loading");
        loading->KeepAcrossScenes();
        loading->SetActive(false);
    }
    void TearDown() override { engine.Shutdown(); }
    void LoadSettings() {
        auto t = manager->Scene->LoadAssetAsync(*manager->Addressable);
        for (int i = 0; i < 10 && !t.IsDone(); ++i) engine.RunFrame();
        ASSERT_TRUE(t.Result());
        manager->Scene->SetLoadingObject(loading);
    }
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.FixedFrameTime = 0.1;
        c.AssetRoot = std::filesystem::path(TAMBRELL_SOURCE_DIR) / "assets";
        return c;
    }
    engine::Engine engine{Config()};
    Manager* manager = nullptr;
    engine::SceneObject* loading = nullptr;
};

} // namespace

TEST_F(SceneManagerTest, WithoutTheIndicatorTheSceneComesInAsSoonAsItIsReady) {
    LoadSettings();
    engine.LoadScene(1);
    int calls = 0;
    manager->Scene->ChangeScene(Enum::Scene::Splash, [&] { ++calls; });
    int frames = 0;
    while (engine.ActiveScene()->Name() != "Splash" && frames < 50) { engine.RunFrame(); ++frames; }
    EXPECT_LE(frames, 3);
    engine.RunFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loading->ActiveSelf());
    EXPECT_EQ(manager->Scene->CurrentScene(), Enum::Scene::Splash);
}

TEST_F(SceneManagerTest, WithTheIndicatorItStaysUpForTheMinimumTimeAndTheCallbackRunsOnce) {
    LoadSettings();
    int calls = 0;
    manager->Scene->ChangeScene(Enum::Scene::Game, [&] { ++calls; });
    EXPECT_TRUE(loading->ActiveSelf());
    double start = engine.GetTime().GameTime();
    while (engine.ActiveScene()->Name() != "Game" && engine.GetTime().GameTime() - start < 10) {
        EXPECT_TRUE(loading->ActiveSelf());
        engine.RunFrame();
    }
    double waited = engine.GetTime().GameTime() - start;
    EXPECT_GE(waited, 2.0);
    EXPECT_LE(waited, 2.0 + 3 * 0.1);
    for (int i = 0; i < 5; ++i) engine.RunFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loading->ActiveSelf());
}

TEST_F(SceneManagerTest, ChangesBeforeTheSettingsOrToAnUnlistedSceneAreRefused) {
    EXPECT_THROW(manager->Scene->ChangeScene(Enum::Scene::Game, [] {}), std::out_of_range);
    LoadSettings();
    EXPECT_THROW(manager->Scene->ChangeScene(static_cast<Enum::Scene>(7), [] {}), std::out_of_range);
    EXPECT_FALSE(manager->Scene->IsChanging());
}
