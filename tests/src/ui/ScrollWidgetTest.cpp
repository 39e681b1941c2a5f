// The hold-to-repeat stepper and the drag snapper on a real scroll view.
#include "UiFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "ui/DragSnapper.h"
#include "ui/ScrollPosition.h"
#include "ui/ScrollbarIncrementer.h"

#include <vector>

using namespace tambrell;

namespace {

class ScrollWidgetTest : public test::UiFixture {
protected:
    /// A full-screen view over content four screens wide.
    engine::ScrollView& MakeView() {
        auto& o = Make("view");
        o.AddComponent<engine::RectTransform>();
        o.AddComponent<engine::Image>();
        auto& view = o.AddComponent<engine::ScrollView>();
        view.Horizontal = true;
        view.Vertical = false;
        auto& content = o.CreateChild("content").AddComponent<engine::RectTransform>();
        content.SizeDelta = {3 * static_cast<float>(engine.ScreenWidth()), 0};
        view.Content = &content;
        return view;
    }
    DragSnapper& MakeSnapper(engine::ScrollView& view) {
        auto& snapper = view.Owner().AddComponent<DragSnapper>();
        snapper.scrollView = &view;
        snapper.itemCount = 5;
        snapper.speed = 2;
        snapper.OnStartChange = [this](int target, float duration) { starts.push_back({target, duration}); };
        return snapper;
    }
    struct Start {
        int Target;
        float Duration;
    };
    std::vector<Start> starts;
};

} // namespace

TEST_F(ScrollWidgetTest, HeldStepperStepsEachPeriodStopsAtTheEndAndOnRelease) {
    auto& o = Make("stepper");
    auto& bar = o.CreateChild("bar").AddComponent<engine::Slider>();
    auto& trigger = o.CreateChild("trigger").AddComponent<engine::Image>();
    auto& other = o.CreateChild("down").AddComponent<engine::Button>();
    other.SetInteractable(false);
    auto& stepper = o.AddComponent<ScrollbarIncrementer>();
    stepper.Scrollbar = &bar;
    stepper.Trigger = &trigger;
    stepper.ButtonAction = &other;

    bar.SetValue(0.75f);
    stepper.OnPointerDown(true);
    Seconds(0.05);
    EXPECT_FLOAT_EQ(bar.Value(), 0.75f) << "the first step comes one period after the press";
    Seconds(0.1);
    EXPECT_NEAR(bar.Value(), 0.85f, 1e-4);
    EXPECT_TRUE(other.Interactable());
    EXPECT_TRUE(trigger.Enabled());
    Seconds(0.2);
    EXPECT_FLOAT_EQ(bar.Value(), 1.0f) << "clamped at the end";
    EXPECT_FALSE(trigger.Enabled());
    stepper.OnPointerUp();
    EXPECT_FALSE(stepper.IsRepeating());

    trigger.SetEnabled(true);
    stepper.OnPointerDown(false);
    Seconds(0.15);
    stepper.OnPointerUp();
    Seconds(0.5);
    EXPECT_NEAR(bar.Value(), 0.9f, 1e-4) << "one step down, none after the release";
}

TEST_F(ScrollWidgetTest, ScrollPositionReadsBackWhatItSets) {
    auto& view = MakeView();
    for (float p : {0.0f, 0.25f, 0.55f, 1.0f}) {
        ScrollPosition::SetHorizontal(view, p);
        EXPECT_NEAR(ScrollPosition::Horizontal(view), p, 1e-4) << p;
    }
    EXPECT_EQ(ScrollPosition::Vertical(view), 0) << "content no taller than the view";
}

TEST_F(ScrollWidgetTest, SnapsToTheNearestItemOrOneOnAfterASmallDrag) {
    auto& view = MakeView();
    auto& snapper = MakeSnapper(view);
    ScrollPosition::SetHorizontal(view, 0.55f);
    snapper.OnEndDrag();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Target, 2);
    EXPECT_NEAR(starts[0].Duration, 0.05f / 2, 1e-4);
    Seconds(0.1);
    EXPECT_NEAR(ScrollPosition::Horizontal(view), 0.5f, 1e-4);
    EXPECT_FALSE(snapper.IsSnapping());

    ScrollPosition::SetHorizontal(view, 0.52f); // less than half an item
    snapper.OnEndDrag();
    EXPECT_EQ(starts.back().Target, 3);
    Seconds(0.5);
    EXPECT_NEAR(ScrollPosition::Horizontal(view), 0.75f, 1e-4);

    ScrollPosition::SetHorizontal(view, 0.99f); // past the last item: clamped
    snapper.OnEndDrag();
    EXPECT_EQ(starts.back().Target, 4);
}

TEST_F(ScrollWidgetTest, DragDuringASnapStopsItAndTheNextSnapStartsWhereTheDragEnded) {
    auto& view = MakeView();
    auto& snapper = MakeSnapper(view);
    snapper.speed = 0.5f;
    ScrollPosition::SetHorizontal(view, 0.7f);
    snapper.OnEndDrag(); // toward item 3 (0.75), 0.1 s
    EXPECT_EQ(starts.back().Target, 3);
    Seconds(0.03);
    snapper.OnBeginDrag();
    EXPECT_FALSE(snapper.IsSnapping());
    float stoppedAt = ScrollPosition::Horizontal(view);
    Seconds(0.2);
    EXPECT_FLOAT_EQ(ScrollPosition::Horizontal(view), stoppedAt);

    ScrollPosition::SetHorizontal(view, 0.3f);
    snapper.OnEndDrag();
    EXPECT_EQ(starts.back().Target, 1);
    EXPECT_NEAR(starts.back().Duration, 0.05f / 0.5f, 1e-4) << "from 0.3, where the drag ended";
}

TEST_F(ScrollWidgetTest, MisconfiguredSnapperLogsAndSnapsNothing) {
    auto& view = MakeView();
    auto& snapper = MakeSnapper(view);
    engine::LogCapture log;
    snapper.itemCount = 0;
    snapper.OnEndDrag();
    EXPECT_TRUE(log.Contains("Item count can not be zero"));
    snapper.itemCount = 5;
    snapper.scrollView.Reset();
    snapper.OnEndDrag();
    EXPECT_TRUE(log.Contains("Scroll Rect can not be null"));
    EXPECT_TRUE(starts.empty());
}
