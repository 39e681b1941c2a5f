// The show-and-hide widgets: count indicators, the carousel and the bar.
#include "UiFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "ui/Carousel.h"
#include "ui/SlidingBarText.h"
#include "ui/ToggleList.h"

#include <vector>

using namespace tambrell;

namespace {

class IndicatorTest : public test::UiFixture {};

} // namespace

TEST_F(IndicatorTest, ToggleListShowsTheCountAndCarouselItsFirstTargetFromTheFirstFrame) {
    auto& row = Make("row");
    auto& list = row.AddComponent<ToggleList>();
    for (int i = 0; i < 3; ++i) {
        auto& t = row.CreateChild("toggle");
        auto& toggle = t.AddComponent<ToggleObject>();
        toggle.ActiveObject = &t.CreateChild("on");
        toggle.DisabledObject = &t.CreateChild("off");
        list.Toggles.emplace_back(&toggle);
    }
    list.SetActiveToggle(2);
    std::vector<bool> on;
    for (auto& t : list.Toggles) on.push_back(t->ActiveObject->ActiveSelf() && !t->DisabledObject->ActiveSelf());
    EXPECT_EQ(on, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(list.Toggles[2]->DisabledObject->ActiveSelf());

    auto& c = Make("carousel");
    auto& carousel = c.AddComponent<Carousel>();
    for (int i = 0; i < 3; ++i) carousel.Targets.emplace_back(&c.CreateChild("page"));
    Frames(1);
    EXPECT_TRUE(carousel.Targets[0]->ActiveSelf());
    EXPECT_FALSE(carousel.Targets[1]->ActiveSelf());
    carousel.SetCarousel(2);
    EXPECT_FALSE(carousel.Targets[0]->ActiveSelf());
    EXPECT_TRUE(carousel.Targets[2]->ActiveSelf());
}

TEST_F(IndicatorTest, SlidingBarTextShowsAmountOfMaximum) {
    auto& o = Make("bar");
    auto& bar = o.AddComponent<SlidingBarText>();
    auto& fill = o.CreateChild("fill").AddComponent<engine::Image>();
    auto& text = o.CreateChild("text").AddComponent<engine::Label>();
    bar.Image = &fill;
    bar.Text = &text;
    bar.Set(3, 4);
    EXPECT_EQ(text.text, "3/4");
    EXPECT_FLOAT_EQ(fill.FillAmount, 0.75f);
    bar.Set(0, 0);
    EXPECT_EQ(text.text, "0/0");
    EXPECT_EQ(fill.FillAmount, 0) << "no maximum: empty, not a division by zero";
}
