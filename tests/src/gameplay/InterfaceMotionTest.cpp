// Interface motion on game time: slides, alpha eases and typing end where and
// when they should and stand still under pause; typing's finish calls back
// once; text boxes follow their text; rows of cells stay laid out on any
// window shape.
#include "gameplay/InterfaceMotion.h"
#include "engine/core/Engine.h"
#include "engine/render/RichText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace tambrell;

namespace {

class InterfaceMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
    }
    void RunUntil(double seconds) {
        while (engine.GetTime().GameTime() < seconds - 1e-9) engine.RunFrame();
    }
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.FixedFrameTime = 0.01;
        return c;
    }
    engine::Engine engine{Config()};
};

/// Letters of a label's text not hidden by a transparent colour tag.
int ShownLetters(const engine::Label& label) {
    auto rich = engine::RichText::Parse(label.text);
    int n = 0;
    for (std::size_t i = 0; i < rich.Visible.size(); ++i) {
        const auto* run = rich.ColorAt(i);
        if (!run || !run->Tagged || run->Value.a > 0) ++n;
    }
    return n;
}

} // namespace

TEST_F(InterfaceMotionTest, MotionsReachTheirEndAtTheRightGameTimeAndStandStillWhenPaused) {
    struct Case {
        const char* name;
        /// Starts the behaviour; returns how to read its value.
        std::function<std::function<float()>(engine::Engine&)> start;
        float startValue;
        double notYet; // seconds of game time after the start
        double done;
        float endValue;
    };
    const Case cases[] = {
        {"slide up 100 over 0.5 s",
         [](engine::Engine& e) {
             e.BeginBuild();
             auto& o = e.CreateObject("Slide");
             auto& rect = o.AddComponent<engine::RectTransform>();
             rect.AnchoredPosition = {10, 20};
             auto& t = o.AddComponent<TransitionAnimation>();
             t.Rect = engine::Ref<engine::RectTransform>(&rect);
             t.Type = TransitionAnimation::Direction::Up;
             t.Distance = 100;
             t.Duration = 0.5f;
             e.EndBuild();
             t.Play();
             return std::function<float()>([&rect] { return rect.AnchoredPosition.y - 20 + rect.AnchoredPosition.x - 10; });
         },
         0, 0.45, 0.52, 100},
        {"slide left 40 over 0.2 s",
         [](engine::Engine& e) {
             e.BeginBuild();
             auto& o = e.CreateObject("SlideLeft");
             auto& rect = o.AddComponent<engine::RectTransform>();
             auto& t = o.AddComponent<TransitionAnimation>();
             t.Rect = engine::Ref<engine::RectTransform>(&rect);
             t.Type = TransitionAnimation::Direction::Left;
             t.Distance = 40;
             t.Duration = 0.2f;
             e.EndBuild();
             t.Play();
             return std::function<float()>([&rect] { return -rect.AnchoredPosition.x + rect.AnchoredPosition.y; });
         },
         0, 0.15, 0.22, 40},
        // Gap shrinks by 5 % per 0.01 s frame: within 0.01 after 90 frames.
        {"alpha 0 to 1 at speed 5",
         [](engine::Engine& e) {
             auto& o = e.CreateObject("Fade");
             auto& image = o.AddComponent<engine::Image>();
             auto& t = o.AddComponent<TweenColorAlpha>();
             t.Graphic = engine::Ref<engine::SceneObject>(&o);
             t.From = 0;
             t.To = 1;
             t.Speed = 5;
             t.Play();
             return std::function<float()>([&image] { return image.Alpha(); });
         },
         0, 0.85, 0.95, 1},
        {"typing three letters at 0.1 s each",
         [](engine::Engine& e) {
             auto& o = e.CreateObject("Typing");
             auto& label = o.AddComponent<engine::Label>();
             auto& t = o.AddComponent<TypingText>();
             t.Text = engine::Ref<engine::Label>(&label);
             t.SecondPerLetter = 0.1f;
             t.Progress("Hey", nullptr);
             return std::function<float()>([&label] { return static_cast<float>(ShownLetters(label)); });
         },
         0, 0.28, 0.32, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = c.start(engine);
        EXPECT_FLOAT_EQ(read(), c.startValue);
        engine.GetTime().SetTimeScale(0);
        for (int i = 0; i < 30; ++i) engine.RunFrame();
        EXPECT_FLOAT_EQ(read(), c.startValue);
        engine.GetTime().SetTimeScale(1);
        double t0 = engine.GetTime().GameTime();
        RunUntil(t0 + c.notYet);
        EXPECT_LT(read(), c.endValue - 1e-3f);
        EXPECT_GT(read(), c.startValue);
        RunUntil(t0 + c.done);
        EXPECT_FLOAT_EQ(read(), c.endValue);
    }
}

TEST_F(InterfaceMotionTest, AlphaEaseOnALabelWithNoSpeedNeverEnds) {
    auto& o = engine.CreateObject("Label");
    auto& label = o.AddComponent<engine::Label>();
    auto& t = o.AddComponent<TweenColorAlpha>();
    t.Graphic = engine::Ref<engine::SceneObject>(&o);
    t.From = 0.3f;
    t.To = 1;
    t.Speed = 0;
    t.Play();
    RunUntil(2);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_FLOAT_EQ(label.Alpha(), 0.3f);
}

TEST_F(InterfaceMotionTest, TypingFinishShowsTheTextAndCallsBackOnce) {
    auto& o = engine.CreateObject("Typing");
    auto& label = o.AddComponent<engine::Label>();
    auto& t = o.AddComponent<TypingText>();
    t.Text = engine::Ref<engine::Label>(&label);
    int calls = 0;

    // From the start the whole text is there, only transparent.
    t.Progress("Hello there", [&] { ++calls; });
    EXPECT_EQ(engine::RichText::Parse(label.text).Visible, "Hello there");
    EXPECT_EQ(ShownLetters(label), 0);
    RunUntil(0.12);
    EXPECT_GT(ShownLetters(label), 0);
    EXPECT_LT(ShownLetters(label), 11);

    t.Finish();
    EXPECT_EQ(label.text, "Hello there");
    EXPECT_EQ(calls, 1);
    t.Finish();
    RunUntil(1.5);
    EXPECT_EQ(label.text, "Hello there");
    EXPECT_EQ(calls, 1);

    // Typed to the end on its own: one call, and a later Finish does nothing.
    t.Progress("Hi", [&] { ++calls; });
    RunUntil(2);
    EXPECT_FALSE(t.IsTyping());
    EXPECT_EQ(label.text, "Hi");
    EXPECT_EQ(calls, 2);
    t.Finish();
    EXPECT_EQ(calls, 2);

    // Counts are in UTF-16 units; a count inside a character cuts before it.
    struct Cut {
        const char* text;
        std::size_t units;
        const char* shown;
    };
    for (const Cut& c : {Cut{"Héllo", 2, "Hé"}, Cut{"a\xF0\x9F\x98\x80" "b", 2, "a"},
                         Cut{"a\xF0\x9F\x98\x80" "b", 3, "a\xF0\x9F\x98\x80"}, Cut{"ab", 0, ""}}) {
        SCOPED_TRACE(c.text);
        std::string partial = TypingText::Partial(c.text, c.units);
        EXPECT_EQ(partial.substr(0, partial.find('<')), c.shown);
        EXPECT_EQ(engine::RichText::Parse(partial).Visible, c.text);
    }
    EXPECT_EQ(TypingText::Utf16Length("a\xF0\x9F\x98\x80" "é"), 4u);
}

TEST_F(InterfaceMotionTest, TextBoxTakesItsTextsHeight) {
    const float w = static_cast<float>(engine.ScreenWidth()), h = static_cast<float>(engine.ScreenHeight());
    engine.BeginBuild();
    auto& o = engine.CreateObject("Policy");
    auto& rect = o.AddComponent<engine::RectTransform>();
    rect.AnchorMin = {0.1f, 0.5f};
    rect.AnchorMax = {0.9f, 0.6f}; // a stretched height: only the delta is changed
    auto& label = o.AddComponent<engine::Label>();
    label.lineHeight = 0.025f;
    label.alignment = engine::TextStyle::Alignment::TopLeft;
    label.text = "Short";
    auto& size = o.AddComponent<DynamicTextSize>();
    size.Text = engine::Ref<engine::Label>(&label);
    size.Rect = engine::Ref<engine::RectTransform>(&rect);
    engine.EndBuild();

    float one = label.PreferredHeight(w, h);
    EXPECT_GT(one, 0);
    EXPECT_NEAR(rect.ScreenRect().height, one, 0.5f);

    std::string longer;
    for (int i = 0; i < 40; ++i) longer += "<color=#ff0000>word</color> ";
    size.SetText(longer);
    EXPECT_EQ(label.text, longer);
    EXPECT_NEAR(rect.ScreenRect().height, one, 0.5f); // unchanged until asked
    size.SyncSize();
    EXPECT_GT(label.PreferredHeight(w, h), 3 * one);
    EXPECT_NEAR(rect.ScreenRect().height, label.PreferredHeight(w, h), 0.5f);
}

TEST(ContainerTest, FactorsStayFiniteAndPositiveOnEveryWindowShape) {
    for (float aspect : {0.46f, 0.5f, 0.5625f, 0.75f, 1.0f, 1.3333f, 1.5625f, 1.6f, 1.7778f, 2.0f, 2.4f}) {
        SCOPED_TRACE(aspect);
        auto f = Container::FactorsFor(aspect);
        EXPECT_TRUE(std::isfinite(f.Grow) && std::isfinite(f.Shrink));
        EXPECT_GE(f.Grow, Container::MIN_FACTOR);
        EXPECT_GE(f.Shrink, Container::MIN_FACTOR);
    }
    auto portrait = Container::FactorsFor(9.0f / 16.0f);
    EXPECT_FLOAT_EQ(portrait.Grow, 1);
    EXPECT_FLOAT_EQ(portrait.Shrink, 1);
    EXPECT_GT(Container::FactorsFor(0.75f).Grow, 1);
    EXPECT_LT(Container::FactorsFor(0.75f).Shrink, 1);
}

TEST(ContainerTest, LaysOutARowThatNeverFoldsAndDoesNotCompound) {
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{540, 960}, Case{1080, 1920}, Case{1920, 1080}, Case{2400, 1000}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::EngineConfig config;
        config.WindowWidth = c.width;
        config.WindowHeight = c.height;
        engine::Engine e(config);
        e.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
        e.LoadScene(0);
        auto& row = e.CreateObject("Row");
        row.AddComponent<engine::RectTransform>().SetFixed({0.5f, 0.5f}, {10, 10});
        auto& container = row.AddComponent<Container>();
        container.Margin = {20, 10};
        container.Padding = {30, 0};
        std::vector<engine::RectTransform*> cells;
        for (int i = 0; i < 3; ++i) {
            auto& cell = row.CreateChild("Cell").AddComponent<engine::RectTransform>();
            cell.SetFixed({0, 0.5f}, {100, 80});
            cell.Pivot = {0, 0.5f};
            cells.push_back(&cell);
            container.Children.emplace_back(&cell);
        }
        e.RunFrame();
        auto f = Container::FactorsFor(static_cast<float>(c.width) / static_cast<float>(c.height));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(cells[i]->SizeDelta.x, 100 * f.Grow, 1e-3);
            EXPECT_NEAR(cells[i]->AnchoredPosition.x, (100 * f.Grow + 30 * f.Shrink) * i + 20 * f.Grow, 1e-3);
            if (i > 0) {
                EXPECT_GT(cells[i]->AnchoredPosition.x, cells[i - 1]->AnchoredPosition.x + cells[i - 1]->SizeDelta.x);
            }
        }
        auto& own = *row.GetComponent<engine::RectTransform>();
        EXPECT_NEAR(own.SizeDelta.x, 2 * 20 * f.Grow + 3 * 100 * f.Grow + 2 * 30 * f.Shrink, 1e-3);
        EXPECT_NEAR(own.SizeDelta.y, 80 * f.Grow + 2 * 10 * f.Grow, 1e-3);
        container.SynchronizeSize();
        container.SynchronizeSize();
        EXPECT_NEAR(cells[0]->SizeDelta.x, 100 * f.Grow, 1e-3);
    }
}
