// Where UI rectangles land: canvas fitting on portrait screens and as a
// letterbox on a landscape (TV) screen, rect transforms inside their parent,
// and the anchor placement of images that have no rect transform.
#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiLayout.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
    EXPECT_NEAR(actual.width, expected.width, 0.01f) << what;
    EXPECT_NEAR(actual.height, expected.height, 0.01f) << what;
}

struct Placement {
    Vec2 AnchorMin, AnchorMax, Pivot, Position, Size;
};

struct LayoutCase {
    const char* Name;
    int ScreenWidth, ScreenHeight;
    Placement Panel;
    Rect Expected;
    /// A child anchored to the panel's lower-right quarter.
    Rect ExpectedInner;
};

const Placement INSET{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}};
const Placement TOP_BAR{{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {400, 100}};
const Placement CORNER{{0, 0}, {0.5f, 0.25f}, {0, 0}, {20, 30}, {10, -20}};

// Reference 1080x1920, match 0.5: scale 0.5 at 540x960, sqrt(1.25) at
// 1080x2400; at 1920x1080 the portrait view is 607.5 px wide, centred.
const LayoutCase CASES[] = {
    {"inset, small phone", 540, 960, INSET, {25, 50, 490, 860}, {270, 50, 245, 430}},
    {"top bar, small phone", 540, 960, TOP_BAR, {170, 885, 200, 50}, {270, 885, 100, 25}},
    {"corner, small phone", 540, 960, CORNER, {10, 15, 275, 230}, {147.5f, 15, 137.5f, 115}},
    {"inset, tall phone", 1080, 2400, INSET, {55.902f, 111.803f, 968.197f, 2176.393f}, {540, 111.803f, 484.098f, 1088.197f}},
    {"top bar, tall phone", 1080, 2400, TOP_BAR, {316.393f, 2232.295f, 447.214f, 111.803f}, {540, 2232.295f, 223.607f, 55.902f}},
    {"corner, tall phone", 1080, 2400, CORNER, {22.361f, 33.541f, 551.180f, 577.639f}, {297.951f, 33.541f, 275.590f, 288.820f}},
    {"inset, TV", 1920, 1080, INSET, {684.375f, 56.25f, 551.25f, 967.5f}, {960, 56.25f, 275.625f, 483.75f}},
    {"top bar, TV", 1920, 1080, TOP_BAR, {847.5f, 995.625f, 225, 56.25f}, {960, 995.625f, 112.5f, 28.125f}},
    {"corner, TV", 1920, 1080, CORNER, {667.5f, 16.875f, 309.375f, 258.75f}, {822.188f, 16.875f, 154.688f, 129.375f}},
};

TEST(UiLayout, RectTransformsLayOutInTheirParentAtEveryScreenSize) {
    for (const auto& c : CASES) {
        EngineConfig config;
        config.WindowWidth = c.ScreenWidth;
        config.WindowHeight = c.ScreenHeight;
        Engine engine(config);
        auto& root = engine.CreateObject("Canvas");
        root.AddComponent<Canvas>();
        auto& panel = root.CreateChild("Panel");
        auto& rt = panel.AddComponent<RectTransform>();
        rt.AnchorMin = c.Panel.AnchorMin;
        rt.AnchorMax = c.Panel.AnchorMax;
        rt.Pivot = c.Panel.Pivot;
        rt.AnchoredPosition = c.Panel.Position;
        rt.SizeDelta = c.Panel.Size;
        auto& inner = panel.CreateChild("Inner").AddComponent<RectTransform>();
        inner.SetStretch({0.5f, 0}, {1, 0.5f});
        // An image under the inner rectangle, with no rect transform of its own,
        // lies where the inner one does.
        auto& img = inner.Owner().CreateChild("Fill").AddComponent<Image>();

        ExpectRect(rt.ScreenRect(), c.Expected, c.Name);
        ExpectRect(inner.ScreenRect(), c.ExpectedInner, std::string(c.Name) + " (inner)");
        ExpectRect(img.PixelRect(static_cast<float>(c.ScreenWidth), static_cast<float>(c.ScreenHeight)),
                   c.ExpectedInner, std::string(c.Name) + " (image)");
    }
}

TEST(UiLayout, CanvasScaleFollowsMatchOnPortraitScreensAndFitsWholeOnLandscapeOnes) {
    struct {
        float Width, Height, Match, Scale;
        Rect Area;
    } cases[] = {
        {540, 960, 0, 0.5f, {0, 0, 540, 960}},
        {1080, 2400, 0, 1, {0, 0, 1080, 2400}},
        {1080, 2400, 1, 1.25f, {0, 0, 1080, 2400}},
        {1280, 720, 0.5f, 0.375f, {437.5f, 0, 405, 720}},
        // Wider than tall but short: still letterboxed by the height.
        {3000, 1000, 0, 1000.0f / 1920, {(3000 - 562.5f) / 2, 0, 562.5f, 1000}},
    };
    for (const auto& c : cases) {
        auto fit = Canvas::FitTo(Canvas::PORTRAIT_REFERENCE, c.Match, c.Width, c.Height);
        std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height);
        EXPECT_NEAR(fit.Scale, c.Scale, 1e-4f) << what;
        ExpectRect(fit.Area, c.Area, what);
    }
}

