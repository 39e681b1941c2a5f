#include "engine/render/TextRenderer.h"

#include "engine/render/Font.h"
#include "engine/render/Gl.h"
#include "engine/render/RichText.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>

namespace engine {
namespace {

const char* VERTEX_BODY = R"(
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;   // x, y, w, h in clip space
out vec2 vUv;
void main() {
    // Texture rows run top-down, the quad bottom-up.
    vUv = vec2(aPos.x, 1.0 - aPos.y);
    gl_Position = vec4(uRect.xy + aPos * uRect.zw, 0.0, 1.0);
}
)";

const char* FRAGMENT_BODY = R"(
in vec2 vUv;
uniform sampler2D uTexture;  // glyph coverage in red, or run colours with coverage in alpha
uniform vec4 uColor;
uniform int uColored;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uColored == 1 ? vec4(t.rgb, t.a * uColor.a) : vec4(uColor.rgb, uColor.a * t.r);
}
)";

using Alignment = TextStyle::Alignment;

/// 0 left, 1 centre, 2 right.
int Column(Alignment a) {
    switch (a) {
    case Alignment::TopLeft: case Alignment::Left: case Alignment::BottomLeft: return 0;
    case Alignment::TopRight: case Alignment::Right: case Alignment::BottomRight: return 2;
    default: return 1;
    }
}

/// 0 top, 1 middle, 2 bottom.
int Row(Alignment a) {
    switch (a) {
    case Alignment::TopLeft: case Alignment::Top: case Alignment::TopRight: return 0;
    case Alignment::BottomLeft: case Alignment::Bottom: case Alignment::BottomRight: return 2;
    default: return 1;
    }
}

std::size_t FirstCharBytes(std::string_view s) {
    std::size_t i = 1;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return std::min(i, s.size());
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

/// Greedy breaking: as many words as fit on each line; a word wider than a
/// whole line is cut between characters so nothing runs past the width.
void BreakParagraph(Font& font, std::string_view all, std::string_view rest, int size, int width, TextLayout& out) {
    auto emit = [&](std::string_view line) {
        out.Lines.emplace_back(line);
        out.LineStarts.push_back(static_cast<std::size_t>(line.data() - all.data()));
    };
    if (rest.empty()) {
        emit(rest);
        return;
    }
    while (!rest.empty()) {
        if (font.LineWidth(rest, size) <= width) {
            emit(rest);
            return;
        }
        std::size_t fit = font.FittingBytes(rest, size, width);
        std::size_t cut = rest.rfind(' ', fit);
        // Step back over spaces until the words before the cut fit (the
        // library's fitting count and a measured line can differ by kerning).
        while (cut != std::string_view::npos && cut > 0 && font.LineWidth(TrimSpaces(rest.substr(0, cut)), size) > width)
            cut = rest.rfind(' ', cut - 1);
        std::string_view line;
        if (cut == std::string_view::npos || cut == 0 || TrimSpaces(rest.substr(0, cut)).empty()) {
            std::size_t n = std::max(fit, FirstCharBytes(rest));
            while (n > FirstCharBytes(rest) && font.LineWidth(rest.substr(0, n), size) > width) {
                --n;
                while (n > 0 && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) --n;
            }
            line = rest.substr(0, n);
            rest.remove_prefix(n);
        } else {
            line = TrimSpaces(rest.substr(0, cut));
            rest.remove_prefix(cut);
        }
        emit(line);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
}

TextLayout LayoutAt(Font& font, std::string_view text, int size, bool wrap, int width) {
    TextLayout l;
    l.PixelSize = size;
    l.LineSpacing = font.LineSpacing(size);
    l.LineBoxHeight = font.LineBoxHeight(size);
    if (text.empty()) return l;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (wrap && width > 0) {
            BreakParagraph(font, text, para, size, width, l);
        } else {
            l.Lines.emplace_back(para);
            l.LineStarts.push_back(start);
        }
        start = end + 1;
    }
    for (const auto& line : l.Lines) {
        int w = font.LineWidth(line, size);
        l.LineWidths.push_back(w);
        l.Width = std::max(l.Width, w);
    }
    int n = static_cast<int>(l.Lines.size());
    l.Height = (n - 1) * l.LineSpacing + l.LineBoxHeight;
    return l;
}

bool FitsIn(const TextLayout& l, Vec2 box) { return l.Width <= box.x && l.Height <= box.y; }

TextLayout LayoutVisible(Font& font, std::string_view text, const TextStyle& style, Vec2 box);

bool HasMarkup(const TextStyle& style, std::string_view text) {
    return style.RichText && text.find('<') != std::string_view::npos;
}

/// "<color" in any case somewhere in `text`.
bool MayHaveColorTag(std::string_view text) {
    static constexpr std::string_view TAG = "color";
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view rest = text.substr(at + 1, TAG.size());
        if (rest.size() == TAG.size() &&
            std::equal(rest.begin(), rest.end(), TAG.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
    }
    return false;
}

std::uint32_t Rgb(const Color& c) {
    auto q = [](float v) { return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255)); };
    return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

} // namespace

