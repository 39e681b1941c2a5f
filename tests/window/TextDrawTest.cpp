// Labels drawn in a real window: the frame is read back inside a render hook
// (after the scenes are drawn, before the frame is shown) and its pixels
// checked. Skips when no GL context can be made.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

// An inclusive pixel box that starts inside out, so the first pixel folded in with min and max
// sets all four sides. Until then maxX is -1 and the centres mean nothing.
struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool Empty() const { return maxX < 0; }
    float CenterX() const { return (minX + maxX) / 2.0f; }
    float CenterY() const { return (minY + maxY) / 2.0f; }
};

class TextDrawTest : public window_test::WindowFixture {
protected:
    TextDrawTest() : WindowFixture(240, 320) {}

    // GTEST_SKIP in the base leaves just the base function, so a derived set-up has to test
    // IsSkipped() itself before it goes on.
    void SetUp() override {
        // With no display at all, the offscreen driver still gives a context.
        WindowFixture::SetUp();
        if (IsSkipped()) return;
    }

    // The anchors are fractions of the parent's rectangle, or of the window without a parent,
    // measured from the lower left. In this 240 x 320 window {0.2, 0.4} to {0.8, 0.6} covers
    // 48..192 x 128..192 px.
    Label& AddLabel(const std::string& text, Vec2 min, Vec2 max, SceneObject* parent = nullptr) {
        auto& o = parent ? parent->CreateChild("Label") : engine->CreateObject("Label");
        auto& l = o.AddComponent<Label>();
        l.text = text;
        l.lineHeight = 0.08f;
        l.anchorMin = min;
        l.anchorMax = max;
        return l;
    }

    Rect PixelRect(const Label& l) const {
        return l.PixelRect(static_cast<float>(engine->ScreenWidth()), static_cast<float>(engine->ScreenHeight()));
    }

    // Four bytes a pixel, row 0 at the bottom: at width 240, (2, 1) starts at byte (240 + 2) * 4 =
    // 968. The render hook replaces `pixels` each frame, so fetch the pointer again after
    // RunFrame.
    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }

    /// Lit pixels (any channel above `threshold`) inside or outside `r`, and
    /// the box around those inside.
    int CountLit(const Rect& r, bool inside, int threshold = 0, Box* box = nullptr) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = At(x, y);
                bool lit = p[0] > threshold || p[1] > threshold || p[2] > threshold;
                // Half open, so a pixel on the right or top edge counts as outside.
                bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                if (!lit || in != inside) continue;
                ++n;
                // The box is widened, never reset: pass a fresh one for each measurement.
                if (box) {
                    box->minX = std::min(box->minX, x), box->maxX = std::max(box->maxX, x);
                    box->minY = std::min(box->minY, y), box->maxY = std::max(box->maxY, y);
                }
            }
        return n;
    }

};

} // namespace

TEST_F(TextDrawTest, WhiteTextLightsPixelsInsideItsRectAndNoneOutside) {
    auto& label = AddLabel("Héllo €5", {0.2f, 0.4f}, {0.8f, 0.6f});
    engine->RunFrame();
    // The width stays 0 until the hook has read a frame. It must also equal the screen width,
    // since PixelRect works in screen size and CountLit in read-back size.
    ASSERT_EQ(width, engine->ScreenWidth());
    Rect r = PixelRect(label);
    EXPECT_GT(CountLit(r, true, 200), 30) << engine->GetWindow()->GlDescription();
    // With the threshold at 0 even a faint smoothed edge outside the rectangle fails, which relies
    // on the black clear colour.
    EXPECT_EQ(CountLit(r, false), 0);
}

