// Pointer events headless: the press and release are fed as input, as the
// window would, and the event system finds what lies under them.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// 540 x 960 screen; a 1080 x 1920 canvas at half scale.
class UiEvents : public ::testing::Test {
protected:
    UiEvents() {
        EngineConfig config;
        config.WindowWidth = 540;
        config.WindowHeight = 960;
        engine = std::make_unique<Engine>(config);
        engine->RegisterScene(0, {"Ui", [](Scene&) {}, {}});
        engine->LoadScene(0);
        canvas = &engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    /// A button at a fixed place (reference units, from the lower left).
    Button& MakeButton(SceneObject& parent, const std::string& name, Vec2 position, Vec2 size, int* clicks) {
        auto b = ui::Build(parent).Button(name, name, [clicks] { ++*clicks; });
        b.Fixed({0, 0}, size, position).Pivot({0, 0});
        return *b.GetButton();
    }

    void Press(Vec2 p) {
        engine->GetInput().PointerDown(p);
        engine->RunFrame();
    }
    void MoveTo(Vec2 p) {
        engine->GetInput().PointerMove(p);
        engine->RunFrame();
    }
    void Release(Vec2 p) {
        engine->GetInput().PointerUp(p);
        engine->RunFrame();
    }
    void Click(Vec2 p) {
        Press(p);
        Release(p);
    }
    EventSystem& Events() { return EventSystem::For(*engine); }

    std::unique_ptr<Engine> engine;
    SceneObject* canvas = nullptr;
};

TEST_F(UiEvents, HitTestsFindTheTopmostTargetAndSkipWhatCannotBeHit) {
    int unused = 0;
    auto& back = MakeButton(*canvas, "Back", {0, 0}, {600, 600}, &unused);   // 0..300 px
    auto& front = MakeButton(*canvas, "Front", {400, 400}, {600, 600}, &unused); // 200..500 px
    auto& child = ui::Build(back.Owner()).Panel("Badge").Fixed({0, 0}, {100, 100}).Pivot({0, 0});
    (void)child;
    struct {
        const char* Name;
        Vec2 At;
        const char* Expected;
    } cases[] = {
        {"under the front only", {450, 450}, "Canvas/Front"},
        {"where both lie: the later sibling", {250, 250}, "Canvas/Front"},
        {"the back only", {100, 250}, "Canvas/Back"},
        {"a child over its parent", {20, 20}, "Canvas/Back/Badge"},
        {"the label on a button lets the press through", {150, 150}, "Canvas/Back"},
        {"nothing", {520, 50}, ""},
    };
    for (const auto& c : cases) {
        auto* hit = Events().HitTest(c.At);
        EXPECT_EQ(hit ? hit->Path() : std::string(), c.Expected) << c.Name;
    }

    front.Owner().GetComponent<Image>()->RaycastTarget = false;
    EXPECT_EQ(Events().HitTest({250, 250})->Path(), "Canvas/Back") << "not a raycast target";
    back.Owner().SetActive(false);
    EXPECT_EQ(Events().HitTest({100, 100}), nullptr) << "inactive";
}

TEST_F(UiEvents, HitTestsFollowTheDrawOrderAcrossScenesAndCanvasesOnTopAsTargetsComeAndGo) {
    auto paths = [&](Vec2 p) {
        std::vector<std::string> out;
        for (auto* o : Events().HitAll(p)) out.push_back(o->Path());
        return out;
    };
    auto panel = [](SceneObject& parent, const std::string& name) -> SceneObject& {
        return ui::Build(parent).Panel(name).Object();
    };
    // Drawn in this order: the persistent scene, the active one, then the
    // canvases on top by rising sort order, wherever they live.
    auto& kept = engine->PersistentScene().CreateObject("Kept");
    kept.AddComponent<Canvas>();
    panel(kept, "Under");
    auto& high = engine->PersistentScene().CreateObject("High");
    high.AddComponent<Canvas>().SortOrder = 2;
    panel(high, "Shade");
    auto& low = engine->CreateObject("Low");
    low.AddComponent<Canvas>().SortOrder = 1;
    panel(low, "Shade");
    auto& first = panel(*canvas, "First");
    auto& second = panel(*canvas, "Second");
    std::vector<std::string> expected = {"High/Shade", "Low/Shade", "Canvas/Second", "Canvas/First", "Kept/Under"};
    EXPECT_EQ(paths({270, 480}), expected);

    high.GetComponent<Canvas>()->SortOrder = 0; // now drawn with its scene, after Kept
    second.SetAsFirstSibling();
    expected = {"Low/Shade", "Canvas/First", "Canvas/Second", "High/Shade", "Kept/Under"};
    EXPECT_EQ(paths({270, 480}), expected);

    // The set of targets follows enabling, disabling, new and destroyed ones.
    low.SetActive(false);
    first.GetComponent<Image>()->SetEnabled(false);
    auto& late = panel(second, "Late");
    engine->Destroy(&kept);
    expected = {"Canvas/Second/Late", "Canvas/Second", "High/Shade"};
    EXPECT_EQ(paths({270, 480}), expected);
    first.GetComponent<Image>()->SetEnabled(true);
    late.GetComponent<Image>()->RaycastTarget = false;
    expected = {"Canvas/First", "Canvas/Second", "High/Shade"};
    EXPECT_EQ(paths({270, 480}), expected);
}

TEST_F(UiEvents, AButtonClicksOnlyWhenPressedAndReleasedOnItAndInteractable) {
    int clicks = 0, other = 0;
    auto& button = MakeButton(*canvas, "Play", {100, 100}, {400, 200}, &clicks); // 50..250 x 50..150 px
    MakeButton(*canvas, "Shop", {600, 100}, {400, 200}, &other);                 // 300..500 px
    struct {
        const char* Name;
        Vec2 Down, Up;
        int Clicks;
    } cases[] = {
        {"down and up on it", {100, 100}, {120, 110}, 1},
        {"down on it, up elsewhere", {100, 100}, {100, 400}, 0},
        {"down elsewhere, up on it", {100, 400}, {100, 100}, 0},
        {"down on it, up on another button", {100, 100}, {400, 100}, 0},
    };
    for (const auto& c : cases) {
        clicks = other = 0;
        Press(c.Down);
        EXPECT_EQ(button.IsPressed(), (c.Down == Vec2{100, 100})) << c.Name;
        Release(c.Up);
        EXPECT_EQ(clicks, c.Clicks) << c.Name;
        EXPECT_EQ(other, 0) << c.Name;
        EXPECT_FALSE(button.IsPressed()) << c.Name;
    }

    // A press and release that arrive within one frame still click.
    clicks = 0;
    engine->GetInput().PointerDown({100, 100});
    engine->GetInput().PointerUp({100, 100});
    engine->RunFrame();
    EXPECT_EQ(clicks, 1);

    clicks = 0;
    button.SetInteractable(false);
    Click({100, 100});
    EXPECT_EQ(clicks, 0) << "disabled";
    EXPECT_EQ(button.CurrentState(), Selectable::State::Disabled);
    EXPECT_EQ(button.Owner().GetComponent<Image>()->Tint, button.Colors.Disabled);

    button.SetInteractable(true);
    button.OnClick.RemoveAllListeners();
    Click({100, 100});
    EXPECT_EQ(clicks, 0) << "listeners removed";
}

TEST(UiEventSystem, ControlsBuiltWithASceneShareOneEventSystemAndClickOnce) {
    EngineConfig config;
    Engine engine(config);
    int clicks = 0;
    engine.RegisterScene(0, {"Menu", [&](Scene& scene) {
                                 auto& root = scene.CreateObject("Canvas");
                                 root.AddComponent<Canvas>();
                                 ui::Build(root).Button("A", "A", [&] { ++clicks; }).Anchors({0, 0}, {0.5f, 0.5f});
                                 ui::Build(root).Button("B", "B").Anchors({0.5f, 0.5f}, {1, 1});
                             }, {}});
    engine.LoadScene(0);
    engine.RunFrame();
    EXPECT_EQ(engine.FindComponents<EventSystem>(true).size(), 1u);
    engine.GetInput().PointerDown({100, 100});
    engine.RunFrame();
    engine.GetInput().PointerUp({100, 100});
    engine.RunFrame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, AFullScreenShadeOnTopBlocksTheButtonsBeneath) {
    int clicks = 0, closes = 0;
    MakeButton(*canvas, "Play", {100, 100}, {400, 200}, &clicks);
    auto popup = ui::Build(engine->CreateObject("PopupCanvas"));
    popup.Object().AddComponent<Canvas>();
    auto shade = popup.Panel("Shade").Color({0, 0, 0, 0.6f});
    MakeButton(shade.Object(), "Close", {600, 1500}, {300, 150}, &closes);

    Click({100, 100});
    EXPECT_EQ(clicks, 0);
    Click({350, 780});
    EXPECT_EQ(closes, 1) << "the popup's own button still works";

    shade.Object().SetActive(false);
    Click({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiEvents, PressingSelectsAndTheSelectionShowsOnTheTint) {
    int unused = 0;
    auto& a = MakeButton(*canvas, "A", {100, 100}, {400, 200}, &unused);
    auto& b = MakeButton(*canvas, "B", {600, 100}, {400, 200}, &unused);
    Press({100, 100});
    EXPECT_EQ(a.CurrentState(), Selectable::State::Pressed);
    EXPECT_EQ(a.Owner().GetComponent<Image>()->Tint, a.Colors.Pressed);
    Release({100, 100});
    EXPECT_EQ(Events().Selected(), &a);
    EXPECT_EQ(a.CurrentState(), Selectable::State::Selected);

    b.Select();
    EXPECT_EQ(Events().Selected(), &b);
    EXPECT_EQ(a.CurrentState(), Selectable::State::Highlighted) << "the mouse is still over it";
    MoveTo({520, 900});
    EXPECT_EQ(a.CurrentState(), Selectable::State::Normal);
    EXPECT_EQ(a.Owner().GetComponent<Image>()->Tint, a.Colors.Normal);
    b.Owner().SetActive(false);
    EXPECT_EQ(Events().Selected(), nullptr) << "a hidden control gives up the selection";
}

TEST_F(UiEvents, ATogglesFlipsOnClickAndShowsItsGraphicWhileOn) {
    auto t = ui::Build(*canvas).Panel("Sound").Fixed({0, 0}, {200, 200}).Pivot({0, 0});
    auto& toggle = t.Object().AddComponent<Toggle>();
    auto& mark = *t.Panel("Check").GetImage();
    toggle.Graphic = Ref<Image>(&mark);
    toggle.SetIsOnWithoutNotify(false);
    std::vector<bool> heard;
    toggle.OnValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    Click({50, 50});
    Click({50, 50});
    Click({50, 50});
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(mark.Enabled());
    toggle.SetInteractable(false);
    Click({50, 50});
    EXPECT_TRUE(toggle.IsOn());
}

TEST_F(UiEvents, DraggingASliderMapsThePointerToItsValue) {
    // 100..400 px wide, 50 px high.
    auto s = ui::Build(*canvas).Panel("Volume").Fixed({0, 0}, {600, 100}, {200, 200}).Pivot({0, 0});
    auto& slider = s.Object().AddComponent<Slider>();
    auto& fill = *s.Panel("Fill").GetImage();
    slider.FillImage = Ref<Image>(&fill);
    auto& handle = s.Panel("Handle").Fixed({0, 0.5f}, {40, 120}).Rect();
    slider.Handle = Ref<RectTransform>(&handle);
    std::vector<float> heard;
    slider.OnValueChanged.AddListener([&](float v) { heard.push_back(v); });

    Press({100, 125});
    EXPECT_FLOAT_EQ(slider.Value(), 0);
    struct {
        float X, Value;
    } drag[] = {{175, 0.25f}, {250, 0.5f}, {460, 1}, {40, 0}, {370, 0.9f}};
    for (const auto& d : drag) {
        MoveTo({d.X, 200}); // off the slider's height: the drag keeps it
        EXPECT_NEAR(slider.Value(), d.Value, 1e-5f) << d.X;
    }
    Release({370, 200});
    EXPECT_NEAR(fill.FillAmount, 0.9f, 1e-5f);
    EXPECT_NEAR(handle.ScreenRect().Center().x, 370, 1e-3f) << "the handle follows the value";
    EXPECT_EQ(fill.Fill, Image::FillMethod::Horizontal);
    ASSERT_EQ(heard.size(), 5u) << "no change is heard at the start (the value was 0 already)";
    EXPECT_NEAR(heard.back(), 0.9f, 1e-5f);

    // Selected: the arrow keys step it.
    engine->GetInput().KeyDown(Key::Left);
    engine->RunFrame();
    engine->GetInput().KeyUp(Key::Left);
    engine->RunFrame();
    EXPECT_NEAR(slider.Value(), 0.8f, 1e-5f);
}

class ScrollViewTest : public UiEvents {
protected:
    ScrollViewTest() {
        // Viewport 100..400 x 200..600 px (600 x 800 units); content 2000 units
        // high (1000 px), pinned to the viewport's top.
        auto v = ui::Build(*canvas).Panel("List").Fixed({0, 0}, {600, 800}, {200, 400}).Pivot({0, 0});
        view = &v.Object().AddComponent<ScrollView>();
        auto c = v.Node("Content");
        c.Rect().AnchorMin = {0, 1};
        c.Rect().AnchorMax = {1, 1};
        c.Rect().Pivot = {0.5f, 1};
        c.Rect().SizeDelta = {0, 2000};
        content = &c.Rect();
        view->Content = Ref<RectTransform>(content);
        view->OnDragBegin.AddListener([this](const PointerEvent&) { ++begins; });
        view->OnDrag.AddListener([this](const PointerEvent&) { ++drags; });
        view->OnDragEnd.AddListener([this](const PointerEvent&) { ++ends; });
        item = &MakeButton(c.Object(), "Item", {0, 0}, {600, 200}, &itemClicks);
        item->Owner().GetComponent<RectTransform>()->AnchorMin = {0, 1};
        item->Owner().GetComponent<RectTransform>()->AnchorMax = {0, 1};
        item->Owner().GetComponent<RectTransform>()->Pivot = {0, 1};
    }
    float Y() const { return content->AnchoredPosition.y; }

    ScrollView* view = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
    int itemClicks = 0, begins = 0, drags = 0, ends = 0;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentAndTellsItsListeners) {
    Press({250, 300});
    MoveTo({250, 305}); // under the threshold: no drag yet
    EXPECT_EQ(begins, 0);
    MoveTo({250, 350});
    MoveTo({250, 400});
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(drags, 2);
    EXPECT_FLOAT_EQ(Y(), 200) << "100 px at half scale";
    view->Inertia = false;
    Release({250, 400});
    EXPECT_EQ(ends, 1);
    engine->RunFrame();
    EXPECT_FLOAT_EQ(Y(), 200);
}

TEST_F(ScrollViewTest, AReleasedFlickGlidesOnSlowsDownAndStaysInBounds) {
    Press({250, 250});
    for (int i = 1; i <= 6; ++i) MoveTo({250, 250.0f + 20 * i});
    float released = Y();
    EXPECT_FLOAT_EQ(released, 240);
    ASSERT_GT(view->Velocity().y, 0);
    Release({250, 370});
    float afterOne = Y();
    EXPECT_GT(afterOne, released) << "glides on after release";
    for (int i = 0; i < 60; ++i) engine->RunFrame();
    float later = Y();
    engine->RunFrame();
    EXPECT_LT(Y() - later, afterOne - released) << "slows down";
    for (int i = 0; i < 600 && view->Velocity() != Vec2{0, 0}; ++i) engine->RunFrame();
    EXPECT_EQ(view->Velocity(), Vec2(0, 0));
    EXPECT_LE(Y(), 1200.0f) << "content 2000 high in an 800 high view";

    // Dragged far past either end, it stops at the end.
    Press({250, 250});
    MoveTo({250, 950});
    EXPECT_FLOAT_EQ(Y(), 1200);
    MoveTo({250, -2000});
    EXPECT_NEAR(Y(), 0, 1e-3f);
    Release({250, -2000});
}

TEST_F(ScrollViewTest, DraggingTheListCancelsTheClickOfTheItemPressedAndClipsWhatIsOutside) {
    // The item is the top 100 px of the viewport: 500..600.
    Press({250, 550});
    MoveTo({250, 580});
    Release({250, 580});
    EXPECT_EQ(itemClicks, 0);
    EXPECT_EQ(begins, 1);

    content->AnchoredPosition = {0, 0};
    Click({250, 550});
    EXPECT_EQ(itemClicks, 1);

    // Scrolled so the item sits above the viewport: it cannot be hit there.
    content->AnchoredPosition = {0, 300};
    EXPECT_EQ(Events().HitTest({250, 650}), nullptr);
    ASSERT_NE(Events().HitTest({250, 580}), nullptr);
    EXPECT_EQ(Events().HitTest({250, 580})->Path(), "Canvas/List");
}

} // namespace
