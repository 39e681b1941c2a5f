// The service registry and its plumbing: singleton lookup, the step
// sequencer, main-thread jobs, the asset service, the error scopes.
#include "core/AddressableManager.h"
#include "core/Error.h"
#include "core/Manager.h"
#include "core/SequenceAction.h"
#include "core/WorkerManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tambrell;
using engine::LogCapture;
using engine::LogLevel;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonBase::ResetForNewRun();
        // The lookups' lines are diagnostics; a game run earlier in this
        // process may have switched them off at its sign-in.
        engine::Log::SetDiagnosticsEnabled(true);
        engine.RegisterScene(0, {"Empty", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
    }
    void TearDown() override { engine.Shutdown(); }
    engine::Engine engine{engine::EngineConfig{}};
};

} // namespace

TEST_F(RegistryTest, FirstLookupCreatesTheManagerWithAllTenServices) {
    LogCapture log;
    Manager* m = Manager::GetInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Info, "[Singleton<tambrell::Manager>] An instance is needed in the scene"), 1);
    EXPECT_EQ(m->Owner().Name(), "(Singleton)tambrell::Manager");
    void* services[] = {m->Addressable, m->Scene, m->Popup, m->Request, m->PlayerPref,
                        m->Login,       m->Audio, m->Tutorial, m->Ads, m->Worker};
    for (void* s : services) EXPECT_NE(s, nullptr);
    EXPECT_EQ(Manager::GetInstance(), m);
    // Kept across scene loads with every service on it.
    engine.LoadScene(0);
    EXPECT_EQ(Manager::GetInstance(), m);
    EXPECT_EQ(m->Owner().GetScene(), &engine.PersistentScene());
}

TEST_F(RegistryTest, ASecondInstanceIsDestroyedWithAWarningNamingTheCount) {
    engine.CreateObject("a").AddComponent<Manager>();
    engine.CreateObject("b").AddComponent<Manager>();
    LogCapture log;
    Manager* first = Manager::GetInstance();
    EXPECT_EQ(log.Count(LogLevel::Warning, "but 2 were found"), 1);
    engine.RunFrame();
    EXPECT_EQ(engine.FindComponents<Manager>().size(), 1u);
    EXPECT_EQ(Manager::GetInstance(), first);
    EXPECT_EQ(first->Owner().Name(), "a");
}

TEST_F(RegistryTest, LookupsAfterQuitReturnNothingAndWarnEachTime) {
    Manager::GetInstance();
    engine.Shutdown(); // the quit notification
    LogCapture log;
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_EQ(Manager::GetInstance(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Instance will not be returned because the application is quitting."), 2);
}

TEST(SequenceActionTest, StepsAdvanceThemselvesSkipEmptiesAndCompleteOnce) {
    SequenceAction seq;
    std::vector<std::string> log;
    int completions = 0;
    // Step 0 advances inside itself: step 1 runs nested and its "every" runs
    // before step 0's.
    std::vector<SequenceAction::Action> steps = {
        [&] { log.push_back("s0"); seq.NextSequence(); },
        nullptr,
        [&] { log.push_back("s2"); },
        [&] { log.push_back("s3"); seq.NextSequence(); },
    };
    int every = 0;
    seq.StartSequence(steps, [&] { ++completions; }, [&] { log.push_back("every" + std::to_string(every++)); });
    EXPECT_EQ(log, (std::vector<std::string>{"s0", "s2", "every0", "every1"}));
    seq.NextSequence(); // s3, which completes
    seq.NextSequence(); // after the end: nothing
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log.back(), "every2");

    // An empty list completes at once; a skipped index is passed over.
    int empty = 0;
    seq.StartSequence({}, [&] { ++empty; });
    EXPECT_EQ(empty, 1);
    std::vector<std::string> ran;
    SequenceAction skipping;
    skipping.StartSequence({[&] { ran.push_back("a"); skipping.Skip(1); skipping.NextSequence(); },
                            [&] { ran.push_back("b"); }, [&] { ran.push_back("c"); }});
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c"}));
}

TEST_F(RegistryTest, JobsFromOtherThreadsRunInOrderInTheNextUpdate) {
    auto* worker = Manager::GetInstance()->Worker;
    engine.RunFrame(); // start steps
    std::vector<int> ran;
    std::thread t([&] {
        for (int i = 0; i < 5; ++i) WorkerManager::AddJob([&ran, i] { ran.push_back(i); });
        // A job queued during the drain runs in the same frame.
        WorkerManager::AddJob([&ran] { WorkerManager::AddJob([&ran] { ran.push_back(99); }); });
    });
    t.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(worker->PendingJobs(), 6u);
    engine.RunFrame();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 99}));
}

