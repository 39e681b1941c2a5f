// Points from contacts on a small table: the table values raised per wrap,
// both balls of a meeting scoring their own tiers (labels, sparks, sounds,
// hit counts), and a burning ball: no spark on a wall, then the fire points
// and the blast on its first ball hit.
#include "TableFixture.h"

#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/Manager.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Label.h"
#include "gameplay/BallPower.h"
#include "gameplay/BouncyBalls.h"
#include "gameplay/Launchers.h"
#include "gameplay/Scoring.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tambrell;
using tambrell::test::TableBall;
using tambrell::test::TableFixture;
using engine::Vec3;
using Skin = BouncyBallSkin;

namespace {

TEST(ScoreListTest, EachWrapRaisesByTwelvePercentTruncated) {
    engine::Engine engine{engine::EngineConfig{}};
    engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
    engine.LoadScene(0);
    auto& list = engine.CreateObject("Scores").AddComponent<ScoreList>();
    list.ChangeScore({10, 100, 7, 1000});
    struct {
        int position, wraps, expected;
    } cases[] = {
        {0, 0, 10}, {0, 1, 11}, {1, 1, 112}, {1, 2, 125}, {2, 0, 7}, {2, 1, 7}, {2, 5, 7},
        {3, 3, 1404}, // 1000 -> 1120 -> 1254 -> 1404
        {4, 0, 0},    {-1, 0, 0},
    };
    for (const auto& c : cases) {
        list.CheckAfter100lvl = c.wraps;
        EXPECT_EQ(list.GetScoreList(c.position), c.expected) << "position " << c.position << ", wraps " << c.wraps;
    }
}

/// Table value of row r (0 ball, 1 wall, 2 spinner, 3 fire, 4 ice) and tier t:
/// every value tells its row and tier apart.
int Value(int row, Skin tier) { return 1000 * (row + 1) + 10 * (static_cast<int>(tier) + 1); }

class ScoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = std::make_unique<TableFixture>();
        std::vector<int> values;
        for (int row = 0; row < 5; ++row)
            for (int tier = 0; tier < 5; ++tier) values.push_back(Value(row, static_cast<Skin>(tier)));
        table->Scores->ChangeScore(values);
        table->Scores->CheckAfter100lvl = 0;
        // The sounds' clips, so that what played can be read by name.
        engine::AudioDevice::Attach(table->Engine());
        auto* manager = Manager::GetInstance();
        auto load = manager->Audio->LoadAssetAsync(*manager->Addressable);
        for (int i = 0; i < 600 && !load.IsDone(); ++i) table->RunFrames(1);
        ASSERT_TRUE(load.IsDone() && load.Result());
        engine::AudioDevice::Recorder().Clear();
    }

    float Score() const { return table->Stage->ScoreNow(); }

    static engine::Collider* ColliderOf(engine::SceneObject& o) { return o.GetComponent<engine::Collider>(); }

    static void Touch(TableBall& ball, engine::Collider* other) {
        engine::Collision c;
        c.Self = ColliderOf(*ball.Object);
        c.Other = other;
        ball.Score->OnCollisionEnter(c);
    }

    static std::vector<std::string> OneShots() {
        std::vector<std::string> out;
        for (const auto& r : engine::AudioDevice::Recorder().Requests(engine::AudioRequest::Kind::PlayOneShot))
            out.push_back(r.Clip);
        return out;
    }

    /// Sparks of a style now shown.
    template <class Pool> static std::size_t Shown(Pool* pool) {
        std::size_t n = 0;
        for (const auto& s : pool->GetAllUsedObjects())
            if (s && s->Owner().ActiveSelf()) ++n;
        return n;
    }

    void Park(TableBall& ball, Vec3 at) {
        ball.Body->SetPosition(at);
        ball.Body->SetVelocity({0, 0, 0});
        ball.Body->Sleep();
    }

    std::unique_ptr<TableFixture> table;
};

TEST_F(ScoringTest, TwoBallsMeetingBothScoreTheirOwnTierWithLabelsSparksAndSounds) {
    TableBall& metal = table->Bouncy[0];
    TableBall& gold = table->Bouncy[1];
    metal.Settings->SetBallSkin(Skin::Metal);
    gold.Settings->SetBallSkin(Skin::Gold);
    for (auto& b : table->Bouncy) Park(b, b.Object->GetTransform().Position() + Vec3{0, 0, 20});
    Park(metal, {-10, 1, -4});
    Park(gold, {-5, 1, -4});
    table->RunFrames(1);
    float before = Score();
    int metalHits = metal.Score->GetTotalCollision(), goldHits = gold.Score->GetTotalCollision();
    engine::AudioDevice::Recorder().Clear();

    metal.Body->SetVelocity({8, 0, 0});
    ASSERT_TRUE(table->RunUntil([&] { return metal.Score->GetTotalCollision() > metalHits; }, 3));

    EXPECT_EQ(Score() - before, Value(0, Skin::Metal) + Value(0, Skin::Gold));
    EXPECT_EQ(metal.Score->GetTotalCollision(), metalHits + 1);
    EXPECT_EQ(gold.Score->GetTotalCollision(), goldHits + 1);
    std::vector<std::string> texts;
    for (const auto& label : table->ScorePool->GetAllUsedObjects())
        if (label && label->Owner().ActiveSelf()) texts.push_back(label->ScoreText->text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"+" + std::to_string(Value(0, Skin::Metal)),
                                               "+" + std::to_string(Value(0, Skin::Gold))}));
    auto* sparks = table->Sparks->SparkDefaultBasePooler.Get();
    EXPECT_EQ(Shown(sparks), 2u);
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"BounceBall", "BounceBall"}));

    // A label sits at its ball's screen position, and goes back when its
    // display ends.
    ScoreDetection* first = nullptr;
    for (const auto& label : table->ScorePool->GetAllUsedObjects())
        if (label && label->Owner().ActiveSelf()) first = label.Get();
    ASSERT_NE(first, nullptr);
    engine::Vec2 expected = table->ScreenOf(first->ScoreText->text == "+" + std::to_string(Value(0, Skin::Gold))
                                                ? Vec3{-5, 1, -4}
                                                : Vec3{-10, 1, -4});
    Vec3 at = first->Owner().GetTransform().LocalPosition;
    EXPECT_NEAR(at.x, expected.x, 40);
    EXPECT_NEAR(at.y, expected.y, 40);
    std::size_t free = table->ScorePool->FreeCount();
    first->ReturnScore();
    EXPECT_EQ(table->ScorePool->FreeCount(), free + 1);
    EXPECT_FALSE(first->Owner().ActiveSelf());
}

