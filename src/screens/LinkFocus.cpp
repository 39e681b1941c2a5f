/*
 * Moves a highlight through the links of a rich-text label by keyboard or pad, scrolls the focused
 * link into view and opens it on request. _plain holds the markup as its owner wrote it, _shown
 * the text last put in the label, and _index the focused link, or -1 for none. OnUpdate, Step and
 * OpenFocused call TakeText first, so a text replaced from outside is noticed before _index is
 * used. Highlight rebuilds from _plain each time, so its colour tags never pile up.
 */
#include "screens/LinkFocus.h"

#include "core/LinkOpener.h"
#include "engine/core/Engine.h"
#include "engine/render/RichText.h"
#include "engine/ui/Label.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiLayout.h"
#include "ui/MenuSelector.h"
#include "ui/ScrollPosition.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace tambrell {
namespace {

using engine::Key;

struct TagSpan {
    std::size_t ContentBegin; ///< just after the opening tag
    std::size_t ContentEnd;   ///< at the closing tag
};

/// Where each link's text stands in the markup, in order; empty when the
/// tags cannot be paired simply (the highlight is then left out).
std::vector<TagSpan> LinkSpans(const std::string& markup, std::size_t expected) {
    // For "<link=a>Hi</link>" the span is 8 to 10, exactly the two letters between the tags.
    std::vector<TagSpan> spans;
    std::size_t at = 0;
    while ((at = markup.find("<link=", at)) != std::string::npos) {
        auto open = markup.find('>', at);
        if (open == std::string::npos) return {};
        auto close = markup.find("</link>", open);
        if (close == std::string::npos) return {};
        spans.push_back({open + 1, close});
        at = close;
    }
    // The parser's count is the check on this simple search: if the two disagree, span n might not
    // be link n, and the wrong words would be coloured.
    if (spans.size() != expected) return {};
    return spans;
}

} // namespace

std::optional<std::string> LinkFocus::FocusedLink() const {
    if (_index < 0) return std::nullopt;
    auto parsed = engine::RichText::Parse(_plain);
    if (_index >= static_cast<int>(parsed.Links.size())) return std::nullopt;
    return parsed.Links[static_cast<std::size_t>(_index)].Id;
}

void LinkFocus::TakeText() {
    auto* label = Text.Get();
    // Any text other than the one last written here must come from the owner. The old index is
    // dropped with it, since it counted links in the old text.
    if (!label || label->text == _shown) return;
    // Its owner wrote a new text (a fetched policy, another language).
    _plain = label->text;
    _shown = _plain;
    _index = -1;
}

void LinkFocus::Highlight() {
    auto* label = Text.Get();
    if (!label) return;
    std::string text = _plain;
    // With _index at -1 this block is skipped and the plain text is written back, which is how a
    // highlight is removed.
    if (_index >= 0) {
        auto spans = LinkSpans(_plain, engine::RichText::Parse(_plain).Links.size());
        if (_index < static_cast<int>(spans.size())) {
            auto span = spans[static_cast<std::size_t>(_index)];
            // The innermost colour shows: the link's own colour tags go, so
            // the highlight is what is drawn.
            static const std::regex COLOUR_TAGS("<color=[^>]*>|</color>");
            std::string inner = std::regex_replace(text.substr(span.ContentBegin, span.ContentEnd - span.ContentBegin),
                                                   COLOUR_TAGS, "");
            text = text.substr(0, span.ContentBegin) + "<color=" + HIGHLIGHT + ">" + inner + "</color>" +
                   text.substr(span.ContentEnd);
        }
    }
    label->text = text;
    // Recorded so that the next TakeText does not mistake the highlighted text for a new one from
    // the owner.
    _shown = text;
}

void LinkFocus::Step(int direction) {
    TakeText();
    int count = static_cast<int>(engine::RichText::Parse(_plain).Links.size());
    if (count == 0) return;
    // Wraps both ways. With 3 links, stepping back from 0 gives (-1 % 3 + 3) % 3 = 2, and stepping
    // on from 2 gives 0. With no focus yet, a step back starts at the last link and a step on at
    // the first.
    _index = _index < 0 ? (direction < 0 ? count - 1 : 0) : ((_index + direction) % count + count) % count;
    Highlight();
    ScrollToFocused();
}