TEST(UiLayout, AnchorsWithoutARectTransformAreFractionsOfTheCanvasInAPlainHierarchy) {
    EngineConfig config;
    config.WindowWidth = 1920;
    config.WindowHeight = 1080;
    Engine engine(config);
    auto& root = engine.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    auto& logo = root.CreateChild("Logo").AddComponent<Image>();
    logo.anchorMin = {0.25f, 0.5f};
    logo.anchorMax = {0.75f, 0.75f};
    auto& part = logo.Owner().CreateChild("Part").AddComponent<Image>();
    part.anchorMin = {0, 0};
    part.anchorMax = {0.5f, 0.5f};
    part.preserveAspect = 1;
    auto& label = logo.Owner().CreateChild("Title").AddComponent<Label>();
    label.anchorMin = {0.1f, 0.1f};
    label.anchorMax = {0.9f, 0.2f};

    // The canvas: 607.5 x 1080 from x = 656.25.
    ExpectRect(logo.PixelRect(1920, 1080), {808.125f, 540, 303.75f, 270}, "logo");
    // Half the canvas each way (303.75 x 540), squared and centred.
    ExpectRect(part.PixelRect(1920, 1080), {656.25f, 118.125f, 303.75f, 303.75f}, "part");
    ExpectRect(label.PixelRect(1920, 1080), {717, 108, 486, 108}, "label");
    EXPECT_EQ(label.Style(UiLayout::Of(label.Owner(), 1920, 1080).Root.height).PixelSize,
              static_cast<int>(std::lround(label.lineHeight * 1080)));
}

TEST(UiLayout, NativeSizeIsTheSpritesPixelsInReferenceUnits) {
    Engine engine; // 540 x 960: half scale
    auto& root = engine.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    auto& icon = root.CreateChild("Icon");
    auto& rt = icon.AddComponent<RectTransform>();
    rt.SetStretch({0.5f, 0.5f}, {0.9f, 0.9f});
    auto& img = icon.AddComponent<Image>();
    img.SetNativeSize();
    ExpectRect(rt.ScreenRect(), {270, 480, 216, 384}, "no sprite: unchanged");
    img.Sprite = std::make_shared<Texture>(64, 32);
    img.SetNativeSize();
    ExpectRect(rt.ScreenRect(), {254, 472, 32, 16}, "64 x 32 units centred on the anchor");
}

// A popup's open animation scales its panel: the panel, what it holds and
// its texts grow about the panel's pivot, and hit areas follow what is drawn.
TEST(UiLayout, ALocalScaleGrowsTheRectangleAboutItsPivotWithItsChildrenAndTexts) {
    Engine engine; // 540 x 960: half scale
    auto& root = engine.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    auto& panel = root.CreateChild("Panel");
    auto& rt = panel.AddComponent<RectTransform>();
    rt.SetFixed({0.5f, 0.5f}, {400, 200}); // 200 x 100 pixels about (270, 480)
    auto& child = panel.CreateChild("Button").AddComponent<RectTransform>();
    child.SetFixed({0, 0}, {100, 50}, {50, 25}); // its lower-left quarter
    auto& text = child.Owner().AddComponent<Label>();
    struct {
        Vec3 Scale;
        Vec2 Pivot;
        Rect Panel, Child;
        float Zoom;
    } cases[] = {
        {Vec3(1), {0.5f, 0.5f}, {170, 430, 200, 100}, {170, 430, 50, 25}, 1},
        {Vec3(0.5f), {0.5f, 0.5f}, {220, 455, 100, 50}, {220, 455, 25, 12.5f}, 0.5f},
        {Vec3(1.2f), {0.5f, 0.5f}, {150, 420, 240, 120}, {150, 420, 60, 30}, 1.2f},
        // About the lower-left corner: that corner stays.
        {Vec3(2), {0, 0}, {170, 430, 400, 200}, {170, 430, 100, 50}, 2},
        // Mirroring is not drawn: a negative scale collapses the rectangle.
        {Vec3(-1), {0.5f, 0.5f}, {270, 480, 0, 0}, {270, 480, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        std::string what = "scale " + std::to_string(c.Scale.x) + ", pivot " + std::to_string(c.Pivot.x);
        rt.Pivot = c.Pivot;
        rt.SetFixed({0.5f, 0.5f}, {400, 200}, {c.Pivot.x * 400 - 200, c.Pivot.y * 200 - 100});
        panel.GetTransform().LocalScale = c.Scale;
        ExpectRect(rt.ScreenRect(), c.Panel, what);
        ExpectRect(child.ScreenRect(), c.Child, what + " (child)");
        EXPECT_FLOAT_EQ(UiLayout::Of(text.Owner(), 540, 960).Zoom, c.Zoom) << what;
    }
}

} // namespace
