// The generic pool: batches made at creation and when it runs dry, last-in
// first-out reuse with the copy reset under the pool, the live handed-out
// list, and the misconfigurations that leave nothing to hand out.
#include "core/BasePooler.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace tambrell;
using engine::LogCapture;
using engine::LogLevel;

namespace {

/// Counts how often its object was switched on, to tell a reused copy from a
/// fresh one.
class Pooled : public engine::Component {
public:
    int Enables = 0;

protected:
    void OnEnable() override { ++Enables; }
};

class PooledPool : public BasePooler<Pooled> {};

class BasePoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"Pools", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
    }
    void TearDown() override { engine.Shutdown(); }

    static std::shared_ptr<engine::PrefabAsset> Template(bool withComponent = true) {
        auto prefab = std::make_shared<engine::PrefabAsset>();
        prefab->Key = "Spark";
        prefab->Type = "prefab";
        prefab->Build = [withComponent](engine::SceneObject& o) {
            o.CreateChild("Glow");
            if (withComponent) o.AddComponent<Pooled>();
        };
        return prefab;
    }

    /// A pool set up as a scene sets it: fields first, creation hook after.
    PooledPool& MakePool(int size, std::shared_ptr<engine::PrefabAsset> prefab = Template()) {
        auto& holder = engine.CreateObject("SparkPool");
        engine.BeginBuild();
        auto& pool = holder.AddComponent<PooledPool>();
        pool.m_template = std::move(prefab);
        pool.m_size = size;
        engine.EndBuild();
        return pool;
    }

    engine::Engine engine{engine::EngineConfig{}};
};

} // namespace

TEST_F(BasePoolerTest, MakesOneBatchAtCreationAndAnotherEachTimeItRunsDry) {
    auto& pool = MakePool(3);
    auto& holder = pool.Owner();
    ASSERT_EQ(holder.ChildCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(holder.Child(i)->Name(), "Spark");
        EXPECT_FALSE(holder.Child(i)->ActiveSelf());
    }

    std::set<Pooled*> taken;
    for (int i = 0; i < 4; ++i) {
        Pooled* p = pool.GetObject();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->Owner().ActiveSelf()) << "handed out still inactive";
        EXPECT_EQ(p->Owner().Parent(), &holder);
        taken.insert(p);
    }
    // The fourth take without returns made a second batch of three.
    EXPECT_EQ(taken.size(), 4u);
    EXPECT_EQ(holder.ChildCount(), 6u);
    EXPECT_EQ(pool.PoolSize(), 6u);
    EXPECT_EQ(pool.FreeCount(), 2u);
    EXPECT_EQ(pool.GetAllUsedObjects().size(), 4u);

    // Returns never shrink it; taking the free ones makes nothing new.
    for (Pooled* p : taken) pool.ReturnObject(p);
    for (int i = 0; i < 6; ++i) pool.GetObject();
    EXPECT_EQ(holder.ChildCount(), 6u);
    EXPECT_EQ(pool.FreeCount(), 0u);
}

TEST_F(BasePoolerTest, AReturnedCopyComesBackNextUnderThePoolAtLocalZero) {
    auto& pool = MakePool(2);
    auto& ball = engine.CreateObject("Ball");
    ball.GetTransform().LocalPosition = {4, 5, 6};

    Pooled* trail = pool.GetObject();
    auto& copy = trail->Owner();
    copy.SetParent(&ball);
    copy.GetTransform().LocalPosition = {1, 2, 3};
    copy.SetActive(true);
    ASSERT_EQ(trail->Enables, 2); // once when made, once now

    pool.ReturnObject(trail);
    EXPECT_EQ(copy.Parent(), &pool.Owner());
    EXPECT_EQ(copy.GetTransform().LocalPosition, engine::Vec3(0, 0, 0));
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_TRUE(pool.GetAllUsedObjects().empty());

    // Last in, first out: the same object, not the other free copy.
    EXPECT_EQ(pool.GetObject(), trail);
    EXPECT_EQ(trail->Enables, 2);
    EXPECT_EQ(pool.Owner().ChildCount(), 2u);
}

TEST_F(BasePoolerTest, TheUsedListFollowsTakesAndReturnsMadeAfterItWasAskedFor) {
    auto& pool = MakePool(3);
    const auto& used = pool.GetAllUsedObjects();
    Pooled* a = pool.GetObject();
    Pooled* b = pool.GetObject();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].Get(), a);
    EXPECT_EQ(used[1].Get(), b);
    pool.ReturnObject(a);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].Get(), b);

    // A copy destroyed under its new parent reads as empty there, not dangling.
    auto& ball = engine.CreateObject("Ball");
    b->Owner().SetParent(&ball);
    engine.Destroy(&ball);
    engine.RunFrame();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_FALSE(used[0]);
}

TEST_F(BasePoolerTest, GivingBackACopyNotHandedOutStillFreesItWithAWarning) {
    auto& pool = MakePool(1);
    Pooled* p = pool.GetObject();
    pool.ReturnObject(p);
    LogCapture log;
    pool.ReturnObject(p); // a second return: the removal finds nothing
    EXPECT_EQ(log.Count(LogLevel::Warning, "'SparkPool/Spark' was given back but was not handed out"), 1);
    EXPECT_EQ(pool.FreeCount(), 2u);
    EXPECT_TRUE(pool.GetAllUsedObjects().empty());
}

TEST_F(BasePoolerTest, APoolWithNothingToHandOutSaysWhichPoolAndWhy) {
    struct Case {
        const char* Name;
        int Size;
        bool TemplateGivesComponent;
        const char* CreationError; // logged when the creation hook fails; empty when it does not
        const char* TakeError;
    };
    const Case cases[] = {
        {"batch size 0", 0, true, "", "pool on 'SparkPool' has no copy to hand out (batch size 0)"},
        {"template without the pooled component", 2, false,
         "the template 'Spark' gives no component of the pooled type",
         "the template 'Spark' gives no component of the pooled type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log;
        auto& pool = MakePool(c.Size, Template(c.TemplateGivesComponent));
        if (*c.CreationError) EXPECT_EQ(log.Count(LogLevel::Error, c.CreationError), 1) << log.All();
        else EXPECT_EQ(log.Count(LogLevel::Error, ""), 0) << log.All();
        try {
            pool.GetObject();
            ADD_FAILURE() << "expected no copy";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.TakeError), std::string::npos) << e.what();
        }
        EXPECT_EQ(pool.PoolSize(), 0u);
        // A copy that could not be pooled is not left behind under the pool.
        engine.RunFrame();
        EXPECT_EQ(pool.Owner().ChildCount(), 0u);
        engine.Destroy(&pool.Owner());
        engine.RunFrame();
    }
}