TextLayout TextRenderer::Layout(Font& font, std::string_view text, const TextStyle& style, Vec2 box) {
    if (HasMarkup(style, text)) return LayoutVisible(font, RichText::Parse(text).Visible, style, box);
    return LayoutVisible(font, text, style, box);
}

namespace {

TextLayout LayoutVisible(Font& font, std::string_view text, const TextStyle& style, Vec2 box) {
    int size = std::max(1, style.PixelSize);
    int width = static_cast<int>(std::floor(box.x));
    TextLayout l = LayoutAt(font, text, size, style.Wrap, width);
    l.Fits = FitsIn(l, box);
    if (!style.BestFit || l.Fits) return l;

    // Binary search for the largest size that fits; every answer is checked,
    // so a size where wrapping happens to come out worse is never returned.
    int lo = std::clamp(style.MinPixelSize, 1, size), hi = size - 1;
    TextLayout best;
    bool found = false;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        TextLayout m = LayoutAt(font, text, mid, style.Wrap, width);
        if (FitsIn(m, box)) {
            best = std::move(m);
            found = true;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (found) {
        best.Fits = true;
        return best;
    }
    TextLayout smallest = LayoutAt(font, text, std::clamp(style.MinPixelSize, 1, size), style.Wrap, width);
    smallest.Fits = FitsIn(smallest, box);
    return smallest;
}

} // namespace

Vec2 TextRenderer::Measure(Font& font, std::string_view text, const TextStyle& style, Vec2 box) {
    TextLayout l = Layout(font, text, style, box);
    return {static_cast<float>(l.Width), static_cast<float>(l.Height)};
}

float TextRenderer::PreferredHeight(Font& font, std::string_view text, int pixelSize, float width) {
    TextStyle style;
    style.PixelSize = pixelSize;
    style.Wrap = true;
    return static_cast<float>(Layout(font, text, style, {width, 0}).Height);
}

Rect TextRenderer::BlockRect(const TextLayout& l, TextStyle::Alignment align, const Rect& pixels) {
    auto w = static_cast<float>(l.Width), h = static_cast<float>(l.Height);
    int column = Column(align), row = Row(align);
    float x = column == 0 ? pixels.x : column == 1 ? pixels.x + (pixels.width - w) / 2 : pixels.x + pixels.width - w;
    float y = row == 0 ? pixels.y + pixels.height - h : row == 1 ? pixels.y + (pixels.height - h) / 2 : pixels.y;
    // Whole pixels, so each texel lands on one pixel and the glyphs stay sharp.
    return {std::round(x), std::round(y), w, h};
}

namespace {

/// The box Draw lays out in: only what wrapping and best fit need.
Vec2 LayoutBox(const TextStyle& style, const Rect& pixels) {
    float w = style.Wrap || style.BestFit ? std::round(pixels.width) : 0;
    float h = style.BestFit ? std::round(pixels.height) : 0;
    return {w, h};
}

/// Left edge of line `i` inside its block.
int LineX(const TextLayout& l, std::size_t i, TextStyle::Alignment align) {
    int column = Column(align);
    return column == 0 ? 0 : column == 1 ? (l.Width - l.LineWidths[i]) / 2 : l.Width - l.LineWidths[i];
}

} // namespace

std::optional<std::string> TextRenderer::LinkAt(Font& font, std::string_view text, const TextStyle& style,
                                                const Rect& pixels, Vec2 point) {
    if (!HasMarkup(style, text)) return std::nullopt;
    RichText rich = RichText::Parse(text);
    if (rich.Links.empty()) return std::nullopt;
    TextLayout l = LayoutVisible(font, rich.Visible, style, LayoutBox(style, pixels));
    Rect block = BlockRect(l, style.Align, pixels);
    float down = block.y + block.height - point.y; // from the block's top
    if (l.Lines.empty() || l.LineSpacing <= 0 || down < 0 || down >= block.height) return std::nullopt;
    auto row = std::min(static_cast<std::size_t>(down / static_cast<float>(l.LineSpacing)), l.Lines.size() - 1);
    float across = point.x - block.x - static_cast<float>(LineX(l, row, style.Align));
    if (across < 0 || across >= static_cast<float>(l.LineWidths[row])) return std::nullopt;
    std::size_t inLine = font.FittingBytes(l.Lines[row], l.PixelSize, static_cast<int>(across));
    const RichText::Link* link = rich.LinkAt(l.LineStarts[row] + inLine);
    if (!link) return std::nullopt;
    return link->Id;
}

// --- drawing ---------------------------------------------------------------------

std::size_t TextRenderer::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>{}(k.Text);
    auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(k.FontId);
    mix(static_cast<std::uint64_t>(k.PixelSize));
    mix(static_cast<std::uint64_t>(k.Align) | (k.Wrap ? 0x100u : 0) | (k.BestFit ? 0x200u : 0) | (k.Rich ? 0x400u : 0) |
        static_cast<std::uint64_t>(k.BaseRgb) << 32);
    mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.BoxWidth)) << 32) |
        static_cast<std::uint32_t>(k.BoxHeight));
    return h;
}

