#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Gl.h"
#include "engine/render/Shader.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiLayout.h"

#include <array>
#include <cmath>

#include <stb_image_write.h>

#include <stdexcept>
#include <string>

namespace engine {
namespace {

const char* VERTEX_BODY = R"(
layout(location = 0) in vec2 aPos;
uniform vec4 uRect;   // x, y, w, h in clip space
out vec2 vLocal;      // 0..1 across the shape
void main() {
    vLocal = aPos;
    gl_Position = vec4(uRect.xy + aPos * uRect.zw, 0.0, 1.0);
}
)";

// One program per kind of shape (SHAPE, FILL, OUTLINE, TEXTURED defined in
// front): a software rasteriser runs every branch of a shader for every
// pixel, so a plain rectangle must not pay for the rounded corners' distance
// or the radial fill's arctangent.
const char* FRAGMENT_BODY = R"(
in vec2 vLocal;
uniform vec4 uColor;
uniform vec2 uSize;     // pixels
uniform float uRadius;  // pixels
uniform float uFillAmount;
uniform float uOutline; // pixels
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec2 p = (vLocal - 0.5) * uSize;
#if FILL == 1
    if (vLocal.x > uFillAmount) discard;
#elif FILL == 2
    float turn = atan(p.x, p.y) / 6.28318530718;
    if (turn < 0.0) turn += 1.0;
    if (turn > uFillAmount || uFillAmount <= 0.0) discard;
#endif
    // Signed distance to the edge in pixels, negative inside.
    float d = -1e6;
#if SHAPE == 1
    vec2 q = abs(p) - (uSize * 0.5 - vec2(uRadius));
    d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
#elif SHAPE == 2
    vec2 n = p / (uSize * 0.5);
    d = (length(n) - 1.0) * min(uSize.x, uSize.y) * 0.5;
#elif OUTLINE == 1
    vec2 q = abs(p) - uSize * 0.5;
    d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
#endif
#if SHAPE == 0
    float alpha = 1.0;
#else
    float alpha = clamp(0.5 - d, 0.0, 1.0);
#endif
#if OUTLINE == 1
    alpha *= clamp(d + uOutline + 0.5, 0.0, 1.0);
#endif
    vec4 c = uColor;
#if TEXTURED == 1
    // Pictures are stored top row first.
    c *= texture(uTexture, vec2(vLocal.x, 1.0 - vLocal.y));
#endif
    fragColor = vec4(c.rgb, c.a * alpha);
}
)";

constexpr int SHAPE_VARIANTS = 3 * 3 * 2 * 2;

int VariantOf(int shape, int fill, bool outline, bool textured) {
    return ((std::clamp(shape, 0, 2) * 3 + std::clamp(fill, 0, 2)) * 2 + (outline ? 1 : 0)) * 2 + (textured ? 1 : 0);
}

} // namespace

