// Coloured runs drawn in a real window: each run in its own colour, untagged
// text in the label's, transparent runs not at all, the label's fade over
// all of them, and the texture kept while only the alpha changes. Skips when
// no GL context can be made.
#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Label.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

class RichTextDrawTest : public window_test::WindowFixture {
protected:
    RichTextDrawTest() : WindowFixture(320, 240) {}

    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped()) return;
        label = &engine->CreateObject("Label").AddComponent<Label>();
        label->lineHeight = 0.1f;
        label->wrap = false;
        label->color = Color(0, 1, 0);
        label->anchorMin = {0, 0.25f};
        label->anchorMax = {1, 0.75f};
    }

    /// Pixels of each dominant colour in the columns of the `word`th of the
    /// three words of "MMM MMM MMM", as laid out.
    struct Counts {
        int red = 0, green = 0, blue = 0, other = 0;
        int maxLevel = 0;
    };
    Counts Third(int word) const {
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        TextLayout l = label->Layout(w, h);
        Rect block = TextRenderer::BlockRect(l, label->alignment, label->PixelRect(w, h));
        auto font = label->EffectiveFont();
        const std::string line = "MMM MMM MMM";
        int x0 = static_cast<int>(block.x) + font->LineWidth(line.substr(0, 4 * word), l.PixelSize);
        int x1 = static_cast<int>(block.x) + font->LineWidth(line.substr(0, 4 * word + 3), l.PixelSize);
        Counts c;
        for (int y = 0; y < height; ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                int top = std::max({p[0], p[1], p[2]});
                c.maxLevel = std::max(c.maxLevel, top);
                if (top < 60) continue;
                if (p[0] == top && p[1] < top / 4 && p[2] < top / 4) ++c.red;
                else if (p[1] == top && p[0] < top / 4 && p[2] < top / 4) ++c.green;
                else if (p[2] == top && p[0] < top / 4 && p[1] < top / 4) ++c.blue;
                else ++c.other;
            }
        return c;
    }

    Label* label = nullptr;
};

} // namespace

TEST_F(RichTextDrawTest, RunsShowInTheirColoursAndHiddenRunsNotAtAll) {
    // Three equal words, one per third of the window.
    label->text = "<color=#ff0000>MMM</color> MMM <color=#0000FFFF>MMM";
    engine->RunFrame();
    Counts left = Third(0), middle = Third(1), right = Third(2);
    EXPECT_GT(left.red, 50);
    EXPECT_EQ(left.green + left.blue, 0);
    EXPECT_GT(middle.green, 50); // the label's own colour
    EXPECT_EQ(middle.red + middle.blue, 0);
    EXPECT_GT(right.blue, 50);
    EXPECT_EQ(right.red + right.green, 0);

    // The label's alpha fades every run; no new texture for it.
    TextRenderer& text = engine->GetRenderer()->Text();
    auto made = text.TexturesMade();
    label->SetAlpha(0.5f);
    engine->RunFrame();
    EXPECT_EQ(text.TexturesMade(), made);
    EXPECT_LT(Third(0).maxLevel, 140);
    EXPECT_GT(Third(0).red, 20);
    EXPECT_LT(Third(1).maxLevel, 140);
    // The label's own colour is baked into coloured blocks: a change makes one.
    label->color = Color(1, 1, 1, 1);
    engine->RunFrame();
    EXPECT_EQ(text.TexturesMade(), made + 1);

    // Transparent text keeps its place but draws nothing.
    label->color = Color(0, 1, 0);
    label->text = "<color=#ff000000>MMM</color> MMM <color=#00000000>MMM</color>";
    engine->RunFrame();
    EXPECT_EQ(Third(0).maxLevel, 0);
    EXPECT_GT(Third(1).green, 50);
    EXPECT_EQ(Third(2).maxLevel, 0);
}
