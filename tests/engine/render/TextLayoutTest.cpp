// Fonts and text layout without a window: opening fonts (and refusing what is
// not one), line breaking, best fit and the preferred height layout asks for.
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using namespace engine;

namespace {

// Opens fonts from files, bytes and a loaded asset, then lays text out at given sizes and box
// widths and checks the measurements, all without a window. Most tests measure with one default
// font, which is opened on the first call here and kept for the rest of the process. The layout
// tests hand it to TextRenderer::Layout with a small style, then join the resulting lines again to
// show that no text was lost. The last test goes through a Label instead and compares its height
// with the renderer's own.
std::shared_ptr<Font> Sans() {
    static auto font = Font::FromFile(Font::DefaultPath());
    return font;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l;
    return all;
}

std::string WithoutSpaces(std::string s) {
    // The string is taken by value, so the caller's text stays whole. Only plain spaces go, since
    // those are what a wrapped line may lose at its end.
    std::erase(s, ' ');
    return s;
}

bool StartsInsideACharacter(const std::string& s) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx. The euro sign is E2 82
    // AC: 82 & C0 is 80, so a line starting there was cut inside the character, while E2 & C0 is
    // C0.
    return !s.empty() && (static_cast<unsigned char>(s[0]) & 0xC0) == 0x80;
}

TextStyle Style(int size, bool wrap, bool bestFit = false) {
    TextStyle s;
    s.PixelSize = size;
    s.Wrap = wrap;
    s.BestFit = bestFit;
    return s;
}

} // namespace

