// The player's hand on the table: the power grades at their band edges, the
// perfect-launch count, positioning by touch and by remote within the start
// line, the aim preview, the shot's timing and its constant-speed phase, and
// the shot controls in menu mode.
#include "TableFixture.h"

#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/PlayerPrefManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "gameplay/BallPower.h"
#include "gameplay/StageSettings.h"
#include "screens/GameScreen.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <optional>

using namespace tambrell;
using tambrell::test::TableFixture;
using tambrell::test::TableOptions;
using Grade = PowerBarImage;

namespace {

TableOptions Quiet(int balls = 3) {
    TableOptions o;
    o.WithScreen = false;
    o.BouncyBalls = balls;
    o.Launchers = 0;
    return o;
}

float Speed(const engine::Rigidbody& body) { return glm::length(body.Velocity()); }
double Now(TableFixture& t) { return t.Engine().GetTime().GameTime(); }

/// A stage whose balls stand out of the main ball's straight path.
void QuietStage(TableFixture& t) {
    t.Stage->SetStageSettings(5, 100000, 9, 0, 0, 0, 0, 0, 0, 0, 1);
    t.RunFrames(2);
}

/// From x = 2.5 the main ball runs between the balls of a three-ball layout
/// and bounces between the near and far walls.
void ReadyToShoot(TableFixture& t, float power) {
    t.Main.Body->SetPosition({2.5f, 1, -12});
    t.Power->FinishSetPositionBall();
    t.Power->FinishSetDirectionBall();
    t.Power->SetLaunchPowerForTest(power);
}

} // namespace

TEST(PowerGrade, BandEdgesGiveTheirGradeAndSpeed) {
    TableFixture t(Quiet());
    struct Case {
        float value;
        Grade grade;
        float speed;
    } cases[] = {
        {0, Grade::Clumsy, 12},   {12, Grade::Clumsy, 12},  {12.01f, Grade::NotBad, 27}, {31, Grade::NotBad, 27},
        {31.01f, Grade::Good, 40}, {45, Grade::Good, 40},    {45.01f, Grade::Perfect, 50}, {50, Grade::Perfect, 50},
        {55, Grade::Good, 40},    {69, Grade::NotBad, 27},  {88.99f, Grade::NotBad, 27}, {89, Grade::Clumsy, 12},
        {100, Grade::Clumsy, 12},
    };
    for (auto& c : cases) {
        t.Power->shootpower = -1;
        auto grade = t.Power->GradePower(c.value);
        ASSERT_TRUE(grade.has_value()) << c.value;
        EXPECT_EQ(*grade, c.grade) << c.value;
        EXPECT_EQ(t.Power->shootpower, c.speed) << c.value;
    }
    for (float outside : {-0.5f, 100.5f}) {
        t.Power->shootpower = 27;
        EXPECT_FALSE(t.Power->GradePower(outside).has_value()) << outside;
        EXPECT_EQ(t.Power->shootpower, 27) << "unchanged for " << outside;
    }
}

TEST(PowerGrade, TheHundredthPerfectLaunchReportsTheAchievement) {
    TableFixture t(Quiet());
    auto& user = *DataSelf::GetInstance()->User();
    user.UserTotalPerfectLaunch = 98;
    t.Power->GradePower(30); // not a perfect one: not counted
    EXPECT_EQ(user.UserTotalPerfectLaunch, 98);
    t.Power->GradePower(50);
    EXPECT_EQ(user.UserTotalPerfectLaunch, 99);
    EXPECT_TRUE(t.Games().Reports.empty()) << "the 99th does not report";
    t.Power->GradePower(50);
    t.Power->GradePower(48);
    ASSERT_EQ(t.Games().Reports.size(), 2u) << "the 100th and every later one";
    EXPECT_EQ(t.Games().Reports[0], (std::pair<std::string, double>{"achievement_perfect_launch", 100}));
    auto stored = Manager::GetInstance()->PlayerPref->LoadTable<UserData>();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->UserTotalPerfectLaunch, 101) << "stored at once";
}