TEST_F(TextDrawTest, AlignmentPlacesTheBlockInItsRect) {
    using A = TextStyle::Alignment;
    struct Case {
        A align;
        int column, row; // expected third of the rect: 0 left/top, 1 middle, 2 right/bottom
    };
    auto& label = AddLabel("Ok", {0.05f, 0.1f}, {0.95f, 0.9f});
    for (const Case& c : {Case{A::TopLeft, 0, 0}, Case{A::Center, 1, 1}, Case{A::BottomRight, 2, 2},
                          Case{A::Left, 0, 1}, Case{A::Top, 1, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.align));
        label.alignment = c.align;
        engine->RunFrame();
        Rect r = PixelRect(label);
        Box box;
        ASSERT_GT(CountLit(r, true, 128, &box), 10);
        // The rectangle is 12..228 px wide, so a third is 72 px: text centred at x = 120 gives
        // (120 - 12) / 72 = 1.5, column 1.
        int column = static_cast<int>((box.CenterX() - r.x) / (r.width / 3));
        int rowFromBottom = static_cast<int>((box.CenterY() - r.y) / (r.height / 3));
        EXPECT_EQ(column, c.column);
        // Pixel rows count up from the bottom but the cases count from the top, hence the flip: a
        // block in the upper third gives 2, then row 0.
        EXPECT_EQ(2 - rowFromBottom, c.row);
    }
}

TEST_F(TextDrawTest, SharesThePassWithImagesInHierarchyOrder) {
    auto& panel = engine->CreateObject("Panel");
    auto& back = panel.AddComponent<Image>();
    back.color = Color(0, 0, 1);
    back.anchorMin = {0.1f, 0.5f};
    back.anchorMax = {0.9f, 0.9f};
    // As a child of the panel with unit anchors of its own parent's rectangle, the label lies
    // within the panel and is drawn after it.
    AddLabel("HHHH", back.anchorMin, back.anchorMax, &panel);
    // An image after the label: drawn with the shape program again.
    auto& after = engine->CreateObject("After").AddComponent<Image>();
    after.color = Color(0, 1, 0);
    after.anchorMin = {0.1f, 0.1f};
    after.anchorMax = {0.3f, 0.2f};
    engine->RunFrame();

    Rect backRect = back.PixelRect(static_cast<float>(width), static_cast<float>(height));
    int white = 0, blue = 0;
    for (int y = static_cast<int>(backRect.y); y < backRect.y + backRect.height; ++y)
        for (int x = static_cast<int>(backRect.x); x < backRect.x + backRect.width; ++x) {
            const std::uint8_t* p = At(x, y);
            // The panel has no red, so strong red can come only from the text. Smoothed glyph
            // edges fall between the two tests and count as neither.
            if (p[0] > 200 && p[2] > 200) ++white;
            else if (p[0] < 10 && p[2] > 200) ++blue;
        }
    EXPECT_GT(white, 30); // text over its panel, not under it
    EXPECT_GT(blue, white);
    // The middle of the green image, pixel (48, 48).
    const std::uint8_t* green = At(static_cast<int>(0.2f * width), static_cast<int>(0.15f * height));
    EXPECT_GT(green[1], 200);
    EXPECT_LT(green[0], 10);
}

TEST_F(TextDrawTest, TexturesAreCachedAcrossFramesAndColoursAndDroppedWhenUnused) {
    TextRenderer& text = engine->GetRenderer()->Text();
    auto& label = AddLabel("Score 42", {0.1f, 0.4f}, {0.9f, 0.6f});
    engine->RunFrame();
    auto made = text.TexturesMade();
    for (int i = 0; i < 5; ++i) engine->RunFrame();
    EXPECT_EQ(text.TexturesMade(), made);

    // Colour is applied when the texture is drawn, so a new colour must not cost a new texture.
    label.color = Color(1, 0, 0);
    engine->RunFrame();
    EXPECT_EQ(text.TexturesMade(), made);
    Box box;
    ASSERT_GT(CountLit(PixelRect(label), true, 200, &box), 10);
    // Looks for the reddest pixel, as the box's corner may be background or a dim glyph edge.
    const std::uint8_t* p = At(box.minX, box.minY);
    for (int y = box.minY; y <= box.maxY; ++y)
        for (int x = box.minX; x <= box.maxX; ++x)
            if (At(x, y)[0] > p[0]) p = At(x, y);
    EXPECT_GT(p[0], 200);
    EXPECT_EQ(p[1], 0); // tinted red, no green left
    EXPECT_EQ(p[2], 0);

    label.text = "Score 43";
    engine->RunFrame();
    EXPECT_EQ(text.TexturesMade(), made + 1);

    // An inactive label is not drawn, so its texture goes unused. After this many frames the
    // textures of both "Score 42" and "Score 43" must be gone.
    label.Owner().SetActive(false);
    for (int i = 0; i < TextRenderer::UNUSED_FRAMES_KEPT; ++i) engine->RunFrame();
    EXPECT_EQ(text.CachedTextures(), 0u);
}