TextRenderer::TextRenderer() {
    _program = gl::BuildProgram(VERTEX_BODY, FRAGMENT_BODY);
    _uRect = gl::GetUniformLocation(_program, "uRect");
    _uColor = gl::GetUniformLocation(_program, "uColor");
    _uTexture = gl::GetUniformLocation(_program, "uTexture");
    _uColored = gl::GetUniformLocation(_program, "uColored");
    gl::GetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);

    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    gl::GenVertexArrays(1, &_vao);
    gl::BindVertexArray(_vao);
    gl::GenBuffers(1, &_vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vbo);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
}

TextRenderer::~TextRenderer() {
    for (auto& [key, e] : _cache)
        if (e.Texture) gl::DeleteTextures(1, &e.Texture);
    if (_vbo) gl::DeleteBuffers(1, &_vbo);
    if (_vao) gl::DeleteVertexArrays(1, &_vao);
    if (_program) gl::DeleteProgram(_program);
}

namespace {

/// Run colours of one line, by pixel column: a boundary between runs lies
/// where the line's prefix up to it ends, measured on the whole line's font
/// so kerning matches the rendered glyphs.
struct LineColors {
    std::vector<int> StartX;                  // ascending, first 0
    std::vector<std::array<std::uint8_t, 4>> Rgba;
};

std::array<std::uint8_t, 4> Bytes(const RichText::ColorRun& run, const Color& base) {
    Color c = run.Tagged ? run.Value : Color{base.r, base.g, base.b, 1};
    auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

LineColors ColorsOfLine(Font& font, const RichText& rich, const std::string& line, std::size_t start, int size,
                        const Color& base) {
    LineColors out;
    const RichText::ColorRun* first = rich.ColorAt(start);
    out.StartX.push_back(0);
    out.Rgba.push_back(Bytes(*first, base));
    for (const auto& run : rich.Colors) {
        if (run.Begin <= start) continue;
        std::size_t in = run.Begin - start;
        if (in >= line.size()) break;
        out.StartX.push_back(font.LineWidth(std::string_view(line).substr(0, in), size));
        out.Rgba.push_back(Bytes(run, base));
    }
    return out;
}

} // namespace

TextRenderer::Entry TextRenderer::Build(Font& font, std::string_view text, const TextStyle& style, Vec2 box,
                                        const Color& color) {
    Entry e;
    std::optional<RichText> rich;
    if (HasMarkup(style, text)) rich = RichText::Parse(text);
    std::string_view visible = rich ? std::string_view(rich->Visible) : text;
    TextLayout l = LayoutVisible(font, visible, style, box);
    // A block larger than the GPU allows is cut, not refused: what is on the
    // screen of it still shows.
    int w = std::min(l.Width, _maxTextureSize), h = std::min(l.Height, _maxTextureSize);
    if (l.Lines.empty() || w <= 0 || h <= 0) return e;

    const bool colored = rich && rich->HasColors();
    const std::size_t texel = colored ? 4 : 1;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * texel, 0);
    for (std::size_t i = 0; i < l.Lines.size(); ++i) {
        Font::Coverage line = font.LineCoverage(l.Lines[i], l.PixelSize);
        if (line.Empty()) continue;
        LineColors runs;
        if (colored) runs = ColorsOfLine(font, *rich, l.Lines[i], l.LineStarts[i], l.PixelSize, color);
        int x0 = LineX(l, i, style.Align);
        int y0 = static_cast<int>(i) * l.LineSpacing;
        for (int y = 0; y < line.Height; ++y) {
            int ty = y0 + y;
            if (ty < 0 || ty >= h) continue;
            std::uint8_t* dst = &pixels[static_cast<std::size_t>(ty) * w * texel];
            std::size_t run = 0;
            for (int x = 0; x < line.Width; ++x) {
                int tx = x0 + x;
                if (tx < 0 || tx >= w) continue;
                std::uint8_t a = line.At(x, y);
                if (!colored) {
                    dst[tx] = std::max(dst[tx], a);
                    continue;
                }
                while (run + 1 < runs.StartX.size() && x >= runs.StartX[run + 1]) ++run;
                const auto& c = runs.Rgba[run];
                auto covered = static_cast<std::uint8_t>((a * c[3] + 127) / 255);
                std::uint8_t* px = &dst[static_cast<std::size_t>(tx) * 4];
                // Where lines overlap, the stronger glyph keeps its colour.
                if (covered >= px[3]) px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = covered;
            }
        }
    }