TEST(FontTest, WhatIsNoReadableFontIsAClearError) {
    auto dir = std::filesystem::temp_directory_path() / "tambrell_font_test";
    std::filesystem::create_directories(dir);
    auto garbage = dir / "garbage.ttf";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the font is opened.
    std::ofstream(garbage) << "this is not a font file";

    struct Case {
        std::filesystem::path file;
        std::string needle;
    };
    for (const Case& c : {Case{dir / "missing.ttf", "missing.ttf"}, Case{garbage, "garbage.ttf"}}) {
        SCOPED_TRACE(c.file.string());
        try {
            Font::FromFile(c.file);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "opened";
        } catch (const FontError& e) {
            // The message has to name the file, so that a reader can tell which font failed.
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(Font::FromBytes({}, "Font_Empty"), FontError);
    std::filesystem::remove_all(dir);
}

TEST(FontTest, OpensFromTheAssetStoresFontAsset) {
    EngineConfig config;
    config.AssetRoot = TAMBRELL_SOURCE_DIR "/assets";
    Engine engine(config);
    auto task = engine.Assets().LoadAs<BinaryAsset>("Font_Calibri");
    // Loading finishes while frames run. The limit of 600 turns a load that never ends into a
    // failed assertion instead of a hang.
    for (int i = 0; i < 600 && !task.IsDone(); ++i) engine.RunFrame();
    ASSERT_TRUE(task.IsDone());
    auto font = Font::FromAsset(*task.Result());
    EXPECT_NE(font->Name().find("Carlito-Regular.ttf"), std::string::npos);
    // A different face than the default: the same text measures differently.
    EXPECT_GT(font->LineWidth("Tambrell 12345", 32), 0);
    EXPECT_NE(font->LineWidth("Tambrell 12345", 32), Sans()->LineWidth("Tambrell 12345", 32));
}

// Pictures drawn from text (badges, labels) place a line by its measured box:
// the coverage must fill that box, ink where the glyphs are and none around them.
TEST(FontTest, LineCoverageFillsTheMeasuredBoxWithInkOnlyWhereTheGlyphsAre) {
    auto font = Sans();
    EXPECT_TRUE(font->LineCoverage("", 32).Empty());
    auto dot = font->LineCoverage(".", 32);
    auto wide = font->LineCoverage("MW", 32);
    for (auto* c : {&dot, &wide}) {
        ASSERT_FALSE(c->Empty());
        EXPECT_EQ(c->Alpha.size(), static_cast<std::size_t>(c->Width) * c->Height);
        // The height is that of the line box, whatever the glyphs are, so a full stop gets a
        // picture as tall as two capitals. That is why its top corner must be empty below.
        EXPECT_EQ(c->Height, font->LineBoxHeight(32));
    }
    EXPECT_EQ(wide.Width, font->LineWidth("MW", 32));
    auto ink = [](const Font::Coverage& c) {
        long sum = 0;
        for (auto a : c.Alpha) sum += a;
        return sum;
    };
    EXPECT_GT(ink(wide), 10 * ink(dot)) << "two capitals cover far more than a full stop";
    EXPECT_EQ(dot.At(0, 0), 0) << "nothing above the full stop";
    EXPECT_EQ(*std::max_element(wide.Alpha.begin(), wide.Alpha.end()), 255) << "solid strokes are fully covered";
}

TEST(TextLayoutTest, NarrowerWidthsMakeMoreLinesAndNoLineRunsPastTheWidth) {
    const std::string text = "Collect the coins, dodge the spikes and reach the café before the clock says 12:00 €";
    // Carried from one width to the next; the widths only shrink, so the line count may stay or
    // grow but not fall.
    std::size_t previousLines = 0;
    for (float width : {2000.0f, 600.0f, 300.0f, 150.0f, 60.0f}) {
        SCOPED_TRACE(width);
        TextLayout l = TextRenderer::Layout(*Sans(), text, Style(20, true), {width, 1000});
        EXPECT_GE(l.Lines.size(), previousLines);
        for (std::size_t i = 0; i < l.Lines.size(); ++i) EXPECT_LE(l.LineWidths[i], width) << l.Lines[i];
        EXPECT_LE(l.Width, width);
        EXPECT_EQ(WithoutSpaces(Join(l.Lines)), WithoutSpaces(text)); // nothing dropped
        // Spacing lies between lines and the last one adds its full box: three lines are two
        // spacings and one box high.
        EXPECT_EQ(l.Height, static_cast<int>(l.Lines.size() - 1) * l.LineSpacing + l.LineBoxHeight);
        previousLines = l.Lines.size();
    }
    EXPECT_EQ(TextRenderer::Layout(*Sans(), text, Style(20, true), {2000, 1000}).Lines.size(), 1u);
    EXPECT_GT(previousLines, 4u);
}

TEST(TextLayoutTest, BreaksInsideWordsLongerThanALineWithoutSplittingCharacters) {
    // Without a space there is nowhere to break but inside the word, and the three-byte and
    // two-byte characters expose a break made by counting bytes.
    const std::string word = "€€€€€€€€€€ééééééééééTambrellTambrell";
    TextLayout l = TextRenderer::Layout(*Sans(), word, Style(24, true), {50, 1000});
    ASSERT_GT(l.Lines.size(), 3u);
    for (std::size_t i = 0; i < l.Lines.size(); ++i) {
        EXPECT_FALSE(l.Lines[i].empty());
        EXPECT_FALSE(StartsInsideACharacter(l.Lines[i])) << i;
        EXPECT_LE(l.LineWidths[i], 50);
    }
    // Compared with nothing removed, as there are no spaces a break could swallow.
    EXPECT_EQ(Join(l.Lines), word);
}

TEST(TextLayoutTest, NewlinesBreakWithOrWithoutWrapping) {
    for (bool wrap : {false, true}) {
        TextLayout l = TextRenderer::Layout(*Sans(), "one\n\nthree\r\nfour", Style(16, wrap), {500, 500});
        // Two newlines in a row leave an empty line between them, and "\r\n" is one break that
        // leaves no "\r" behind.
        EXPECT_EQ(l.Lines, (std::vector<std::string>{"one", "", "three", "four"})) << wrap;
    }
    // Without wrapping a long line stays one line, wider than its box.
    TextLayout l = TextRenderer::Layout(*Sans(), "a line far wider than its box", Style(16, false), {40, 500});
    EXPECT_EQ(l.Lines.size(), 1u);
    EXPECT_GT(l.Width, 40);
    // Empty text takes no height at all, not that of one blank line.
    EXPECT_EQ(TextRenderer::Layout(*Sans(), "", Style(16, true), {40, 500}).Height, 0);
}

TEST(TextLayoutTest, BestFitPicksTheLargestSizeThatFitsAndNeverExceedsTheRect) {
    struct Case {
        std::string text;
        Vec2 box;
        bool wrap;
    };
    const Case cases[] = {
        {"Score 1234567890", {120, 40}, false},
        {"Score 1234567890", {600, 200}, false}, // fits at full size
        {"The game could not load its data.\nRetry (Enter) or Quit (Esc)", {200, 60}, true},
        {"Prêt à jouer ? Gagnez 5 € de pièces", {90, 90}, true},
        {"W", {12, 14}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 48 is the upper limit of the search, not a size every case reaches.
        TextStyle style = Style(48, c.wrap, true);
        TextLayout l = TextRenderer::Layout(*Sans(), c.text, style, c.box);
        EXPECT_TRUE(l.Fits);
        EXPECT_LE(l.Width, c.box.x);
        EXPECT_LE(l.Height, c.box.y);
        EXPECT_LE(l.PixelSize, 48);
        // Shows that the size is the largest: if 17 was chosen, the same text at 18 without best
        // fit must be too wide or too high. At 48 there is nothing larger to try.
        if (l.PixelSize < 48) {
            // One size larger would not have fitted.
            TextLayout bigger = TextRenderer::Layout(*Sans(), c.text, Style(l.PixelSize + 1, c.wrap), c.box);
            EXPECT_FALSE(bigger.Width <= c.box.x && bigger.Height <= c.box.y) << l.PixelSize;
        }
    }
    EXPECT_EQ(TextRenderer::Layout(*Sans(), "Score 1234567890", Style(48, false, true), {600, 200}).PixelSize, 48);
}

TEST(TextLayoutTest, BestFitReportsWhenEvenTheSmallestSizeDoesNotFit) {
    TextStyle style = Style(40, false, true);
    // The search stops here even though a 5 pixel high box would need less, and the layout is
    // still returned, at this size and marked as not fitting.
    style.MinPixelSize = 10;
    TextLayout l = TextRenderer::Layout(*Sans(), "far too much text for a tiny box", style, {20, 5});
    EXPECT_FALSE(l.Fits);
    EXPECT_EQ(l.PixelSize, 10);
}

TEST(TextLayoutTest, LabelPreferredHeightWorksHeadlessAndGrowsWhenNarrower) {
    Engine engine{EngineConfig{}};
    auto& label = engine.CreateObject("Text").AddComponent<Label>();
    label.text = "A long message that the layout has to wrap over several lines to fit its panel";
    // A share of the screen height: 0.025 * 960 gives the 24 pixels used below.
    label.lineHeight = 0.025f;
    label.anchorMin = {0.1f, 0.4f};
    label.anchorMax = {0.9f, 0.6f};
    float wide = label.PreferredHeight(540, 960);
    // The anchors now span 0.4 - 0.1 = 0.3 of the 540 pixel width, 162 pixels instead of 432, so
    // the text needs more lines.
    label.anchorMax.x = 0.4f;
    float narrow = label.PreferredHeight(540, 960);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, wide);
    EXPECT_FLOAT_EQ(narrow, TextRenderer::PreferredHeight(*Sans(), label.text, 24, 0.3f * 540));
    label.wrap = false;
    // Without wrapping the message is one line, so the narrow width no longer matters.
    EXPECT_FLOAT_EQ(label.PreferredHeight(540, 960), static_cast<float>(Sans()->LineBoxHeight(24)));
}
