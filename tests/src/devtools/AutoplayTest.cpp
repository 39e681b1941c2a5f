// The autoplay bot: its timing of the power bar and its aim error by skill,
// and, on the real game through its real input path, that a skilled bot's
// shots grade perfect and that the bot holds still while a popup is open.
#include "data/DataSelf.h"
#include "devtools/Autoplay.h"
#include "devtools/DevFlags.h"
#include "engine/core/Engine.h"
#include "gameplay/BallPower.h"
#include "gameplay/StageSettings.h"
#include "popups/PopupBase.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace tambrell;

namespace {

/// The bar as the game moves it: 100 a second, turning at its ends.
struct Bar {
    float Value;
    bool Rising;
    void Step(float dt) {
        Value += (Rising ? 100 : -100) * dt;
        if (Value >= 100) Rising = false;
        else if (Value <= 0) Rising = true;
    }
};

/// Stops a bar that starts at a random value with the bot's rule; the press
/// lands one frame after the decision, as a queued click does.
float StopBar(float skill, engine::Random& random) {
    constexpr float DT = 1.0f / 60;
    float target = Autoplay::ChoosePowerTarget(skill, random);
    Bar bar{random.Range(0.0f, 100.0f), random.Value() < 0.5f};
    float previous = -1;
    for (int frame = 0; frame < 600; ++frame) {
        float now = std::clamp(bar.Value, 0.0f, 100.0f);
        bool press = Autoplay::PressNow(previous, now, target, DT, DT);
        previous = now;
        bar.Step(DT);
        if (press) return std::clamp(bar.Value, 0.0f, 100.0f);
    }
    return -1;
}

const char* Grade(float v) {
    if (v <= 12 || v >= 89) return "Clumsy";
    if (v <= 31 || v >= 69) return "NotBad";
    if (v <= 45 || v >= 55) return "Good";
    return "Perfect";
}

} // namespace

TEST(AutoplayTest, PowerTimingAndAimErrorFollowTheSkill) {
    struct Case {
        float Skill;
        int MinPerfect, MaxPerfect; // of 200 stops
        std::size_t MinGrades;
        float MaxAimSpread;
    };
    const Case cases[] = {
        {1.0f, 200, 200, 1, 1.0f},
        {0.7f, 60, 199, 2, 6.0f},
        {0.0f, 0, 60, 4, 15.0f},
    };
    for (const auto& c : cases) {
        engine::Random random(42);
        int perfect = 0;
        std::set<std::string> grades;
        for (int i = 0; i < 200; ++i) {
            float v = StopBar(c.Skill, random);
            ASSERT_GE(v, 0) << "the bar was never stopped at skill " << c.Skill;
            grades.insert(Grade(v));
            perfect += std::string(Grade(v)) == "Perfect";
        }
        EXPECT_GE(perfect, c.MinPerfect) << "skill " << c.Skill;
        EXPECT_LE(perfect, c.MaxPerfect) << "skill " << c.Skill;
        EXPECT_GE(grades.size(), c.MinGrades) << "skill " << c.Skill;
        EXPECT_LE(Autoplay::AimSpread(c.Skill), c.MaxAimSpread) << "skill " << c.Skill;
        for (int i = 0; i < 50; ++i)
            EXPECT_LE(std::abs(Autoplay::ChooseAimError(c.Skill, random)), Autoplay::AimSpread(c.Skill));
    }
    // A bar standing still, or a first frame with nothing to compare, never presses.
    EXPECT_FALSE(Autoplay::PressNow(50, 50, 50, 1.0f / 60, 1.0f / 60));
    EXPECT_FALSE(Autoplay::PressNow(-1, 50, 50, 1.0f / 60, 1.0f / 60));
}

class AutoplayGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::HarnessOptions options;
        options.Seed = 7;
        harness = std::make_unique<test::GameHarness>(options);
        harness->Boot();
        ASSERT_TRUE(harness->PlayFromMenu());
        // Signed in, the first stage set up, its positioning step shown, no
        // prompt left.
        ASSERT_TRUE(harness->RunUntil([&] {
            auto* stage = harness->Engine().FindComponent<StageSettings>();
            power = harness->Engine().FindComponent<BallPower>();
            return stage && power && stage->Stage.MaxScore > 0 && DataSelf::GetInstance()->User() &&
                   power->ButtonMainGame.SetPositionButton->ActiveInHierarchy() && PopupBase::PopupStack().empty() &&
                   !PopupBase::AlredyTriggerClose();
        }));
    }

    void AttachBot() {
        bot = Autoplay::Attach(harness->Engine(), 1.0f);
        ASSERT_NE(bot, nullptr);
    }

    int PerfectLaunches() const {
        auto* self = DataSelf::GetInstance();
        return self && self->User() ? self->User()->UserTotalPerfectLaunch : -1;
    }

    std::unique_ptr<test::GameHarness> harness;
    BallPower* power = nullptr;
    Autoplay* bot = nullptr;
};

TEST_F(AutoplayGameTest, ASkilledBotShootsPerfectShotsThroughTheScreen) {
    AttachBot();
    const int before = PerfectLaunches();
    ASSERT_TRUE(harness->RunUntil([&] { return bot->Shots() >= 3; }, 120));
    // A launch is graded as the ball leaves, a moment after the press.
    harness->RunUntil([&] { return PerfectLaunches() - before >= bot->Shots(); }, 3);
    EXPECT_EQ(PerfectLaunches() - before, bot->Shots());
}

TEST_F(AutoplayGameTest, TheBotHoldsStillWhileAPopupIsOpen) {
    // A popup the harness leaves alone (it answers only the sign-in's prompts).
    auto* popup = DevFlags::ShowPopup("PopupPauseGame");
    ASSERT_NE(popup, nullptr);
    AttachBot();
    const engine::Vec3 ball = power->MainBallObject->GetTransform().Position();
    harness->RunSeconds(5);
    EXPECT_GT(bot->PopupWaitFrames(), 200);
    EXPECT_EQ(power->MainBallObject->GetTransform().Position(), ball);
    EXPECT_FALSE(power->IsPositionSet());
    EXPECT_EQ(bot->Shots(), 0);
    EXPECT_TRUE(popup->IsPopupActive()) << "the bot closed the popup";

    popup->DeactivatePopup();
    ASSERT_TRUE(harness->RunUntil([&] { return bot->Shots() >= 1; }, 60));
    EXPECT_TRUE(power->IsPositionSet());
}