TEST(Positioning, TheMainBallStaysOnTheStartLineByTouchAndByRemote) {
    TableFixture t(Quiet());
    QuietStage(t);
    auto& ball = *t.Main.Body;
    const float z = ball.Position().z;

    // A drag that starts off the ball does nothing.
    t.PointerDown({8, 1, -12});
    t.RunFrames(1);
    t.PointerMove({10, 1, -12});
    t.RunFrames(1);
    t.PointerUp({10, 1, -12});
    t.RunFrames(1);
    EXPECT_NEAR(ball.Position().x, 0, 1e-4);

    // One that starts on it follows the finger off the ball, up to the limit.
    t.PointerDown({0, 1, -12});
    t.RunFrames(1);
    for (float x : {4.0f, 9.0f, 18.0f}) {
        t.PointerMove({x, 1, -8});
        t.RunFrames(1);
        EXPECT_NEAR(ball.Position().x, std::min(x, BallPower::POSITION_LIMIT), 0.05f) << x;
        EXPECT_NEAR(ball.Position().z, z, 1e-4) << "only sideways";
    }
    t.PointerUp({18, 1, -8});
    t.RunFrames(2); // the frame of the release still reports the ended touch
    EXPECT_FALSE(t.Power->IsHoldingMainBall());

    // A fast drag: the press on the ball and the move away from it arrive
    // in one frame; the ball is grabbed where the press began.
    ball.SetPosition({0, 1, z});
    t.PointerDown({0, 1, -12});
    t.PointerMove({6, 1, -10});
    t.RunFrames(1);
    EXPECT_TRUE(t.Power->IsHoldingMainBall());
    t.PointerMove({-7, 1, -10});
    t.RunFrames(1);
    EXPECT_NEAR(ball.Position().x, -7, 0.05f);
    t.PointerUp({-7, 1, -10});
    t.RunFrames(2);
    // ...and a fast one that began off the ball still grabs nothing.
    t.PointerDown({8, 1, -12});
    t.PointerMove({-4, 1, -12});
    t.RunFrames(1);
    t.PointerMove({-2, 1, -12});
    t.RunFrames(1);
    t.PointerUp({-2, 1, -12});
    t.RunFrames(2);
    EXPECT_NEAR(ball.Position().x, -7, 0.05f);

    // The remote moves 0.5 a step and stops at the limits.
    ball.SetPosition({0, 1, z});
    struct Case {
        Enum::SelectDirection direction;
        int steps;
        float x;
    } cases[] = {{Enum::SelectDirection::Right, 3, 1.5f},
                 {Enum::SelectDirection::Right, 40, 15.5f},
                 {Enum::SelectDirection::Left, 1, 15.0f},
                 {Enum::SelectDirection::Left, 80, -15.5f},
                 {Enum::SelectDirection::Up, 3, -15.5f}};
    for (auto& c : cases) {
        for (int i = 0; i < c.steps; ++i) t.Power->SetBallTVController(c.direction);
        EXPECT_NEAR(ball.Position().x, c.x, 1e-4) << static_cast<int>(c.direction) << " x" << c.steps;
    }
}

TEST(Aiming, TheRemoteTurnsTheAimAndThePreviewStopsAtTheFirstContact) {
    TableFixture t(Quiet(1));
    QuietStage(t);
    // Put the one bouncy ball straight ahead of the main ball.
    t.Bouncy[0].Body->SetPosition({0, 1, 8});
    t.Bouncy[0].Body->Sleep();
    t.Power->FinishSetPositionBall();
    auto& line = *t.Power->ObjectLine.Line;
    ASSERT_EQ(line.Points.size(), 6u);
    EXPECT_NEAR(line.Points[2].z, 6, 0.05f) << "where the main ball's centre would touch the ball ahead";
    EXPECT_NEAR(line.Points[2].x, 0, 0.05f);
    EXPECT_NEAR(glm::length(t.Power->shootDirection), 10, 1e-3);

    // Turned 90 degrees (right: +x), the aim meets the side wall instead.
    for (int i = 0; i < 90; ++i) t.Power->SetController(2);
    ASSERT_EQ(line.Points.size(), 6u);
    EXPECT_NEAR(line.Points[2].x, 15.5f, 0.05f);
    EXPECT_NEAR(t.Power->shootDirection.x, 10, 1e-2);

    // Nothing within reach: the polyline stays collapsed on the ball.
    t.Power->maxLength = 5;
    t.Power->SetController(2);
    EXPECT_EQ(line.Points.size(), 2u);
}

