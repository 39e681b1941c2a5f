// Text markup: what is shown, in which colour, which link lies where; and that
// layout and link lookup go by the visible text only.
#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/render/RichText.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

/// One letter per visible byte: '.' where no colour tag is open, else the
/// colour's letter (r, g half-transparent green, b, h hidden), '?' otherwise.
std::string Paint(const RichText& rich) {
    // The result has one letter per byte of Visible, so it can be compared with the expected
    // string column by column.
    std::string out;
    for (std::size_t i = 0; i < rich.Visible.size(); ++i) {
        const RichText::ColorRun* run = rich.ColorAt(i);
        // Text may have no run at all or a run that no tag set; both count as uncoloured.
        if (!run || !run->Tagged) {
            out += '.';
            continue;
        }
        // The tolerance absorbs the step from 8-bit hex to float: 80 in hex is 128 / 255, about
        // 0.502.
        auto is = [&](Color c) {
            return std::abs(run->Value.r - c.r) < 0.01f && std::abs(run->Value.g - c.g) < 0.01f &&
                   std::abs(run->Value.b - c.b) < 0.01f && std::abs(run->Value.a - c.a) < 0.01f;
        };
        out += is({1, 0, 0, 1}) ? 'r' : is({0, 1, 0, 128 / 255.0f}) ? 'g' : is({0, 0, 1, 1}) ? 'b'
             : is({0, 0, 0, 0})                                      ? 'h'
                                                                     : '?';
    }
    return out;
}

/// Each visible byte's innermost link id, '-' outside links.
std::string LinkMap(const RichText& rich) {
    std::string out;
    for (std::size_t i = 0; i < rich.Visible.size(); ++i) {
        const RichText::Link* l = rich.LinkAt(i);
        // Only the first letter of an id is kept, so links in one test string need ids that start
        // differently. A link with an empty id gets '_' to tell it from no link.
        out += l ? (l->Id.empty() ? '_' : l->Id[0]) : '-';
    }
    return out;
}

} // namespace

