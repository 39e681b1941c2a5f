// The UI toolkit drawn in a real window: a rounded button with its label,
// partial fills, a sprite the right way up and a scroll view's clipping. The
// frame is read back in a render hook. Skips when no GL context can be made.
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiBuilder.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

class UiDrawTest : public window_test::WindowFixture {
protected:
    UiDrawTest() : WindowFixture(240, 320) {}

    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped()) return;
        root = &engine->CreateObject("Root");
    }

    /// Window pixels, origin at the lower left.
    Rgb At(float x, float y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(Rgb a, Rgb b, int tolerance = 12) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    int CountBright(const Rect& r) const {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                Rgb c = At(static_cast<float>(x), static_cast<float>(y));
                n += c.r > 200 && c.g > 200 && c.b > 200;
            }
        return n;
    }

    SceneObject* root = nullptr;
};

#define ASSERT_DREW() ASSERT_EQ(width, 240) << engine->GetWindow()->GlDescription()

TEST_F(UiDrawTest, ARoundedButtonShowsItsColourItsLabelAndCutCorners) {
    // 24..216 x 128..192 px; label centred, white.
    auto b = ui::Build(*root).Button("Play", "OK").Anchors({0.1f, 0.4f}, {0.9f, 0.6f}).Color(Color(0.2f, 0.4f, 0.8f));
    b.GetImage()->cornerRadius = 0.4f;
    b.Object().Find("Text")->GetComponent<Label>()->lineHeight = 0.12f;
    engine->RunFrame();
    ASSERT_DREW();

    Rgb blue{51, 102, 204};
    EXPECT_TRUE(Near(At(40, 160), blue)) << "inside, away from the text";
    EXPECT_TRUE(Near(At(25, 129), {0, 0, 0})) << "the corner is cut away";
    EXPECT_TRUE(Near(At(215, 191), {0, 0, 0}));
    EXPECT_TRUE(Near(At(120, 129), blue)) << "the middle of the bottom edge is not";
    EXPECT_GT(CountBright({90, 135, 60, 50}), 30) << "the label is drawn over the button";
    EXPECT_EQ(CountBright({0, 0, 240, 120}), 0);

    // Pressed, it darkens by its pressed tint.
    engine->GetInput().PointerDown({40, 160});
    engine->RunFrame();
    Rgb c = At(40, 160);
    EXPECT_LT(c.b, blue.b - 20);
    EXPECT_GT(c.b, 100);
}

TEST_F(UiDrawTest, FillsShowOnlyTheirPart) {
    // Horizontal, half: 0..120 of 0..240, rows 0..80.
    auto& bar = ui::Build(*root).Panel("Bar").Anchors({0, 0}, {1, 0.25f}).Color({1, 0, 0}).GetImage()[0];
    bar.Fill = Image::FillMethod::Horizontal;
    bar.FillAmount = 0.5f;
    // Radial, a quarter from the top, clockwise: the upper-right quadrant of
    // a 120 x 120 square at 60..180 x 160..280 (centre 120, 220).
    auto& dial = ui::Build(*root).Panel("Dial").Fixed({0.5f, 0.6875f}, {120, 120}).Color({0, 1, 0}).GetImage()[0];
    dial.Fill = Image::FillMethod::Radial360;
    dial.FillAmount = 0.25f;
    engine->RunFrame();
    ASSERT_DREW();

    EXPECT_TRUE(Near(At(60, 40), {255, 0, 0}));
    EXPECT_TRUE(Near(At(180, 40), {0, 0, 0}));
    EXPECT_TRUE(Near(At(150, 250), {0, 255, 0})) << "upper right";
    EXPECT_TRUE(Near(At(90, 250), {0, 0, 0})) << "upper left";
    EXPECT_TRUE(Near(At(150, 190), {0, 0, 0})) << "lower right";

    dial.FillAmount = 0.75f;
    engine->RunFrame();
    EXPECT_TRUE(Near(At(150, 190), {0, 255, 0}));
    EXPECT_TRUE(Near(At(90, 190), {0, 255, 0})) << "lower left, the third quarter";
    EXPECT_TRUE(Near(At(90, 250), {0, 0, 0})) << "upper left, the last quarter";
}

