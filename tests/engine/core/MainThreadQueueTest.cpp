// Work handed to the main thread from other threads, and the asset worker
// completing loads there. Named *Concurrent* so the sanitizer run takes them.
#include "engine/core/Engine.h"
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;

TEST(MainThreadQueueConcurrent, PostsFromManyThreadsRunOnceInEachThreadsOrder) {
    MainThreadQueue q;
    constexpr int THREADS = 4, PER = 20000;
    std::vector<std::vector<int>> seen(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PER; ++i) {
                q.BeginWork();
                q.PostAndEnd([&seen, t, i] { seen[t].push_back(i); });
            }
        });
    }
    // Drain while they post; DrainAll returns once nothing is outstanding.
    for (int k = 0; k < 50; ++k) q.Drain();
    for (auto& th : threads) th.join();
    EXPECT_TRUE(q.DrainAll(5));
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(PER));
        for (int i = 0; i < PER; ++i) ASSERT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(q.OutstandingWork(), 0);
}

TEST(AssetStoreConcurrent, FileLoadsCompleteOnTheMainThreadAndShareOneRead) {
    auto dir = std::filesystem::temp_directory_path() / "tambrell-store-concurrent";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "catalog.json") << R"({"assets": {"A": {"type": "json", "path": "a.json"},
                                                           "Bad": {"type": "json", "path": "bad.json"},
                                                           "Gone": {"type": "json", "path": "gone.json"}}})";
    std::ofstream(dir / "a.json") << R"({"n": 7})";
    std::ofstream(dir / "bad.json") << "{ nope";
    EngineConfig c;
    c.AssetRoot = dir;
    Engine engine(c);
    auto main = std::this_thread::get_id();
    std::thread::id completedOn;
    auto t1 = engine.Assets().Load("A");
    auto t2 = engine.Assets().Load("A");
    t1.OnDone([&] { completedOn = std::this_thread::get_id(); });
    auto bad = engine.Assets().Load("Bad");
    auto gone = engine.Assets().Load("Gone");
    auto missing = engine.Assets().Load("NotInTheCatalogue");
    engine.RunFrame(); // headless: waits for the worker, then completes
    ASSERT_TRUE(t1.IsDone());
    EXPECT_EQ(completedOn, main);
    EXPECT_EQ(t1.Result().get(), t2.Result().get());
    EXPECT_EQ(engine.Assets().FileLoads(), 3);
    EXPECT_NE(bad.ErrorMessage().find("bad.json: not valid JSON"), std::string::npos) << bad.ErrorMessage();
    EXPECT_NE(gone.ErrorMessage().find("cannot open"), std::string::npos) << gone.ErrorMessage();
    EXPECT_NE(missing.ErrorMessage().find("'NotInTheCatalogue'"), std::string::npos);
    std::filesystem::remove_all(dir);
}
