#pragma once
// Text laid out in a rectangle and drawn as textured quads.
//
// Layout (line breaking, best fit, block size) is static and needs no GL:
// headless layout asks it for preferred heights. Drawing renders each block
// once into a single-channel texture of glyph coverage and tints it with the
// label's colour in the shader, so a fade or a colour change reuses the
// texture. A texture not drawn for UNUSED_FRAMES_KEPT frames is deleted.
//
// Rich text (RichText.h) is laid out by its visible text. A block with colour
// tags is rendered once into an RGBA texture holding each run's colour (the
// label's own colour where no tag is open) with coverage times the run's
// alpha; the label's alpha stays a uniform, so fades still reuse the texture
// and only a change of the label's own colour makes a new one. Blocks without
// colour tags keep the single-channel path.

#include "engine/math/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Font;

struct TextStyle {
    /// Where the block sits in its rectangle; the horizontal part also aligns
    /// each line within the block.
    enum class Alignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

    /// The font's size in pixels (its em height).
    int PixelSize = 24;
    Alignment Align = Alignment::Center;
    /// Breaks lines at spaces (and inside words longer than a line) to keep
    /// them within the rectangle's width. A newline always breaks.
    bool Wrap = false;
    /// Shrinks the size until the block fits the rectangle (never grows it).
    bool BestFit = false;
    /// The smallest size best fit goes down to.
    int MinPixelSize = 1;
    /// Reads colour and link tags (RichText.h) instead of showing them.
    bool RichText = true;
};

/// A block of text broken into lines, in pixels.
struct TextLayout {
    /// Visible text only (markup taken out).
    std::vector<std::string> Lines;
    /// Where each line starts, in bytes of the visible text.
    std::vector<std::size_t> LineStarts;
    std::vector<int> LineWidths;
    /// The size used: the style's, or smaller after best fit.
    int PixelSize = 0;
    int LineSpacing = 0;
    int LineBoxHeight = 0;
    int Width = 0;
    int Height = 0;
    /// False when best fit reached its smallest size and the block still
    /// exceeds the rectangle.
    bool Fits = true;
};

class TextRenderer {
public:
    static constexpr int UNUSED_FRAMES_KEPT = 3;

    /// Lays `text` out for a rectangle of `box` pixels (its width matters for
    /// wrapping and best fit, its height for best fit).
    static TextLayout Layout(Font& font, std::string_view text, const TextStyle& style, Vec2 box);
    /// Size of the laid-out block in pixels.
    static Vec2 Measure(Font& font, std::string_view text, const TextStyle& style, Vec2 box);
    /// Height in pixels of `text` wrapped to `width` at `pixelSize`.
    static float PreferredHeight(Font& font, std::string_view text, int pixelSize, float width);
    /// Where Draw puts the laid-out block inside `pixels` (screen pixels,
    /// origin lower left), whole pixels.
    static Rect BlockRect(const TextLayout& layout, TextStyle::Alignment align, const Rect& pixels);
    /// The id of the link drawn under `point` (screen pixels, origin lower
    /// left) when `text` is drawn in `pixels`; empty off every link.
    static std::optional<std::string> LinkAt(Font& font, std::string_view text, const TextStyle& style,
                                             const Rect& pixels, Vec2 point);

    /// Needs the current GL context.
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// Draws into the viewport of `viewportWidth` x `viewportHeight` pixels
    /// (origin lower left). Leaves its own program and vertex array bound.
    /// A `zoom` other than 1 (a label of a scaled panel, `pixels` already
    /// scaled) lays the text out at its own size and draws that block
    /// scaled about the rectangle's centre: one texture for the whole of a
    /// scale animation, and lines that never re-wrap mid-way.
    void Draw(Font& font, std::string_view text, const TextStyle& style, const Rect& pixels, const Color& color,
              int viewportWidth, int viewportHeight, float zoom = 1);
    /// `pixels` at 1 / `zoom` about its centre: the rectangle a zoomed label is laid out in.
    static Rect Unzoomed(const Rect& pixels, float zoom);
    /// Ends a frame: deletes the textures that have gone unused too long.
    void EndFrame();

    std::size_t CachedTextures() const { return _cache.size(); }
    /// Textures made since start (tests and benchmarks read cache misses).
    std::uint64_t TexturesMade() const { return _made; }

private:
    struct Key {
        std::uint64_t FontId;
        std::string Text;
        int PixelSize;
        TextStyle::Alignment Align;
        bool Wrap;
        bool BestFit;
        int BoxWidth;
        int BoxHeight;
        bool Rich;
        /// The label's colour as 0xRRGGBB for blocks with colour tags, else 0.
        std::uint32_t BaseRgb;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        unsigned Texture = 0;
        int Width = 0;
        int Height = 0;
        /// Colours in the texture (RGBA) rather than coverage alone.
        bool Colored = false;
        std::uint64_t LastUsed = 0;
    };

    Entry Build(Font& font, std::string_view text, const TextStyle& style, Vec2 box, const Color& color);

    unsigned _program = 0;
    unsigned _vao = 0;
    unsigned _vbo = 0;
    int _uRect = -1, _uColor = -1, _uTexture = -1, _uColored = -1;
    int _maxTextureSize = 2048;
    std::uint64_t _frame = 0;
    std::uint64_t _made = 0;
    std::unordered_map<Key, Entry, KeyHash> _cache;
};

} // namespace engine
