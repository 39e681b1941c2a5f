#pragma once
// Draws a frame: clears, draws the images (colours or sprites, whole or
// partly filled) and labels of the loaded scenes in hierarchy order (parents
// before children, siblings in order; on one object its images, then its
// labels), laid out by UiLayout and scissored to the scroll views they lie
// in, and can read the frame back as a PNG. The 3-D renderer builds on the
// same window.

#include "engine/math/Math.h"
#include "engine/render/Font.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene;
class SceneObject;
class TextRenderer;
class Texture;
class Window;
struct UiFrame;

class Renderer {
public:
    /// Labels without a font of their own use the font at `defaultFontPath`;
    /// when it cannot be opened they show nothing (with a logged warning).
    explicit Renderer(Window& window, const std::string& defaultFontPath = Font::DefaultPath());
    ~Renderer();

    Color ClearColor{0.05f, 0.05f, 0.08f, 1};

    /// Starts a frame; `clear` false leaves the window's buffers as they are
    /// (a camera over the whole window clears them itself).
    void BeginFrame(bool clear = true);
    /// Looks ahead at what DrawScene and DrawOnTop will draw from these
    /// scenes this frame (call before BeginFrame): when an opaque plain
    /// rectangle covers the whole window (a full-window panel), what comes
    /// before it is not drawn, and TableHidden() tells the frame to leave
    /// out the table under it. Without it every frame draws everything.
    void PlanFrame(const Scene* persistent, const Scene* active);
    bool TableHidden() const { return _cover >= 0; }
    void DrawScene(const Scene& scene);
    /// The canvases drawn above every scene (Canvas::SortOrder), met while
    /// drawing the scenes of this frame.
    void DrawOnTop();
    /// A shape in window pixels. shape: 0 rectangle, 1 rounded, 2 ellipse.
    void DrawShape(const Rect& pixels, const Color& color, int shape, float radiusPixels);
    struct ShapeFill {
        /// 0 whole, 1 horizontal from the left, 2 radial from the top, clockwise.
        int Method = 0;
        float Amount = 1;
        /// A GL texture drawn tinted by the colour; 0 for none.
        unsigned Texture = 0;
        /// Ring thickness in pixels; 0 fills the shape.
        float Outline = 0;
    };
    void DrawShape(const Rect& pixels, const Color& color, int shape, float radiusPixels, const ShapeFill& fill);
    /// The GL texture of `texture`, uploaded on first use and after its
    /// Changed() (main thread); freed at the end of a frame once the Texture
    /// is gone.
    unsigned TextureId(const std::shared_ptr<Texture>& texture);
    /// The part of `texture`'s picture, in fractions of a shape it fills (0, 0
    /// the lower left), where it is clear for certain: drawing it there
    /// changes nothing. Empty when it has no clear middle worth skipping.
    Rect ClearMiddle(const std::shared_ptr<Texture>& texture);
    /// Off: sprites with a clear middle are drawn whole (the frames must come
    /// out the same either way).
    bool SkipClearMiddles = true;
    /// Off: what a later opaque panel hides of an image is drawn all the
    /// same, and an opaque rounded panel's inside is drawn by its own shape.
    bool SkipCoveredParts = true;
    /// Pixels of images left out so far, clear or hidden (not counting those
    /// before a full-window panel).
    std::uint64_t PixelsLeftOut() const { return _pixelsLeftOut; }
    /// Reads the frame drawn so far (before it is shown).
    std::vector<std::uint8_t> ReadPixels(int& width, int& height) const;
    void EndFrame();

    /// Writes the last frame drawn to a PNG file; false with a logged reason
    /// when it cannot.
    bool SaveScreenshot(const std::string& path) const;
    /// Keeps a copy of each frame before it is shown (for SaveScreenshot).
    void SetCaptureFrames(bool on) { _capture = on; }

    const std::shared_ptr<Font>& DefaultFont() const { return _defaultFont; }
    void SetDefaultFont(std::shared_ptr<Font> font) { _defaultFont = std::move(font); }
    TextRenderer& Text() { return *_text; }

private:
    void DrawObject(const SceneObject& o, const UiFrame& parent);
    void BindShapes();
    /// Scissors to the frame's clip (scroll views), or switches it off.
    void SetClip(const UiFrame& frame);
    void ReleaseUnusedTextures();

    struct UploadedTexture {
        std::weak_ptr<Texture> Owner;
        unsigned Id = 0;
        std::uint64_t Version = 0;
        /// ClearMiddle of this version; width -1 until asked.
        Rect Clear{0, 0, -1, 0};
    };
    std::unordered_map<const Texture*, UploadedTexture> _textures;
    bool _clipOn = false;
    Rect _clip;

    std::shared_ptr<Font> _defaultFont;
    std::unique_ptr<TextRenderer> _text;
    /// Text drawing binds its own program; shapes rebind theirs after it.
    bool _shapesBound = false;
    std::vector<SceneObject*> _onTop;
    bool _drawingOnTop = false;
    /// PlanFrame's walk, and the images and labels counted in drawing
    /// order: those before the covering one (_cover) are left out.
    bool _planning = false;
    int _item = 0, _cover = -1;

    /// Window pixels, x1 and y1 past the end.
    struct PixelRect {
        int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
        bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
        long Area() const { return Empty() ? 0 : static_cast<long>(X1 - X0) * (Y1 - Y0); }
        PixelRect Within(const PixelRect& o) const {
            return {std::max(X0, o.X0), std::max(Y0, o.Y0), std::min(X1, o.X1), std::min(Y1, o.Y1)};
        }
    };
    /// The pixels an image of rect `r` sets to its colour, unblended: every
    /// pixel whose centre lies inside (a rounded one's corners and edge
    /// blending left out). `radius` < 0 widens the rect instead.
    static PixelRect OpaqueInside(const Rect& r, bool rounded, float radius);
    static PixelRect ScissorOf(const Rect& clip);
    /// Fewer pixels than this are not worth four passes in place of one.
    static constexpr long MIN_SKIPPED_PIXELS = 4096;
    /// The opaque panels of this frame, found by PlanFrame, by drawing order.
    struct Occluder {
        int Item;
        PixelRect Pixels;
    };
    std::vector<Occluder> _occluders;
    std::uint64_t _pixelsLeftOut = 0;

    Window& _window;
    /// A shape's program for one kind (shape, fill, outline, picture), built
    /// the first time that kind is drawn.
    struct ShapeProgram {
        unsigned Program = 0;
        int Rect = -1, Color = -1, Size = -1, Radius = -1, FillAmount = -1, Outline = -1, Texture = -1;
    };
    ShapeProgram& Variant(int index);
    std::vector<ShapeProgram> _variants;
    int _boundVariant = -1;
    unsigned _vao = 0;
    unsigned _vbo = 0;
    int _width = 0, _height = 0;
    bool _capture = false;
    std::vector<std::uint8_t> _lastFrame;
    int _lastWidth = 0, _lastHeight = 0;
};

} // namespace engine