// A popup's panel scales as it opens: its label is drawn at the panel's
// scale about the same centre, from the one texture laid out at its own size.
TEST_F(TextDrawTest, ALabelOfAScaledPanelIsDrawnAtItsScaleFromOneTexture) {
    TextRenderer& text = engine->GetRenderer()->Text();
    auto& panel = engine->CreateObject("Panel");
    panel.AddComponent<RectTransform>().SetStretch({0.1f, 0.3f}, {0.9f, 0.7f});
    auto& label = AddLabel("HHHH", {0, 0}, {1, 1}, &panel);
    label.lineHeight = 0.06f;
    engine->RunFrame();
    auto made = text.TexturesMade();
    Box full;
    // Counts over the whole window, because at scale 1.6 the text may reach past the panel's
    // original rectangle.
    ASSERT_GT(CountLit({0, 0, static_cast<float>(width), static_cast<float>(height)}, true, 128, &full), 20);
    for (float scale : {0.5f, 1.6f}) {
        SCOPED_TRACE(scale);
        panel.GetTransform().LocalScale = Vec3(scale);
        engine->RunFrame();
        Box box;
        ASSERT_GT(CountLit({0, 0, static_cast<float>(width), static_cast<float>(height)}, true, 128, &box), 5);
        float expected = static_cast<float>(full.maxX - full.minX) * scale;
        // The slack grows with the size: a 100 px block at scale 0.5 should span 50 px, give or
        // take 3 + 4 = 7.
        EXPECT_NEAR(static_cast<float>(box.maxX - box.minX), expected, 3 + expected * 0.08f);
        EXPECT_NEAR(box.CenterX(), full.CenterX(), 2);
        EXPECT_NEAR(box.CenterY(), full.CenterY(), 2);
    }
    EXPECT_EQ(text.TexturesMade(), made) << "no texture of its own for each step of a scale";
}

TEST_F(TextDrawTest, MissingDefaultFontDrawsNoTextButLabelsWithTheirOwnFontStillShow) {
    // Must exist before the renderer, whose constructor logs the warning.
    LogCapture log;
    Renderer renderer(*engine->GetWindow(), "/nonexistent/fonts/Nothing.ttf");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Nothing.ttf"), 1) << log.All();
    EXPECT_EQ(renderer.DefaultFont(), nullptr);
    // The fixture blackened the engine's own renderer, not this second one on the same window.
    renderer.ClearColor = {0, 0, 0, 1};

    auto& plain = AddLabel("No font", {0.1f, 0.6f}, {0.9f, 0.8f});
    auto& own = AddLabel("Own font", {0.1f, 0.2f}, {0.9f, 0.4f});
    own.font = Font::FromFile(TAMBRELL_SOURCE_DIR "/assets/fonts/Comfortaa-Regular.ttf");
    // The frame is driven by hand because RunFrame would use the engine's renderer. The read comes
    // before EndFrame and fills the fixture's pixels, width and height, which CountLit uses.
    renderer.BeginFrame();
    renderer.DrawScene(*engine->ActiveScene());
    pixels = renderer.ReadPixels(width, height);
    renderer.EndFrame();
    EXPECT_EQ(CountLit(PixelRect(plain), true), 0);
    EXPECT_GT(CountLit(PixelRect(own), true, 200), 30);
}
