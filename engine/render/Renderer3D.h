#pragma once
// The 3-D pass: every active camera (in increasing Depth) draws the mesh
// renderers, particle systems and line renderers of the loaded scenes into
// its viewport: first the opaque meshes with depth testing, then everything
// transparent (transparent materials, particles, lines) from back to front.
// Lighting is one directional light plus ambient (Light).
//
// It runs in the window's frame before the flat 2-D pass, which draws over
// it. GL objects for meshes and textures are made on first use and kept
// while something still holds the mesh or texture. Only a windowed engine
// makes one; a headless run has no GL at all.
//
// On a software rasteriser a frame's cost is its shaded pixels, and the table
// fills most of the window with meshes that never move. Opaque meshes marked
// Still are drawn into a kept layer (colour and depth) that each frame copies
// into the window in place of the camera's clear (the depth only where
// something is drawn over it that frame); the layer is drawn again
// only when what it shows changes (see StillLayer). Where the copy cannot be
// made (the window's depth format has no match), everything is drawn as it
// comes.

#include "engine/math/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Camera;
class Engine;
class LineRenderer;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class SceneObject;
class Texture;

class Renderer3D {
public:
    /// Needs the current GL context; throws std::runtime_error when the
    /// shaders cannot be built.
    Renderer3D();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    /// Draws the cameras' views into the window's framebuffer of the given
    /// size, and leaves the GL state as the 2-D pass expects it (blending on
    /// by alpha, no depth test, its program and vertex array bound).
    void RenderCameras(Engine& engine, int width, int height);

    /// `camera`'s view of `objects` and everything below them (drawn whether
    /// or not they are active, so hidden templates can be pictured), rendered
    /// offscreen at width x height and read back; the camera clears with its
    /// background unless its flags say Nothing. Throws std::invalid_argument
    /// for a size that is not positive, std::runtime_error when GL cannot make
    /// the offscreen target.
    std::shared_ptr<Texture> RenderToTexture(const Camera& camera, const std::vector<SceneObject*>& objects, int width,
                                             int height);

    /// Whether RenderCameras clears the whole window itself: an enabled
    /// camera clearing to its colour has a viewport over all of it.
    static bool ClearsWindow(Engine& engine);

    /// Draw calls of the last camera pass (all cameras).
    int DrawCalls() const { return _drawCalls; }
    /// Off: still meshes are drawn every frame like the others (the frames
    /// must come out the same either way).
    bool KeepStillLayer = true;
    /// On: the still layer's depth is copied only where something is drawn
    /// over it this frame; off: over the whole view (the frames come out the
    /// same either way).
    bool CopyDepthWhereNeeded = true;
    /// Times the still layer has been drawn (tests and benchmarks read
    /// how often it is redrawn).
    std::uint64_t StillLayerDraws() const { return _layer.Draws; }

private:
    struct Drawables {
        std::vector<MeshRenderer*> Meshes;
        std::vector<ParticleSystem*> Particles;
        std::vector<LineRenderer*> Lines;
    };
    struct LightState {
        Vec3 Direction{0, -1, 0};
        Vec3 Color{1, 1, 1};
        Vec3 Ambient{0.3f, 0.3f, 0.33f};
    };
    struct GpuMesh {
        std::weak_ptr<Mesh> Source;
        unsigned Vao = 0, Vbo = 0, Ibo = 0;
        int Count = 0;
        std::uint64_t Version = 0;
        /// The box around the vertices.
        Vec3 Lo{0}, Hi{0};
    };
    struct GpuTexture {
        std::weak_ptr<Texture> Source;
        unsigned Id = 0;
        std::uint64_t Version = 0;
    };