TEST_F(ScoringTest, BurningBallKeepsItsFireOnAWallAndPaysFirePointsOnItsFirstBallHit) {
    TableBall& burning = table->Bouncy[0];
    TableBall& near = table->Bouncy[1];
    TableBall& held = table->Bouncy[2];
    TableBall& far = table->Bouncy[3];
    for (auto& b : table->Bouncy) Park(b, b.Object->GetTransform().Position() + Vec3{0, 0, 20});
    Park(burning, {0, 1, -2});
    Park(near, {2.2f, 1, -2});
    Park(held, {0, 1, 1});  // within reach, but held by a launcher
    Park(far, {-9, 1, -2}); // out of reach
    held.OnLauncher->SetBallInLauncher();
    burning.Settings->SetBallSkin(Skin::Silver);
    burning.Settings->SetBallToFire();
    table->RunFrames(2);
    ASSERT_EQ(burning.Settings->GetEffectBall(), BallEffectSettings::Fire);
    auto* fireSparks = table->Sparks->SparkFireBasePooler.Get();
    auto* defaultSparks = table->Sparks->SparkDefaultBasePooler.Get();
    engine::AudioDevice::Recorder().Clear();

    float before = Score();
    Touch(burning, ColliderOf(*table->Walls[0]));
    EXPECT_EQ(Score() - before, Value(1, Skin::Silver));
    EXPECT_EQ(burning.Settings->GetEffectBall(), BallEffectSettings::Fire);
    EXPECT_EQ(Shown(fireSparks) + Shown(defaultSparks), 0u) << "no spark from a burning ball on a wall";
    EXPECT_EQ(OneShots(), std::vector<std::string>{"BounceBall"});
    EXPECT_EQ(burning.Score->GetTotalCollision(), 1);

    before = Score();
    Touch(burning, ColliderOf(*near.Object));
    EXPECT_EQ(Score() - before, Value(0, Skin::Silver) + Value(3, Skin::Silver))
        << "ball value and the fire launcher's value, both by the burning ball's tier";
    EXPECT_EQ(burning.Settings->GetEffectBall(), BallEffectSettings::Default);
    EXPECT_EQ(Shown(fireSparks), 1u) << "the hit's spark still burns";
    EXPECT_EQ(OneShots(), (std::vector<std::string>{"BounceBall", "Explosion"}));
    EXPECT_EQ(burning.Score->GetTotalCollision(), 2);
    // The blast: the free ball near it is pushed away from the hit; a held
    // ball and a ball out of reach are not.
    Vec3 push = near.Body->Velocity();
    EXPECT_GT(push.x, 1.0f);
    EXPECT_EQ(held.Body->Velocity(), Vec3(0));
    EXPECT_EQ(far.Body->Velocity(), Vec3(0));

    // Out now: the next ball hit is an ordinary one.
    before = Score();
    Touch(burning, ColliderOf(*near.Object));
    EXPECT_EQ(Score() - before, Value(0, Skin::Silver));
}

TEST_F(ScoringTest, TheMainBallScoresByTheTierOfItsSkinItem) {
    // Ball9 is a Diamond item in the gacha table.
    table->Main.Settings->SetMainBallSkin(ItemId::Ball9);
    ASSERT_EQ(table->Main.Settings->GetRateBall(), Skin::Diamond);
    float before = Score();
    Touch(table->Main, ColliderOf(*table->Walls[1]));
    Touch(table->Main, ColliderOf(*table->Bouncy[0].Object));
    EXPECT_EQ(Score() - before, Value(1, Skin::Diamond) + Value(0, Skin::Diamond));
    // Touching anything else (the floor, a launcher's body) scores nothing.
    before = Score();
    Touch(table->Main, ColliderOf(*table->Floor));
    Touch(table->Main, ColliderOf(table->Launchers[0]->Owner()));
    EXPECT_EQ(Score(), before);
    EXPECT_EQ(table->Main.Score->GetTotalCollision(), 2);
}

} // namespace
