#pragma once
// Text markup of labels: colour runs and links.
//
//   <color=#RRGGBB> ... </color>      <color=#RRGGBBAA> ... </color>
//   <link="id"> ... </link>           (also <link='id'> and <link=id>)
//
// Tags nest; a tag left open runs to the end of the text. Anything that is not
// one of these tags exactly (an unknown tag, a bad colour, a closing tag with
// nothing open) stays in the text as it was written, so a malformed document
// still reads. Markup is never shown: layout measures the visible text only.

#include "engine/math/Math.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct RichText {
    /// A stretch of the visible text from `Begin` to the next run's Begin (or
    /// the end), in bytes of Visible.
    struct ColorRun {
        std::size_t Begin = 0;
        /// False where no colour tag is open: the label's own colour shows.
        bool Tagged = false;
        Color Value{1, 1, 1, 1};
    };
    /// [Begin, End) in bytes of Visible.
    struct Link {
        std::size_t Begin = 0;
        std::size_t End = 0;
        std::string Id;
    };

    std::string Visible;
    /// Empty when the text has no colour tag; otherwise in order, covering
    /// Visible from 0.
    std::vector<ColorRun> Colors;
    /// In the order they open; a link inside a link comes after it.
    std::vector<Link> Links;

    bool HasColors() const { return !Colors.empty(); }

    static RichText Parse(std::string_view markup);
    /// The innermost link holding the visible byte `index`.
    const Link* LinkAt(std::size_t index) const;
    /// The run holding the visible byte `index` (null without colour tags).
    const ColorRun* ColorAt(std::size_t index) const;
};

} // namespace engine