    struct View {
        Mat4 ViewProj;
        Vec3 Eye, Forward, Right, Up;
        bool Ortho;
    };
    /// The kept picture of the still meshes of the window's camera.
    struct StillLayer {
        /// The colour is a renderbuffer, or a texture when stored in the
        /// window's pixel order (ColorTexture).
        unsigned Fbo = 0, Color = 0, Depth = 0;
        bool ColorTexture = false;
        int Width = 0, Height = 0;
        /// Everything the picture depends on, word by word.
        std::vector<std::uint32_t> Signature;
        /// The window's depth (and stencil) format, matched by the layer.
        unsigned DepthFormat = 0, CopyMask = 0;
        /// Whether to keep the colour blue first, as the window does: a
        /// layer in the window's pixel order (and row order) copies into it
        /// as plain memory on a software renderer. Off once refused.
        bool WindowBgra = true;
        bool Checked = false, Usable = false;
        std::uint64_t Draws = 0;
    };

    void DrawView(const Camera& camera, int x, int y, int w, int h, const Drawables& d, const LightState& light,
                  bool clearSelf, bool toWindow = false);
    /// Copies the still meshes into the window's viewport from the layer,
    /// drawing the layer first when it is out of date; false when the layer
    /// cannot be used (the caller clears and draws them itself).
    bool CopyStillLayer(const Camera& camera, int x, int y, int w, int h, const std::vector<MeshRenderer*>& still,
                        const View& view, const LightState& light,
                        const std::vector<std::array<int, 4>>* depthRects);
    bool PrepareStillLayer(int w, int h);
    void ReleaseStillLayer();
    void DrawMesh(const MeshRenderer& r, const Mat4& viewProj);
    void ResetCulling();
    void DrawSprites(const std::vector<float>& vertices, bool additive, const std::shared_ptr<Texture>& texture,
                     bool disc);
    GpuMesh* Upload(const std::shared_ptr<Mesh>& mesh);
    unsigned Upload(const std::shared_ptr<Texture>& texture);
    void Prune();
    static LightState FindLight(Engine& engine);

    struct MeshProgram {
        unsigned Program = 0;
        struct {
            int Model, NormalMatrix, ViewProj, Color, Emission, Gloss, Texture, LightDir, LightColor, Ambient, Eye,
                Ortho, ViewDir, Sphere;
        } U{};
        /// The view whose values it holds (see _viewSerial).
        std::uint64_t ViewSerial = 0;
    };
    /// The values every mesh program takes once per view.
    struct ViewUniforms {
        Vec3 LightDir{0}, LightColor{0}, Ambient{0}, Eye{0}, ViewDir{0};
        bool Ortho = false;
    };
    static int MeshVariantOf(bool lit, bool textured, bool glossy, bool round = false);
    /// Whether a Round mesh under this world matrix is drawn as its sphere.
    bool DrawsRound(const Mat4& model) const;
    MeshProgram& MeshVariant(int index);
    /// Binds the variant, giving it the current view's values if it lacks them.
    void UseMeshVariant(int index);

    std::array<MeshProgram, 16> _meshVariants{};
    ViewUniforms _viewUniforms;
    std::uint64_t _viewSerial = 0;
    unsigned _boundProgram = 0;
    unsigned _spriteProgram = 0;
    struct {
        int ViewProj, HasTexture, Texture, Disc;
    } _su{};
    unsigned _spriteVao = 0, _spriteVbo = 0, _roundVao = 0;
    std::size_t _spriteCapacity = 0;
    std::vector<float> _scratch;
    std::unordered_map<const Mesh*, GpuMesh> _meshes;
    std::unordered_map<const Texture*, GpuTexture> _textures;
    int _drawCalls = 0;
    int _framesSincePrune = 0;
    StillLayer _layer;
    /// The face culling DrawMesh last set (the GL default between passes).
    struct {
        bool On = false, Clockwise = false, Flipped = false;
    } _cull;
    std::vector<std::uint32_t> _signature;
    std::vector<MeshRenderer*> _still;
    std::vector<std::array<int, 4>> _depthRects;
};

} // namespace engine
