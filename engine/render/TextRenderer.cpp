#include "engine/render/TextRenderer.h"

#include "engine/render/Font.h"
#include "engine/render/Gl.h"
#include "engine/render/Shader.h"

#include <SDL2/SDL_surface.h>

#include <algorithm>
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
uniform sampler2D uTexture;  // glyph coverage in red
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = vec4(uColor.rgb, uColor.a * texture(uTexture, vUv).r);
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
void BreakParagraph(Font& font, std::string_view rest, int size, int width, std::vector<std::string>& out) {
    if (rest.empty()) {
        out.emplace_back();
        return;
    }
    while (!rest.empty()) {
        if (font.LineWidth(rest, size) <= width) {
            out.emplace_back(rest);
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
        out.emplace_back(line);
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
        if (wrap && width > 0) BreakParagraph(font, para, size, width, l.Lines);
        else l.Lines.emplace_back(para);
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

} // namespace

TextLayout TextRenderer::Layout(Font& font, std::string_view text, const TextStyle& style, Vec2 box) {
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

// --- drawing ---------------------------------------------------------------------

std::size_t TextRenderer::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>{}(k.Text);
    auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(k.FontId);
    mix(static_cast<std::uint64_t>(k.PixelSize));
    mix(static_cast<std::uint64_t>(k.Align) | (k.Wrap ? 0x100u : 0) | (k.BestFit ? 0x200u : 0));
    mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.BoxWidth)) << 32) |
        static_cast<std::uint32_t>(k.BoxHeight));
    return h;
}

TextRenderer::TextRenderer() {
    _program = gl::BuildProgram(VERTEX_BODY, FRAGMENT_BODY);
    _uRect = gl::GetUniformLocation(_program, "uRect");
    _uColor = gl::GetUniformLocation(_program, "uColor");
    _uTexture = gl::GetUniformLocation(_program, "uTexture");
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

TextRenderer::Entry TextRenderer::Build(Font& font, std::string_view text, const TextStyle& style, Vec2 box) {
    Entry e;
    TextLayout l = Layout(font, text, style, box);
    // A block larger than the GPU allows is cut, not refused: what is on the
    // screen of it still shows.
    int w = std::min(l.Width, _maxTextureSize), h = std::min(l.Height, _maxTextureSize);
    if (l.Lines.empty() || w <= 0 || h <= 0) return e;

    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * h, 0);
    int column = Column(style.Align);
    for (std::size_t i = 0; i < l.Lines.size(); ++i) {
        SDL_Surface* s = font.RenderLine(l.Lines[i], l.PixelSize);
        if (!s) continue;
        if (s->format->BytesPerPixel == 4) {
            int x0 = column == 0 ? 0 : column == 1 ? (l.Width - l.LineWidths[i]) / 2 : l.Width - l.LineWidths[i];
            int y0 = static_cast<int>(i) * l.LineSpacing;
            if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
            const std::uint32_t amask = s->format->Amask;
            const int ashift = s->format->Ashift;
            for (int y = 0; y < s->h; ++y) {
                int ty = y0 + y;
                if (ty < 0 || ty >= h) continue;
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                                         static_cast<std::size_t>(y) * s->pitch);
                std::uint8_t* dst = &coverage[static_cast<std::size_t>(ty) * w];
                for (int x = 0; x < s->w; ++x) {
                    int tx = x0 + x;
                    if (tx < 0 || tx >= w) continue;
                    auto a = static_cast<std::uint8_t>((row[x] & amask) >> ashift);
                    dst[tx] = std::max(dst[tx], a);
                }
            }
            if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        }
        SDL_FreeSurface(s);
    }

    gl::GenTextures(1, &e.Texture);
    gl::BindTexture(GL_TEXTURE_2D, e.Texture);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, coverage.data());
    e.Width = w;
    e.Height = h;
    ++_made;
    return e;
}

void TextRenderer::Draw(Font& font, std::string_view text, const TextStyle& style, const Rect& pixels,
                        const Color& color, int viewportWidth, int viewportHeight) {
    if (text.empty() || color.a <= 0 || viewportWidth <= 0 || viewportHeight <= 0) return;
    // The box only matters to wrapping and best fit; leaving it out of the key
    // otherwise keeps one texture for a label that moves or resizes.
    int boxW = style.Wrap || style.BestFit ? static_cast<int>(std::lround(pixels.width)) : 0;
    int boxH = style.BestFit ? static_cast<int>(std::lround(pixels.height)) : 0;
    Key key{font.Id(), std::string(text), style.PixelSize, style.Align, style.Wrap, style.BestFit, boxW, boxH};
    auto it = _cache.find(key);
    if (it == _cache.end())
        it = _cache.emplace(std::move(key), Build(font, text, style, {static_cast<float>(boxW), static_cast<float>(boxH)}))
                 .first;
    Entry& e = it->second;
    e.LastUsed = _frame;
    if (!e.Texture) return;

    int column = Column(style.Align), row = Row(style.Align);
    float x = column == 0 ? pixels.x : column == 1 ? pixels.x + (pixels.width - e.Width) / 2 : pixels.x + pixels.width - e.Width;
    float y = row == 0 ? pixels.y + pixels.height - e.Height
              : row == 1 ? pixels.y + (pixels.height - e.Height) / 2
                         : pixels.y;
    // Whole pixels, so each texel lands on one pixel and the glyphs stay sharp.
    x = std::round(x);
    y = std::round(y);

    gl::UseProgram(_program);
    gl::BindVertexArray(_vao);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, e.Texture);
    gl::Uniform1i(_uTexture, 0);
    gl::Uniform4f(_uRect, x / viewportWidth * 2 - 1, y / viewportHeight * 2 - 1,
                  static_cast<float>(e.Width) / viewportWidth * 2, static_cast<float>(e.Height) / viewportHeight * 2);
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
