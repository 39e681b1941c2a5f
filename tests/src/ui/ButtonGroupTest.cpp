// Animated buttons sharing a click guard: one press at a time per group, a
// stopped clock, and a button hidden in the middle of its press.
#include "UiFixture.h"
#include "ui/AnimatedButton.h"
#include "ui/AnimatedButtonCheck.h"

using namespace tambrell;

namespace {

class ButtonGroupTest : public test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        guard = &Make("group").AddComponent<AnimatedButtonCheck>();
        a = &MakeButton("A", clicksA);
        b = &MakeButton("B", clicksB);
    }
    AnimatedButton& MakeButton(const char* name, int& clicks) {
        auto& o = Make(name);
        auto& button = o.AddComponent<AnimatedButton>();
        button.AnimatedButtonCheck = guard;
        button.UnActiveButton = &o.CreateChild("normal");
        button.ActiveButton = &o.CreateChild("pressed");
        button.Events.AddListener([&clicks] { ++clicks; });
        return button;
    }

    AnimatedButtonCheck* guard = nullptr;
    AnimatedButton* a = nullptr;
    AnimatedButton* b = nullptr;
    int clicksA = 0, clicksB = 0;
};

} // namespace

TEST_F(ButtonGroupTest, PressShowsThePressedLookThenRunsOnceAndAPressDuringItIsIgnored) {
    a->StartEvent();
    EXPECT_TRUE(guard->IsCanClicked);
    EXPECT_TRUE(a->ActiveButton->ActiveSelf());
    EXPECT_FALSE(a->UnActiveButton->ActiveSelf());
    Seconds(0.05);
    b->StartEvent(); // same group, while A's press is under way
    a->StartEvent();
    Seconds(0.15);
    EXPECT_TRUE(a->UnActiveButton->ActiveSelf()) << "normal look for the last 0.1 s";
    EXPECT_EQ(clicksA, 0);
    Seconds(0.07);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
    EXPECT_FALSE(guard->IsCanClicked);
    Seconds(0.5);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0) << "an ignored press is not queued";

    b->StartEvent();
    Seconds(0.3);
    EXPECT_EQ(clicksB, 1) << "the group is usable again after the action ran";
}

TEST_F(ButtonGroupTest, StoppedClockRunsTheActionAtOnceAndLeavesTheGroupUsable) {
    engine.GetTime().SetTimeScale(0);
    a->StartEvent();
    EXPECT_EQ(clicksA, 1);
    EXPECT_FALSE(guard->IsCanClicked);
    b->StartEvent();
    EXPECT_EQ(clicksB, 1);
}

TEST_F(ButtonGroupTest, ButtonHiddenMidPressReleasesTheGroupAndDropsItsClick) {
    a->StartEvent();
    Seconds(0.1);
    a->Owner().SetActive(false);
    EXPECT_FALSE(guard->IsCanClicked);
    b->StartEvent();
    Seconds(0.3);
    EXPECT_EQ(clicksB, 1);
    EXPECT_EQ(clicksA, 0);

    a->Owner().SetActive(true);
    Seconds(0.5);
    EXPECT_EQ(clicksA, 0) << "the dropped click does not come back with the button";
    a->StartEvent();
    Seconds(0.3);
    EXPECT_EQ(clicksA, 1);
}

TEST_F(ButtonGroupTest, GuardObjectEnabledAgainClearsTheGuard) {
    guard->IsCanClicked = true;
    guard->Owner().SetActive(false);
    guard->Owner().SetActive(true);
    EXPECT_FALSE(guard->IsCanClicked);
}