TEST(RichTextTest, ParsesNestedUnclosedAndMalformedMarkup) {
    // paint and links each hold one character per byte of visible, in the alphabets of Paint and
    // LinkMap.
    struct Case {
        const char* markup;
        const char* visible;
        const char* paint;
        const char* links;
    };
    // In the second case b is red, c takes the inner half-transparent green, and closing that tag
    // brings red back for d, hence ".rgr.". A tag that is not accepted stays in the visible text
    // and colours nothing, so its paint is all dots.
    const Case cases[] = {
        {"plain text", "plain text", "..........", "----------"},
        {"a<color=#FF0000>b<color=#00ff0080>c</color>d</color>e", "abcde", ".rgr.", "-----"},
        {"x<color=#0000ff>yz", "xyz", ".bb", "---"},
        {"<color=#00000000>Hid</color>den", "Hidden", "hhh...", "------"},
        // Quoted colours read too; case of the tag name does not matter.
        {"<COLOR=\"#ff0000\">R</Color>", "R", "r", "-"},
        // Not our tags, or not well formed: shown as written.
        {"<color=red>a</color>", "<color=red>a</color>", "....................", "--------------------"},
        {"<color=#12345>a", "<color=#12345>a", "...............", "---------------"},
        {"<color=#gg0000>a", "<color=#gg0000>a", "................", "----------------"},
        {"</color>x", "</color>x", ".........", "---------"},
        {"<b>x</b>", "<b>x</b>", "........", "--------"},
        {"1 < 2 > 0", "1 < 2 > 0", ".........", "---------"},
        {"<color=#ff0000", "<color=#ff0000", "..............", "--------------"},
        {"<<color=#ff0000>x", "<x", ".r", "--"},
        {"</link>a", "</link>a", "........", "--------"},
        {"<link=\"a\" b>x", "<link=\"a\" b>x", ".............", "-------------"},
        // Links: quoted, bare, nested (innermost wins), unclosed to the end.
        {"go <link=\"u\">here</link> or <link=v>there</link>", "go here or there", "................",
         "---uuuu----vvvvv"},
        {"<link='o'>a<link=\"i\">b</link>c</link>d", "abcd", "....", "oio-"},
        {"see <link=\"x\">to the end", "see to the end", "..............", "----xxxxxxxxxx"},
        {"<link=\"\">empty id</link>", "empty id", "........", "________"},
        // Colour and link together.
        {"<link=\"p\"><color=#0000ff>policy</color></link>.", "policy.", "bbbbbb.", "pppppp-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        RichText r = RichText::Parse(c.markup);
        EXPECT_EQ(r.Visible, c.visible);
        EXPECT_EQ(Paint(r), c.paint);
        EXPECT_EQ(LinkMap(r), c.links);
    }
    // A link by itself must not make the text count as coloured.
    EXPECT_FALSE(RichText::Parse("<link=\"a\">no colour</link>").HasColors());
}

TEST(RichTextTest, LayoutMeasuresOnlyTheVisibleText) {
    auto font = Font::FromFile(Font::DefaultPath());
    const std::string plain = "The quick brown fox jumps over the lazy dog, again and again, until the line breaks.";
    // With its tags taken out this is exactly the plain string, so any difference in layout comes
    // from the markup. The last part is fully transparent and must still take up its room.
    const std::string marked = "The <color=#ff0000>quick brown</color> fox <link=\"j\">jumps over</link> the "
                               "<color=#00000000>lazy dog, again and again, until the line breaks.</color>";
    TextStyle wrap;
    wrap.PixelSize = 22;
    wrap.Wrap = true;
    TextStyle fit = wrap;
    // Best fit measures the text at several sizes, so tags counted at any of them could change the
    // size chosen.
    fit.BestFit = true;
    TextStyle off = wrap;
    off.RichText = false;
    for (const TextStyle& s : {wrap, fit}) {
        SCOPED_TRACE(s.BestFit ? "best fit" : "wrap");
        TextLayout a = TextRenderer::Layout(*font, plain, s, {260, 60});
        TextLayout b = TextRenderer::Layout(*font, marked, s, {260, 60});
        // With a single line the comparison of breaks and line starts below would prove little.
        EXPECT_GT(a.Lines.size(), 1u);
        EXPECT_EQ(b.Lines, a.Lines);
        // Line starts are byte offsets into the visible text, not into the marked source, so both
        // layouts must agree on them.
        EXPECT_EQ(b.LineStarts, a.LineStarts);
        EXPECT_EQ(b.PixelSize, a.PixelSize);
        EXPECT_EQ(b.Height, a.Height);
    }
    // With markup switched off the tags are text and take room.
    EXPECT_GT(TextRenderer::Layout(*font, marked, off, {260, 0}).Lines.size(),
              TextRenderer::Layout(*font, plain, off, {260, 0}).Lines.size());
}

TEST(RichTextTest, LinkUnderAPointFollowsTheDrawnLayout) {
    EngineConfig config;
    config.WindowWidth = 540;
    config.WindowHeight = 960;
    Engine engine(config);
    engine.RegisterScene(0, {"A", [](Scene&) {}, {}});
    engine.LoadScene(0);
    auto& o = engine.CreateObject("Policy");
    auto& rect = o.AddComponent<RectTransform>();
    // The rect is 300 pixels wide, narrow enough for the text to wrap, so links have to be found
    // on later rows too.
    rect.SetFixed({0.5f, 0.5f}, {300, 400});
    auto& label = o.AddComponent<Label>();
    label.lineHeight = 0.03f;
    label.alignment = TextStyle::Alignment::TopLeft;
    label.text = "Read <link=\"first\">the first</link> then a long stretch of words that wraps onto more lines "
                 "until <link=\"second\">the second link</link> ends it";
    const float w = 540, h = 960;
    auto font = label.EffectiveFont();
    ASSERT_TRUE(font);
    TextLayout l = label.Layout(w, h);
    ASSERT_GT(l.Lines.size(), 2u);
    // The block is where the laid out lines sit inside the label's rect; the expected points below
    // are worked out from it.
    Rect block = TextRenderer::BlockRect(l, label.alignment, label.PixelRect(w, h));
    const RichText rich = RichText::Parse(label.text);

    // The centre of the first letter of `word` (visible text), as drawn.
    auto pointOf = [&](const std::string& word) -> Vec2 {
        // The offset is into the visible text, as the line starts are. The loop below stops at the
        // last row starting at or before it: with rows starting at 0, 20 and 45, offset 30 is on
        // row 1.
        std::size_t at = rich.Visible.find(word);
        std::size_t row = 0;
        while (row + 1 < l.LineStarts.size() && l.LineStarts[row + 1] <= at) ++row;
        std::string_view line = l.Lines[row];
        std::size_t in = at - l.LineStarts[row];
        // The left edge, plus the width of what precedes the letter on its row, plus half the
        // letter. This holds because the label is left aligned, so each row begins at block.x.
        float x = block.x + font->LineWidth(line.substr(0, in), l.PixelSize) +
                  font->LineWidth(line.substr(in, 1), l.PixelSize) / 2.0f;
        // y grows upwards while rows count downwards from the top: row 0 is centred half a line
        // spacing below the top edge, row 1 one and a half.
        float y = block.y + block.height - (static_cast<float>(row) + 0.5f) * static_cast<float>(l.LineSpacing);
        return {x, y};
    };
    struct Case {
        const char* word;
        const char* id; // empty: no link
    };
    // "link ends" starts on the last word inside the second link and "ends" just after it, so the
    // two check both sides of the link's end.
    for (const Case& c : {Case{"first", "first"}, Case{"Read", ""}, Case{"stretch", ""}, Case{"second", "second"},
                          Case{"link ends", "second"}, Case{"ends", ""}}) {
        SCOPED_TRACE(c.word);
        auto id = label.LinkAt(pointOf(c.word), w, h);
        // No link is turned into an empty string here, to match the empty id in the case.
        EXPECT_EQ(id.value_or(""), c.id);
    }
    Rect r = label.PixelRect(w, h);
    Vec2 first = pointOf("first");
    // The local form takes the same point measured from the rect's corner.
    EXPECT_EQ(label.LinkAtLocal({first.x - r.x, first.y - r.y}, w, h).value_or(""), "first");
    // Above the block and right of a line's end: nothing.
    EXPECT_FALSE(label.LinkAt({first.x, block.y + block.height + 2}, w, h));
    EXPECT_FALSE(label.LinkAt({block.x + static_cast<float>(l.LineWidths[0]) + 3, first.y}, w, h));
    label.richText = false;
    // The very point that hit the first link above finds nothing once markup is off.
    EXPECT_FALSE(label.LinkAt(first, w, h));
}