TEST_F(UiDrawTest, ASpriteIsDrawnTheRightWayUpTintedByItsColour) {
    // Red, green on top; blue, white below (rows top first).
    auto texture = std::make_shared<Texture>();
    texture->SetPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    auto& img = ui::Build(*root).Panel("Picture").Anchors({0, 0}, {1, 1}).GetImage()[0];
    img.Sprite = texture;
    engine->RunFrame();
    ASSERT_DREW();
    EXPECT_TRUE(Near(At(60, 240), {255, 0, 0}));
    EXPECT_TRUE(Near(At(180, 240), {0, 255, 0}));
    EXPECT_TRUE(Near(At(60, 80), {0, 0, 255}));
    EXPECT_TRUE(Near(At(180, 80), {255, 255, 255}));

    img.color = {1, 0, 1, 1}; // tinted: white becomes magenta
    engine->RunFrame();
    EXPECT_TRUE(Near(At(180, 80), {255, 0, 255}));

    // Changed pixels are uploaded again.
    texture->Pixels()[0] = 0;
    texture->Pixels()[2] = 255;
    texture->Changed();
    engine->RunFrame();
    EXPECT_TRUE(Near(At(60, 240), {0, 0, 255}));
}

TEST_F(UiDrawTest, AScrollViewClipsItsContentToItsRectangle) {
    // Viewport 60..180 x 80..240; content twice as tall, drawn yellow.
    auto v = ui::Build(*root).Panel("List").Anchors({0.25f, 0.25f}, {0.75f, 0.75f}).Color({0.1f, 0.1f, 0.1f});
    auto& view = v.Object().AddComponent<ScrollView>();
    auto c = v.Panel("Content").Color({1, 1, 0});
    c.Rect().SetStretch({-0.5f, -0.5f}, {1.5f, 1.5f});
    view.Content = Ref<RectTransform>(&c.Rect());
    view.Bounds = ScrollView::Limit::Unrestricted;
    engine->RunFrame();
    ASSERT_DREW();
    EXPECT_TRUE(Near(At(120, 160), {255, 255, 0}));
    EXPECT_TRUE(Near(At(30, 160), {0, 0, 0})) << "the content reaches here, the viewport does not";
    EXPECT_TRUE(Near(At(120, 280), {0, 0, 0}));

    // Drawing after the list is not clipped.
    ui::Build(*root).Panel("After").Anchors({0, 0.9f}, {1, 1}).Color({0, 0, 1});
    engine->RunFrame();
    EXPECT_TRUE(Near(At(10, 310), {0, 0, 255}));
}

} // namespace

TEST_F(UiDrawTest, AnOutlinedShapeDrawsOnlyARingAlongItsEdge) {
    // 24..216 x 128..192 px: a 64-px-high shape, its ring 0.125 x 64 = 8 px.
    struct Case {
        Image::Shape shape;
        const char* name;
    };
    for (Case c : {Case{Image::Shape::Rectangle, "rectangle"}, Case{Image::Shape::Rounded, "rounded"}}) {
        auto ring = ui::Build(*root).Panel(c.name).Anchors({0.1f, 0.4f}, {0.9f, 0.6f}).Color({1, 1, 1, 1});
        ring.GetImage()->shape = c.shape;
        ring.GetImage()->cornerRadius = 0.5f;
        ring.GetImage()->Outline = 0.125f;
        engine->RunFrame();
        ASSERT_DREW();
        EXPECT_TRUE(Near(At(120, 160), {0, 0, 0})) << c.name << ": the middle stays clear";
        EXPECT_TRUE(Near(At(120, 130), {255, 255, 255})) << c.name << ": the bottom edge is drawn";
        EXPECT_TRUE(Near(At(120, 190), {255, 255, 255})) << c.name << ": the top edge is drawn";
        EXPECT_TRUE(Near(At(120, 140), {0, 0, 0})) << c.name << ": the ring is no thicker than asked";
        engine->Destroy(&ring.Object());
        engine->RunFrame();
    }
}