Renderer::Renderer(Window& window, const std::string& defaultFontPath) : _window(window) {
    _variants.resize(SHAPE_VARIANTS);
    // The plain rectangle is built now, so a context that cannot build
    // shaders fails here rather than in the first frame.
    Variant(VariantOf(0, 0, false, false));

    const float quad[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    gl::GenVertexArrays(1, &_vao);
    gl::BindVertexArray(_vao);
    gl::GenBuffers(1, &_vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vbo);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    _text = std::make_unique<TextRenderer>();
    if (defaultFontPath == Font::DefaultPath()) {
        _defaultFont = Font::Default(); // warns itself when missing
    } else {
        try {
            _defaultFont = Font::FromFile(defaultFontPath);
        } catch (const FontError& e) {
            Log::Warning("no default font, labels without a font show no text: {}", e.what());
        }
    }
}

Renderer::~Renderer() {
    for (auto& [key, entry] : _textures) gl::DeleteTextures(1, &entry.Id);
    _text.reset();
    if (_vbo) gl::DeleteBuffers(1, &_vbo);
    if (_vao) gl::DeleteVertexArrays(1, &_vao);
    for (auto& v : _variants)
        if (v.Program) gl::DeleteProgram(v.Program);
}

Renderer::ShapeProgram& Renderer::Variant(int index) {
    ShapeProgram& v = _variants[static_cast<std::size_t>(index)];
    if (v.Program) return v;
    int textured = index % 2, outline = index / 2 % 2, fill = index / 4 % 3, shape = index / 12;
    std::string defines = "#define SHAPE " + std::to_string(shape) + "\n#define FILL " + std::to_string(fill) +
                          "\n#define OUTLINE " + std::to_string(outline) + "\n#define TEXTURED " +
                          std::to_string(textured) + "\n";
    v.Program = gl::BuildProgram(VERTEX_BODY, (defines + FRAGMENT_BODY).c_str());
    auto at = [&](const char* name) { return gl::GetUniformLocation(v.Program, name); };
    v.Rect = at("uRect");
    v.Color = at("uColor");
    v.Size = at("uSize");
    v.Radius = at("uRadius");
    v.FillAmount = at("uFillAmount");
    v.Outline = at("uOutline");
    v.Texture = at("uTexture");
    return v;
}

void Renderer::BeginFrame(bool clear) {
    _item = 0;
    _width = _window.Width();
    _height = _window.Height();
    gl::Viewport(0, 0, _width, _height);
    // A full-window panel drawn first sets every pixel: clearing under it
    // would only double the fill on a software rasteriser.
    if (clear && _cover < 0) {
        gl::ClearColor(ClearColor.r, ClearColor.g, ClearColor.b, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindShapes();
}

void Renderer::BindShapes() {
    gl::BindVertexArray(_vao);
    _shapesBound = true;
    _boundVariant = -1;
}

void Renderer::DrawShape(const Rect& r, const Color& c, int shape, float radius) {
    DrawShape(r, c, shape, radius, ShapeFill{});
}

unsigned Renderer::TextureId(const std::shared_ptr<Texture>& texture) {
    auto it = _textures.find(texture.get());
    bool same = it != _textures.end() && !it->second.Owner.expired();
    if (same && it->second.Version == texture->Version()) return it->second.Id;
    unsigned id = 0;
    if (it != _textures.end()) {
        id = it->second.Id; // changed pixels, or a new texture at a freed one's address
    } else {
        gl::GenTextures(1, &id);
    }
    GLint filter = texture->Smooth ? GL_LINEAR : GL_NEAREST;
    gl::BindTexture(GL_TEXTURE_2D, id);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texture->Pixels().data());
    _textures[texture.get()] = {texture, id, texture->Version()};
    return id;
}

Rect Renderer::ClearMiddle(const std::shared_ptr<Texture>& texture) {
    TextureId(texture);
    UploadedTexture& entry = _textures[texture.get()];
    if (entry.Clear.width >= 0) return entry.Clear;
    entry.Clear = {0, 0, 0, 0};
    Texture::TexelRect t = texture->ClearCentre();
    if (t.Empty()) return entry.Clear;
    // A filtered sample mixes the texels either side of it: inside by a
    // texel from the clear block's edge, every texel it reads is clear.
    const auto w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    float x0 = (static_cast<float>(t.X0) + 1) / w, x1 = (static_cast<float>(t.X1) - 1) / w;
    // Rows run from the top; a shape's fractions from its bottom.
    float y0 = 1 - (static_cast<float>(t.Y1) - 1) / h, y1 = 1 - (static_cast<float>(t.Y0) + 1) / h;
    // Four strips in place of one quad only pay off for a large middle.
    if (x1 > x0 && y1 > y0 && (x1 - x0) * (y1 - y0) >= 0.25f) entry.Clear = {x0, y0, x1 - x0, y1 - y0};
    return entry.Clear;
}

void Renderer::ReleaseUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.Owner.expired()) {
            gl::DeleteTextures(1, &it->second.Id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::SetClip(const UiFrame& frame) {
    bool on = frame.Clipped;
    Rect r = frame.Clip;
    if (on == _clipOn && (!on || r == _clip)) return;
    _clipOn = on;
    _clip = r;
    if (!on) {
        gl::Disable(GL_SCISSOR_TEST);
        return;
    }
    gl::Enable(GL_SCISSOR_TEST);
    auto x0 = static_cast<GLint>(std::floor(r.x)), y0 = static_cast<GLint>(std::floor(r.y));
    auto x1 = static_cast<GLint>(std::ceil(r.x + r.width)), y1 = static_cast<GLint>(std::ceil(r.y + r.height));
    gl::Scissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void Renderer::DrawShape(const Rect& r, const Color& c, int shape, float radius, const ShapeFill& fill) {
    if (_width <= 0 || _height <= 0 || c.a <= 0) return;
    if (fill.Method != 0 && fill.Amount <= 0) return;
    if (!_shapesBound) BindShapes();
    int index = VariantOf(shape, fill.Method, fill.Outline > 0, fill.Texture != 0);
    ShapeProgram& v = Variant(index);
    if (_boundVariant != index) {
        gl::UseProgram(v.Program);
        _boundVariant = index;
    }
    gl::Uniform1f(v.FillAmount, fill.Amount);
    gl::Uniform1f(v.Outline, fill.Outline);
    if (fill.Texture) {
        gl::ActiveTexture(GL_TEXTURE0);
        gl::BindTexture(GL_TEXTURE_2D, fill.Texture);
        gl::Uniform1i(v.Texture, 0);
    }
    float x = r.x / _width * 2 - 1, y = r.y / _height * 2 - 1;
    float w = r.width / _width * 2, h = r.height / _height * 2;
    gl::Uniform4f(v.Rect, x, y, w, h);
    gl::Uniform4f(v.Color, c.r, c.g, c.b, c.a);
    gl::Uniform2f(v.Size, r.width, r.height);
    gl::Uniform1f(v.Radius, radius);
    // An opaque plain rectangle blends to its own colour: without blending a
    // software rasteriser does not read the pixels under it (half the cost
    // of a full-window panel).
    const bool opaque = shape == 0 && fill.Method == 0 && fill.Outline <= 0 && !fill.Texture && c.a >= 1;
    if (opaque) gl::Disable(GL_BLEND);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
    if (opaque) gl::Enable(GL_BLEND);
}

Renderer::PixelRect Renderer::OpaqueInside(const Rect& r, bool rounded, float radius) {
    // A rounded shape is opaque wherever its edge is half a pixel away or
    // more: inside its corners' circles' centres, and half a pixel in from
    // its sides. The hundredth of a pixel keeps centres that lie exactly on
    // an edge out, whichever way the rasteriser's edge rule takes them.
    const float inset = rounded ? std::max(radius, 0.5f) + 0.01f : radius + 0.01f;
    return {static_cast<int>(std::ceil(r.x + inset - 0.5f)), static_cast<int>(std::ceil(r.y + inset - 0.5f)),
            static_cast<int>(std::floor(r.x + r.width - inset - 0.5f)) + 1,
            static_cast<int>(std::floor(r.y + r.height - inset - 0.5f)) + 1};
}

Renderer::PixelRect Renderer::ScissorOf(const Rect& clip) {
    // As SetClip sets the scissor.
    return {static_cast<int>(std::floor(clip.x)), static_cast<int>(std::floor(clip.y)),
            static_cast<int>(std::ceil(clip.x + clip.width)), static_cast<int>(std::ceil(clip.y + clip.height))};
}

void Renderer::DrawObject(const SceneObject& o, const UiFrame& parent) {
    if (!o.ActiveInHierarchy()) return;
    if (!_drawingOnTop && Canvas::DrawnOnTop(o)) {
        _onTop.push_back(const_cast<SceneObject*>(&o));
        return;
    }
    float w = static_cast<float>(_width), h = static_cast<float>(_height);
    UiFrame frame = UiLayout::Resolve(o, parent, w, h);
    if (!_planning) SetClip(frame);
    for (auto* img : o.GetComponents<Image>()) {
        if (!img->Enabled()) continue;
        Rect r = UiLayout::ImageRect(*img, frame);
        const int item = _item++;
        if (_planning) {
            // A plain colour, neither cut nor outlined: opaque all over.
            const bool opaque =
                img->Fill == Image::FillMethod::None && img->Outline <= 0 && !img->Sprite && img->DrawColor().a >= 1;
            // An opaque rectangle over the whole window hides all drawn
            // before it.
            bool covers = opaque && img->shape == Image::Shape::Rectangle && r.x <= 0 && r.y <= 0 &&
                          r.x + r.width >= w && r.y + r.height >= h &&
                          (!frame.Clipped || (frame.Clip.x <= 0 && frame.Clip.y <= 0 &&
                                              frame.Clip.x + frame.Clip.width >= w && frame.Clip.y + frame.Clip.height >= h));
            if (covers) _cover = item;
            // A smaller opaque panel hides what is drawn before it where it lies.
            if (SkipCoveredParts && opaque && img->shape != Image::Shape::Ellipse) {
                float radius = img->shape == Image::Shape::Rounded
                                   ? std::min(r.width, r.height) * std::clamp(img->cornerRadius, 0.0f, 0.5f)
                                   : 0.0f;
                PixelRect inside = OpaqueInside(r, img->shape == Image::Shape::Rounded, radius);
                if (frame.Clipped) inside = inside.Within(ScissorOf(frame.Clip));
                if (inside.Area() >= MIN_SKIPPED_PIXELS) _occluders.push_back({item, inside});
            }
            continue;
        }
        if (item < _cover) continue;
        int shape = img->shape == Image::Shape::Rectangle ? 0 : img->shape == Image::Shape::Rounded ? 1 : 2;
        float radius = std::min(r.width, r.height) * std::clamp(img->cornerRadius, 0.0f, 0.5f);
        ShapeFill fill;
        fill.Method = img->Fill == Image::FillMethod::Horizontal ? 1 : img->Fill == Image::FillMethod::Radial360 ? 2 : 0;
        fill.Amount = Clamp01(img->FillAmount);
        fill.Outline = std::min(r.width, r.height) * std::clamp(img->Outline, 0.0f, 0.5f);
        if (img->Sprite && img->Sprite->Width() > 0) fill.Texture = TextureId(img->Sprite);
        Color color = img->DrawColor();
        // A middle of the image that is not drawn with it: where its picture
        // is clear (the hit flash's frame), where a later opaque panel hides
        // it (the dimming behind a popup), or, for an opaque rounded panel,
        // its inside, filled as a plain rectangle of its colour. On a
        // software rasteriser each of these is most of a large image's cost.
        PixelRect middle;
        bool plainMiddle = false;
        if (!frame.Clipped && color.a > 0) {
            if (SkipClearMiddles && fill.Texture && shape == 0 && fill.Method == 0 && fill.Outline <= 0) {
                // The middle's pixels are those whose centres sample it.
                Rect m = ClearMiddle(img->Sprite);
                if (m.width > 0)
                    middle = OpaqueInside({r.x + m.x * r.width, r.y + m.y * r.height, m.width * r.width, m.height * r.height},
                                          false, 0);
            }
            if (middle.Empty() && SkipCoveredParts) {
                const PixelRect bounds = OpaqueInside(r, false, -1).Within({0, 0, _width, _height});
                for (const Occluder& o : _occluders)
                    if (o.Item > item) {
                        PixelRect hidden = o.Pixels.Within(bounds);
                        if (hidden.Area() > middle.Area()) middle = hidden;
                    }
                if (shape == 1 && fill.Method == 0 && fill.Outline <= 0 && !fill.Texture && color.a >= 1) {
                    PixelRect inside = OpaqueInside(r, true, radius);
                    if (inside.Area() > middle.Area()) middle = inside, plainMiddle = true;
                }
            }
        }
        if (middle.Area() < MIN_SKIPPED_PIXELS) {
            DrawShape(r, color, shape, radius, fill);
            continue;
        }
        // The rest in four scissored passes of the same quad, so every drawn
        // pixel comes out as the whole quad would draw it.
        const auto [x0, y0, x1, y1] = middle;
        gl::Enable(GL_SCISSOR_TEST);
        for (auto [sx, sy, sw, sh] : {std::array{0, 0, _width, y0}, std::array{0, y1, _width, _height - y1},
                                      std::array{0, y0, x0, y1 - y0}, std::array{x1, y0, _width - x1, y1 - y0}}) {
            if (sw <= 0 || sh <= 0) continue;
            gl::Scissor(sx, sy, sw, sh);
            DrawShape(r, color, shape, radius, fill);
        }
        gl::Disable(GL_SCISSOR_TEST);
        if (plainMiddle) {
            DrawShape({static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)},
                      color, 0, 0, ShapeFill{});
        } else {
            _pixelsLeftOut += static_cast<std::uint64_t>(middle.Area());
        }
    }
    for (auto* label : o.GetComponents<Label>()) {
        if (!label->Enabled() || label->text.empty()) continue;
        if (_item++ < _cover || _planning) continue;
        Font* font = label->font ? label->font.get() : _defaultFont.get();
        if (!font) continue;
        Color c = label->color;
        if (auto* source = label->alphaSource.Get()) c.a *= source->color.a;
        _text->Draw(*font, label->text, label->Style(frame.Root.height), UiLayout::LabelRect(*label, frame), c, _width,
                    _height, frame.Zoom);
        _shapesBound = false;
    }
    UiFrame children = UiLayout::ForChildren(o, frame);
    for (std::size_t i = 0; i < o.ChildCount(); ++i) DrawObject(*o.Child(i), children);
}

void Renderer::DrawOnTop() {
    UiFrame screen = UiLayout::Screen(static_cast<float>(_width), static_cast<float>(_height));
    Canvas::SortOnTop(_onTop);
    _drawingOnTop = true;
    for (auto* o : _onTop) DrawObject(*o, screen);
    _drawingOnTop = false;
    _onTop.clear();
    if (!_planning) SetClip(screen);
}

void Renderer::PlanFrame(const Scene* persistent, const Scene* active) {
    _width = _window.Width();
    _height = _window.Height();
    _planning = true;
    _item = 0;
    _cover = -1;
    _occluders.clear();
    if (persistent) DrawScene(*persistent);
    if (active) DrawScene(*active);
    DrawOnTop();
    _planning = false;
    _item = 0;
}

void Renderer::DrawScene(const Scene& scene) {
    UiFrame screen = UiLayout::Screen(static_cast<float>(_width), static_cast<float>(_height));
    for (std::size_t i = 0; i < scene.RootCount(); ++i) DrawObject(*scene.Root(i), screen);
    if (!_planning) SetClip(screen);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int& width, int& height) const {
    width = _width;
    height = _height;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

void Renderer::EndFrame() {
    _cover = -1;
    _occluders.clear();
    _text->EndFrame();
    ReleaseUnusedTextures();
    if (_capture) _lastFrame = ReadPixels(_lastWidth, _lastHeight);
    _window.Swap();
}

bool Renderer::SaveScreenshot(const std::string& path) const {
    if (_lastFrame.empty()) {
        Log::Error("no frame to save as a screenshot");
        return false;
    }
    // GL rows run bottom-up; PNG rows top-down.
    std::vector<std::uint8_t> flipped(_lastFrame.size());
    std::size_t row = static_cast<std::size_t>(_lastWidth) * 4;
    for (int y = 0; y < _lastHeight; ++y)
        std::copy_n(&_lastFrame[(static_cast<std::size_t>(_lastHeight) - 1 - y) * row], row, &flipped[y * row]);
    if (!stbi_write_png(path.c_str(), _lastWidth, _lastHeight, 4, flipped.data(), static_cast<int>(row))) {
        Log::Error("cannot write the screenshot {}", path);
        return false;
    }
    Log::Info("screenshot written to {}", path);
    return true;
}

} // namespace engine