    gl::GenTextures(1, &e.Texture);
    gl::BindTexture(GL_TEXTURE_2D, e.Texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (colored)
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    else
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    e.Width = w;
    e.Height = h;
    e.Colored = colored;
    ++_made;
    return e;
}

Rect TextRenderer::Unzoomed(const Rect& pixels, float zoom) {
    if (zoom == 1 || zoom <= 0) return pixels;
    float w = pixels.width / zoom, h = pixels.height / zoom;
    return {pixels.x + (pixels.width - w) / 2, pixels.y + (pixels.height - h) / 2, w, h};
}

void TextRenderer::Draw(Font& font, std::string_view text, const TextStyle& style, const Rect& zoomed,
                        const Color& color, int viewportWidth, int viewportHeight, float zoom) {
    if (text.empty() || color.a <= 0 || viewportWidth <= 0 || viewportHeight <= 0 || !(zoom > 0)) return;
    const Rect pixels = Unzoomed(zoomed, zoom);
    // The box only matters to wrapping and best fit; leaving it out of the key
    // otherwise keeps one texture for a label that moves or resizes.
    Vec2 box = LayoutBox(style, pixels);
    bool rich = HasMarkup(style, text);
    // Only texts with colour tags bake the label's colour in; finding out
    // costs a scan for "<color", not a parse.
    std::uint32_t baseRgb = 0;
    if (rich && MayHaveColorTag(text)) baseRgb = Rgb(color) | 0x1000000u;
    Key key{font.Id(),           std::string(text), style.PixelSize, style.Align, style.Wrap, style.BestFit,
            static_cast<int>(box.x), static_cast<int>(box.y), rich, baseRgb};
    auto it = _cache.find(key);
    if (it == _cache.end()) it = _cache.emplace(std::move(key), Build(font, text, style, box, color)).first;
    Entry& e = it->second;
    e.LastUsed = _frame;
    if (!e.Texture) return;

    TextLayout size;
    size.Width = e.Width;
    size.Height = e.Height;
    Rect at = BlockRect(size, style.Align, pixels);
    if (zoom != 1) {
        float cx = pixels.x + pixels.width / 2, cy = pixels.y + pixels.height / 2;
        at = {std::round(cx + (at.x - cx) * zoom), std::round(cy + (at.y - cy) * zoom), at.width * zoom,
              at.height * zoom};
    }

    gl::UseProgram(_program);
    gl::BindVertexArray(_vao);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, e.Texture);
    gl::Uniform1i(_uTexture, 0);
    gl::Uniform1i(_uColored, e.Colored ? 1 : 0);
    gl::Uniform4f(_uRect, at.x / viewportWidth * 2 - 1, at.y / viewportHeight * 2 - 1, at.width / viewportWidth * 2,
                  at.height / viewportHeight * 2);
    gl::Uniform4f(_uColor, color.r, color.g, color.b, color.a);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
}

void TextRenderer::EndFrame() {
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (it->second.LastUsed + UNUSED_FRAMES_KEPT <= _frame) {
            if (it->second.Texture) gl::DeleteTextures(1, &it->second.Texture);
            it = _cache.erase(it);
        } else {
            ++it;
        }
    }
    ++_frame;
}

} // namespace engine