TEST_F(RegistryTest, ConcurrentJobsEachRunOnceInEachThreadsOrder) {
    Manager::GetInstance();
    engine.RunFrame();
    constexpr int THREADS = 4, PER_THREAD = 25000;
    std::vector<std::vector<int>> seen(THREADS);
    std::atomic<int> started{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < PER_THREAD; ++i) WorkerManager::AddJob([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // Drain while the threads are still adding.
    std::thread joiner([&] {
        for (auto& th : threads) th.join();
        done = true;
    });
    while (!done) engine.RunFrame();
    joiner.join();
    engine.RunFrame();
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(PER_THREAD)) << "thread " << t;
        for (int i = 0; i < PER_THREAD; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(RegistryTest, JobsAddedWithoutALiveWorkerAreDropped) {
    auto* m = Manager::GetInstance();
    engine.Destroy(m->Worker);
    engine.RunFrame();
    EXPECT_EQ(WorkerManager::Worker(), nullptr);
    EXPECT_FALSE(WorkerManager::AddJob([] {}));
}

TEST(ErrorScopeTest, MapsByCode) {
    using S = Error::Scope;
    struct Case { int code; S scope; };
    const Case cases[] = {{0, S::Success},        {2001, S::Expected},     {2002, S::Expected},
                          {2501, S::Unexpected},  {2502, S::Expected},     {2506, S::Expected},
                          {2507, S::Unexpected},  {3001, S::AuthServer},   {3002, S::Expected},
                          {9001, S::Connection},  {9002, S::Connection},   {9999, S::Unexpected},
                          {1001, S::Unexpected},  {1901, S::Unexpected},   {4000, S::Unexpected},
                          {-1, S::Unexpected}};
    for (auto c : cases) EXPECT_EQ(Error::GetScope(c.code), c.scope) << "code " << c.code;
    EXPECT_EQ(Error::GetScope(Error::Type::TokenExpired), S::Expected);
}

// --- asset service --------------------------------------------------------------------

namespace {

class AssetServiceTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        builds = 0;
        engine.Assets().RegisterPrefab("Thing", [this](engine::SceneObject&) { ++builds; });
        addressable = Manager::GetInstance()->Addressable;
    }
    template <class T> T Await(engine::Task<T> task) {
        for (int i = 0; i < 100 && !task.IsDone(); ++i) engine.RunFrame();
        return task.Result();
    }
    int builds = 0;
    AddressableManager* addressable = nullptr;
};

} // namespace

TEST_F(AssetServiceTest, AKeyIsLoadedOnceAndMissingKeysAreCachedAsNothing) {
    auto dir = std::filesystem::temp_directory_path() / "tambrell-asset-test";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "a.json") << R"({"v": 1})"; }
    engine.Assets().OpenCatalog(std::filesystem::path(TAMBRELL_SOURCE_DIR) / "assets");
    engine.Assets().AddFile("TestA", "json", (dir / "a.json").string());

    auto first = Await(addressable->LoadAssetAsync<engine::JsonAsset>("TestA"));
    auto second = Await(addressable->LoadAssetAsync<engine::JsonAsset>("TestA"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(engine.Assets().FileLoads(), 1);
    EXPECT_EQ(first->Data["v"], 1);

    LogCapture log;
    EXPECT_EQ(Await(addressable->LoadAssetAsync<engine::JsonAsset>("Nope")), nullptr);
    EXPECT_EQ(Await(addressable->LoadAssetAsync<engine::JsonAsset>("Nope")), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "Operation Failed. Key: Nope"), 1);
    EXPECT_EQ(addressable->FailedKeys(), std::vector<std::string>{"Nope"});

    // A cached entry asked for as another type fails the task.
    auto wrong = addressable->LoadAssetAsync<engine::PrefabAsset>("TestA");
    EXPECT_TRUE(wrong.IsFailed());
    EXPECT_NE(wrong.ErrorMessage().find("TestA"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST_F(AssetServiceTest, CopiesAreNamedByKeyAndTheLastReleaseDropsTheAsset) {
    auto* a = Await(addressable->InstantiateAsync("Thing", nullptr));
    auto* b = Await(addressable->InstantiateAsync("Thing", nullptr));
    EXPECT_EQ(a->Name(), "Thing");
    EXPECT_EQ(b->Name(), "Thing");
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(addressable->InstanceCount("Thing"), 2u);
    addressable->Release(a);
    EXPECT_TRUE(addressable->IsCached("Thing"));
    addressable->Release(b);
    EXPECT_FALSE(addressable->IsCached("Thing"));

    // An object not made here is destroyed, then the lookup fails.
    auto& stray = engine.CreateObject("Stray");
    engine::Ref<engine::SceneObject> ref(&stray);
    EXPECT_THROW(addressable->Release(&stray), std::out_of_range);
    engine.RunFrame();
    EXPECT_FALSE(ref);

    // Instantiating a key that gives nothing fails the task.
    auto missing = addressable->InstantiateAsync("Nothing", nullptr);
    EXPECT_TRUE(missing.IsFailed());
}