TEST(Aiming, ADragOnTheAimingAreaTurnsTheAimByTheChangeOfBearing) {
    TableFixture t(Quiet(1));
    QuietStage(t);
    t.Bouncy[0].Body->SetPosition({-12, 1, 30});
    t.Power->FinishSetPositionBall();
    engine::Vec3 before = t.Power->shootDirection;
    // Bearings from the ball at (0, -12): first a little right of ahead, then 45 degrees.
    t.PointerDown({1, 1, 0});
    t.RunFrames(1);
    EXPECT_NEAR(glm::length(t.Power->shootDirection - before), 0, 1e-3) << "the first frame only records the bearing";
    t.PointerMove({12, 1, 0});
    t.RunFrames(1);
    float yaw = glm::degrees(std::atan2(t.Power->shootDirection.x, t.Power->shootDirection.z));
    EXPECT_NEAR(yaw, 45 - glm::degrees(std::atan2(1.0f, 12.0f)), 0.5f) << "the aim turned by the change";
    t.PointerUp({12, 1, 0});
    t.RunFrames(1);
}

TEST(Shot, StruckAfterOnePointTwoSecondsThenConstantSpeedForThree) {
    TableFixture t(Quiet());
    QuietStage(t);
    ReadyToShoot(t, 50);
    auto& ball = *t.Main.Body;
    t.Power->ShootMainBall();
    double pressed = Now(t);
    EXPECT_FALSE(t.Power->IsPowerSwinging());
    ASSERT_TRUE(t.RunUntil([&] { return Speed(ball) > 0; }, 5));
    EXPECT_NEAR(Now(t) - pressed, 1.2, 0.05);
    EXPECT_TRUE(t.Stage->IsTurnRunning()) << "the stage rules were told of the shot";
    double struck = Now(t);
    while (Now(t) - struck < 2.9) {
        t.RunFrames(1);
        // Set each fixed step; the step's own drag and friction take a little off.
        ASSERT_NEAR(Speed(ball), 50, 0.5f) << "at " << Now(t) - struck << " s through every bounce";
    }
    t.RunSeconds(0.5);
    EXPECT_FALSE(t.Power->IsConstantSpeed());
    EXPECT_LT(Speed(ball), 49.5f) << "ordinary physics after 3 s";
}

TEST(Shot, ALauncherCatchEndsTheConstantSpeedForTheShot) {
    TableFixture t(Quiet());
    QuietStage(t);
    ReadyToShoot(t, 50);
    t.Power->ShootMainBall();
    ASSERT_TRUE(t.RunUntil([&] { return t.Power->IsConstantSpeed(); }, 5));
    t.RunSeconds(0.5);
    t.Main.OnLauncher->SetBallInLauncher();
    t.RunFrames(2);
    EXPECT_FALSE(t.Power->IsConstantSpeed());
    t.Main.OnLauncher->SetBallOutLauncher();
    t.Main.Body->SetVelocity({0, 0, 5});
    t.RunFrames(2);
    EXPECT_FALSE(t.Power->IsConstantSpeed()) << "not back on for the rest of the shot";
    EXPECT_LT(Speed(*t.Main.Body), 6);
}

TEST(Shot, ANewStageCancelsTheShotAndItsConstantSpeed) {
    TableFixture t(Quiet());
    QuietStage(t);
    ReadyToShoot(t, 50);
    t.Power->ShootMainBall();
    ASSERT_TRUE(t.RunUntil([&] { return t.Power->IsConstantSpeed(); }, 5));
    t.RunSeconds(1);
    t.Power->SetDefaultLocation(false);
    EXPECT_FALSE(t.Power->IsPositionSet());
    auto& ball = *t.Main.Body;
    EXPECT_NEAR(ball.Position().x, 0, 1e-4) << "back on its start spot";
    EXPECT_NEAR(ball.Position().z, -12, 1e-4);
    ball.WakeUp();
    ball.SetVelocity({0, 0, 0.01f});
    t.RunFrames(1);
    EXPECT_NEAR(Speed(ball), 0.01f, 0.005f) << "a nudge is not pushed to shot speed";
}

TEST(Shot, MenuModeIgnoresTheLaunchButtonAndTheRemote) {
    TableFixture t; // with the screen: menu mode lives there
    QuietStage(t);
    ReadyToShoot(t, 50);
    t.Screen->checkmenu = true;
    t.Power->ShootMainBall();
    t.Power->SetController(0);
    t.Power->SetController(2);
    t.RunSeconds(2);
    EXPECT_TRUE(t.Power->IsPowerSwinging()) << "still waiting for the press";
    EXPECT_EQ(Speed(*t.Main.Body), 0);
    t.Screen->checkmenu = false;
    t.Power->SetController(0);
    EXPECT_FALSE(t.Power->IsPowerSwinging());
}