bool LinkFocus::OpenFocused() {
    TakeText();
    auto link = FocusedLink();
    if (!link) return false;
    LinkOpener::Open(*link);
    return true;
}

void LinkFocus::ScrollToFocused() {
    auto* label = Text.Get();
    auto* view = ScrollView.Get();
    if (!label || !view || _index < 0) return;
    auto parsed = engine::RichText::Parse(_plain);
    auto& e = GetEngine();
    const float w = static_cast<float>(e.ScreenWidth()), h = static_cast<float>(e.ScreenHeight());
    auto layout = label->Layout(w, h);
    if (layout.LineStarts.empty() || layout.LineSpacing <= 0) return;
    std::size_t begin = parsed.Links[static_cast<std::size_t>(_index)].Begin;
    auto line = std::upper_bound(layout.LineStarts.begin(), layout.LineStarts.end(), begin) - layout.LineStarts.begin() - 1;
    line = std::max<std::ptrdiff_t>(line, 0);
    // The line on the screen now, and the view it must lie in (pixels, y up).
    auto block = engine::TextRenderer::BlockRect(layout, label->alignment, label->PixelRect(w, h));
    const float top = block.y + block.height - static_cast<float>(line * layout.LineSpacing);
    const float bottom = top - static_cast<float>(layout.LineBoxHeight);
    const auto area = engine::UiLayout::Of(view->Owner(), w, h).Area;
    auto* content = view->Content.Get();
    if (!content) return;
    const float room = engine::UiLayout::Of(content->Owner(), w, h).Area.height - area.height;
    // Content no taller than the view cannot scroll, and this also keeps the divisions below away
    // from zero.
    if (room <= 0) return;
    // Raising the position by d moves the content down by d x room.
    const float margin = static_cast<float>(layout.LineSpacing);
    float position = ScrollPosition::Vertical(*view);
    // Moves just far enough to leave one line of margin. With the view's top at 600, a margin of
    // 30, a line top at 670 and a room of 400, the position rises by (670 - 570) / 400 = 0.25.
    if (top > area.y + area.height - margin) position += (top - (area.y + area.height - margin)) / room;
    else if (bottom < area.y + margin) position -= (area.y + margin - bottom) / room;
    ScrollPosition::SetVertical(*view, std::clamp(position, 0.0f, 1.0f));
}

void LinkFocus::OnUpdate() {
    TakeText();
    auto* focus = Focus.Get();
    auto& input = GetEngine().GetInput();
    if (!focus || !focus->IsSelectActive()) {
        // The focus has moved elsewhere, so the highlight is taken off once; afterwards _index is
        // -1 and the label is left alone.
        if (_index >= 0) {
            _index = -1;
            Highlight();
        }
        if (!focus || !input.GetKeyDown(Key::Tab)) return;
        // Tab brings the focus here from the first of the other selectors that can be used; if
        // none can, the press does nothing.
        for (auto& other : Others)
            if (other && other->IsInteractible()) {
                other->SetSelect(false, true);
                focus->SetSelect(true, true);
                break;
            }
        return;
    }
    // Newly focused, the first link is taken. Returning here keeps a key pressed in the same frame
    // from stepping past it.
    if (_index < 0) {
        Step(+1);
        return;
    }
    if (!focus->IsInteractible()) return;
    bool shift = input.GetKey(Key::LeftShift) || input.GetKey(Key::RightShift);
    if (input.GetKeyDown(Key::Tab)) Step(shift ? -1 : +1);
    else if (input.GetKeyDown(Key::Right) || input.GetKeyDown(Key::PadRightShoulder)) Step(+1);
    else if (input.GetKeyDown(Key::Left) || input.GetKeyDown(Key::PadLeftShoulder)) Step(-1);
}

void LinkFocus::OnDisable() {
    // The page hides: its text goes back as its owner wrote it.
    if (_index < 0) return;
    // Cleared before Highlight, which then writes the plain text.
    _index = -1;
    // Only a text written here is replaced; one the owner has set since then stays.
    if (auto* label = Text.Get(); label && label->text == _shown) Highlight();
}

} // namespace tambrell
