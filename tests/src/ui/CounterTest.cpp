// The animated counter, the stepped slider and the countdown.
#include "UiFixture.h"
#include "core/ScreenBase.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "ui/CountdownTimer.h"
#include "ui/SliderBar.h"
#include "ui/SlidingNumber.h"

#include <vector>

using namespace tambrell;

namespace {

class CounterTest : public test::UiFixture {};

} // namespace

TEST_F(CounterTest, SlidingNumberTakesTheSameTimeForAnyDistanceThenFinishesLater) {
    for (float target : {10.0f, 1000.0f}) {
        auto& o = Make("counter");
        auto& label = o.AddComponent<engine::Label>();
        auto& number = o.AddComponent<SlidingNumber>();
        number.Text = &label;
        int finished = 0;
        number.OnFinishSliding = [&] { ++finished; };
        number.SetNumber(target);
        EXPECT_EQ(label.text, "0");
        EXPECT_EQ(number.GetNumber(), target);
        Seconds(0.6);
        EXPECT_LT(number.CurrentNumber(), target) << target;
        EXPECT_GT(number.CurrentNumber(), target * 0.8f) << target;
        Seconds(0.1); // 1 / 1.5 s in all
        EXPECT_EQ(number.CurrentNumber(), target) << target;
        EXPECT_EQ(label.text, std::to_string(static_cast<int>(target)));
        Seconds(0.15);
        EXPECT_EQ(finished, 0) << "0.2 s after reaching the target";
        Seconds(0.1);
        EXPECT_EQ(finished, 1) << target;

        number.SetNumber(target); // already there
        Seconds(1);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(label.text, std::to_string(static_cast<int>(target)));
        engine.Destroy(&o);
    }
}

TEST_F(CounterTest, SlidingNumberCountsDownAndAddsToTheTarget) {
    auto& number = Make("counter").AddComponent<SlidingNumber>();
    number.SetNumber(100);
    Seconds(1);
    number.AddToNumber(-40);
    EXPECT_EQ(number.GetNumber(), 60);
    Seconds(0.3);
    EXPECT_LT(number.CurrentNumber(), 100);
    EXPECT_GT(number.CurrentNumber(), 60);
    Seconds(0.5);
    EXPECT_EQ(number.CurrentNumber(), 60);
}

TEST_F(CounterTest, SliderBarSwitchesUnitsUpToTheValueAndStaysOnItsUnits) {
    auto& o = Make("slider");
    auto& bar = o.AddComponent<SliderBar>();
    std::vector<engine::Toggle*> toggles;
    for (int i = 0; i < 4; ++i) {
        auto& u = o.CreateChild("unit");
        toggles.push_back(&u.AddComponent<engine::Toggle>());
        auto& unit = u.AddComponent<SliderBarUnit>();
        unit.Unit = toggles.back();
        bar.Units.emplace_back(&unit);
    }
    std::vector<int> reported;
    bar.OnSynchronize = [&](int v) { reported.push_back(v); };
    bar.Initialize();
    EXPECT_EQ(bar.CurrentValue(), -1);

    bar.Synchronize(0);
    EXPECT_TRUE(toggles[0]->IsOn());
    EXPECT_FALSE(toggles[1]->IsOn());
    EXPECT_EQ(bar.GetValue(), 1);
    bar.MoveSlider(-1);
    EXPECT_EQ(bar.CurrentValue(), 0) << "below the first unit: nothing";
    bar.Units[2]->Invoke(); // a click on the third unit
    EXPECT_EQ(bar.CurrentValue(), 2);
    EXPECT_EQ(bar.GetValue(), 3);
    EXPECT_FALSE(toggles[3]->IsOn());
    bar.MoveSlider(1);
    bar.MoveSlider(1); // past the last unit
    EXPECT_EQ(bar.CurrentValue(), 3);
    bar.Synchronize(3); // unchanged: not reported
    EXPECT_EQ(reported, (std::vector<int>{0, 2, 3}));
}

TEST_F(CounterTest, CountdownShowsEachSecondRunsWhileHiddenAndARestartReplacesIt) {
    Make("screen").AddComponent<ScreenBase>();
    auto& o = Make("timer");
    auto& label = o.AddComponent<engine::Label>();
    auto& timer = o.AddComponent<CountdownTimer>();
    timer.Text = &label;
    o.SetActive(false);

    int first = 0, second = 0;
    timer.StartCountdown(3, [&] { ++first; });
    EXPECT_TRUE(o.ActiveSelf());
    EXPECT_EQ(label.text, "3");
    Seconds(1.5);
    EXPECT_EQ(label.text, "2");
    timer.StartCountdown(3, [&] { ++second; });
    EXPECT_EQ(label.text, "3");
    o.SetActive(false); // hidden: the screen keeps it running
    Seconds(1.0);
    EXPECT_EQ(label.text, "2");
    Seconds(1.0);
    EXPECT_EQ(label.text, "1");
    Seconds(0.99);
    EXPECT_EQ(second, 0);
    Seconds(0.02);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0) << "the replaced countdown never calls back";
    EXPECT_FALSE(o.ActiveSelf());
    EXPECT_FALSE(timer.IsCounting());
}
