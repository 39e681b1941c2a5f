/*
 * Draws the 3-D part of a frame. RenderCameras gathers the enabled meshes, particles and lines and
 * one light, then hands them to DrawView for each camera; RenderToTexture runs the same DrawView
 * over chosen objects into a target of its own. DrawView draws the opaque meshes first, then
 * blends the transparent things far to near. Still opaque meshes can come from an offscreen layer,
 * which CopyStillLayer redraws only when its signature changes. The bound program, the view's
 * values and the culling state are cached in members, so DrawMesh and DrawSprites depend on what
 * DrawView set up before them.
 */
#include "engine/render/Renderer3D.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// Vertex work runs at full precision: at medium precision two faces a tenth
// of a unit apart, seen from ten units away, land on the same depth.
const char* MESH_VERTEX = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
#if ROUND
uniform vec4 uSphere;      // world centre, radius
uniform vec3 uEye;
uniform int uOrtho;
uniform vec3 uViewDir;
void main() {
    // A square facing the camera through the centre, large enough to hold
    // the sphere's outline: in perspective the cone of sight that touches
    // the sphere is wider than the sphere where it crosses the centre.
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 c = uSphere.xyz;
    float r = uSphere.w;
    vec3 toEye = uOrtho == 1 ? -uViewDir : uEye - c;
    float d = length(toEye);
    vec3 f = toEye / d;
    vec3 side = normalize(cross(abs(f.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0), f));
    vec3 up = cross(f, side);
    float reach = uOrtho == 1 ? r : r * d / sqrt(d * d - r * r);
    vec3 world = c + (side * corner.x + up * corner.y) * reach * 1.01;
    vWorld = world;
    vNormal = f;
    vUv = vec2(0.0);
    gl_Position = uViewProj * vec4(world, 1.0);
}
#else
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
#endif
)";

// One program per kind of material (LIT, TEXTURED, GLOSSY defined in
// front): a software rasteriser runs every branch of a shader for every
// pixel, so an unlit shade must not pay for the light, nor a plain colour
// for a texture lookup, nor a matt surface for the highlight's power.
const char* MESH_FRAGMENT = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform sampler2D uTexture;
uniform vec3 uLightDir;    // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uOrtho;
uniform vec3 uViewDir;     // the way the camera looks
out vec4 fragColor;
#if ROUND
uniform vec4 uSphere;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
#endif
void main() {
#if ROUND
    // Where the ray through this pixel meets the sphere first.
    vec3 rd = uOrtho == 1 ? uViewDir : normalize(vWorld - uEye);
    vec3 ro = uOrtho == 1 ? vWorld : uEye;
    vec3 oc = ro - uSphere.xyz;
    float b = dot(oc, rd);
    float k = b * b - (dot(oc, oc) - uSphere.w * uSphere.w);
    if (k < 0.0) discard;
    vec3 world = ro + rd * (-b - sqrt(k));
    vec3 normal = (world - uSphere.xyz) / uSphere.w;
    vec4 clip = uViewProj * vec4(world, 1.0);
    gl_FragDepth = clip.z / clip.w * 0.5 + 0.5;
#if TEXTURED
    // The mesh's own mapping: u round the Y axis from +X towards -Z, v from
    // the bottom pole up, in the sphere's turned (and mirrored) frame.
    vec3 o = normalize(transpose(mat3(uNormalMatrix)) * normal);
    float turn = atan(-o.z, o.x) / 6.28318530718;
    vec2 uv = vec2(turn < 0.0 ? turn + 1.0 : turn, 1.0 - acos(clamp(o.y, -1.0, 1.0)) / 3.14159265359);
#endif
#else
    vec3 world = vWorld;
    vec3 normal = vNormal;
    vec2 uv = vUv;
#endif
    vec4 base = uColor;
#if TEXTURED
    base *= texture(uTexture, uv);
#endif
    vec3 c = base.rgb;
#if LIT
    vec3 n = normalize(normal);
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    float shine = 0.0;
#if GLOSSY
    vec3 v = uOrtho == 1 ? -uViewDir : normalize(uEye - world);
    vec3 h = normalize(l + v);
    if (diffuse > 0.0) shine = pow(max(dot(n, h), 0.0), mix(8.0, 160.0, uGloss)) * uGloss;
#endif
    c = base.rgb * (uAmbient + uLightColor * diffuse) + uLightColor * shine;
#endif
    fragColor = vec4(c + uEmission, base.a);
}
)";

// The quads arrive in world space, already turned towards the camera by DrawView, so no model
// matrix is needed and one buffer can hold all the particles of a system.
const char* SPRITE_VERTEX = R"(
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// A texture wins over the disc, and with neither the vertex colour is drawn as it is, which is how
// lines come out. The disc is solid to 0.35 of its radius and fades to nothing at the rim; the
// quad's corners lie at about 1.41 and stay clear.
const char* SPRITE_FRAGMENT = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uHasTexture;
uniform sampler2D uTexture;
uniform int uDisc;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (uHasTexture == 1) c *= texture(uTexture, vUv);
    else if (uDisc == 1) {
        float d = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.35, 1.0, d);
    }
    fragColor = c;
}
)";

// PushVertex's order, the attribute offsets set in the constructor and the vertex count in
// DrawSprites all rest on this layout and must change together.
constexpr int SPRITE_FLOATS = 9; // position 3, uv 2, colour 4

void PushVertex(std::vector<float>& out, Vec3 p, Vec2 uv, const Color& c) {
    out.insert(out.end(), {p.x, p.y, p.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
}

// Adds two triangles, a-b-c and a-c-d, that share the diagonal a-c: six vertices, 54 floats.
// Colour `ca` goes with v = 0 and `cb` with v = 1, so a line segment can shade from one end to the
// other.
void PushQuad(std::vector<float>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Color& ca, const Color& cb) {
    // a-b along the start edge, d-c along the end edge.
    PushVertex(out, a, {0, 0}, ca);
    PushVertex(out, b, {1, 0}, ca);
    PushVertex(out, c, {1, 1}, cb);
    PushVertex(out, a, {0, 0}, ca);
    PushVertex(out, c, {1, 1}, cb);
    PushVertex(out, d, {0, 1}, cb);
}

// Cells of the window that a moving thing may touch this frame. Only there
// does the window need the still meshes' depth: copying depth costs a software
// rasteriser a shader pass that writes every fragment's depth, several times
// a colour copy, and the moving things cover a small part of the table.
class DepthCells {
public:
    // Side of a square cell in pixels, counted from the view's lower left corner. Larger cells
    // copy more depth than is needed; smaller ones break the marked area into more rectangles.
    static constexpr int CELL = 32;
    /// Past this many rectangles one copy of the whole is cheaper.
    static constexpr std::size_t MAX_RECTS = 48;
    // Must run before anything is marked: it takes the view's matrix and pixel size and forgets
    // the marks of an earlier use.
    void Reset(const Mat4& viewProj, int w, int h) {
        _viewProj = viewProj;
        _w = w;
        _h = h;
        // Rounded up, so a partial cell at the edge counts: a view 100 pixels wide has 4 columns,
        // the last only 4 pixels wide. Rects trims that one back to the view.
        _cols = (w + CELL - 1) / CELL;
        _rows = (h + CELL - 1) / CELL;
        _cells.assign(static_cast<std::size_t>(_cols) * _rows, 0);
        _all = false;
        _any = false;
    }
    /// Everything (a point behind the eye has no place on the screen).
    bool All() const { return _all; }
    bool Any() const { return _any || _all; }

    /// The box `lo`..`hi` of `model`'s space.
    void MarkBox(const Mat4& model, Vec3 lo, Vec3 hi) {
        // Bits 0, 1 and 2 of `i` choose the high or the low side on x, y and z: corner 5 is (hi.x,
        // lo.y, hi.z). With all eight in front of the eye, the screen box around them holds the
        // whole turned box.
        Vec3 corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = Vec3(model * Vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1));
        MarkPoints(corners, 8);
    }
    /// The screen box around world points.
    void MarkPoints(const Vec3* points, std::size_t n) {
        // With everything marked already, more marks add nothing; with no points the bounds below
        // would stay inside out.
        if (_all || n == 0) return;
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (std::size_t i = 0; i < n; ++i) {
            Vec4 c = _viewProj * Vec4(points[i], 1);
            // A point level with the eye or behind it would be mirrored or blown up by the
            // division by w. Written as a negated comparison, the test also catches a w that is
            // not a number.
            if (!(c.w > 1e-5f)) {
                _all = true;
                return;
            }
            // From -1..1 to pixels of the view: 0 in a view 800 wide lands on 400. Row 0 is the
            // bottom, as in GL's window coordinates.
            float sx = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(_w);
            float sy = (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(_h);
            x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
        }
        // A pixel more each way for the rasteriser's rounding.
        x0 -= 1, y0 -= 1, x1 += 1, y1 += 1;
        // A box wholly off the view marks nothing. This has to come before the cell arithmetic: an
        // x1 of -5 would truncate to column 0 and mark it.
        if (!(x1 >= 0 && y1 >= 0 && x0 < static_cast<float>(_w) && y0 < static_cast<float>(_h))) return;
        int cx0 = std::max(0, static_cast<int>(std::floor(x0)) / CELL);
        int cy0 = std::max(0, static_cast<int>(std::floor(y0)) / CELL);
        // A point just in front of the eye can project enormously far out; the cap comes before
        // the cast because a float beyond int's range has no defined conversion. The outer min
        // then holds the result to the last column.
        int cx1 = std::min(_cols - 1, static_cast<int>(std::min(x1, 1e6f)) / CELL);
        int cy1 = std::min(_rows - 1, static_cast<int>(std::min(y1, 1e6f)) / CELL);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) _cells[static_cast<std::size_t>(cy) * _cols + cx] = 1;
        _any = true;
    }

    /// The marked cells as rectangles of pixels (runs along a row, joined
    /// with the same run of the rows below); false when there are too many.
    bool Rects(std::vector<std::array<int, 4>>& out) const {
        // Sweeps the rows from the bottom, each rectangle being x, y, width, height from the
        // view's corner. Columns 2 and 3 marked in rows 1 and 2 give the single rectangle 64, 32,
        // 64, 64. When the result is false, `out` holds only a part of the cells and must not be
        // used.
        out.clear();
        std::vector<std::size_t> open; // rectangles that reach the row before
        for (int cy = 0; cy < _rows; ++cy) {
            std::vector<std::size_t> next;
            for (int cx = 0; cx < _cols;) {
                if (!_cells[static_cast<std::size_t>(cy) * _cols + cx]) {
                    ++cx;
                    continue;
                }
                // The inner loop leaves `cx` just past the run, which is why the outer loop has no
                // step of its own.
                int start = cx;
                while (cx < _cols && _cells[static_cast<std::size_t>(cy) * _cols + cx]) ++cx;
                // The width stops at the view's edge: in a view 100 wide a run over column 3 alone
                // is 100 - 96 = 4 pixels. The height stays 0 until the rectangle is stretched
                // below.
                std::array<int, 4> run{start * CELL, cy * CELL, std::min(cx * CELL, _w) - start * CELL, 0};
                std::size_t joined = out.size();
                // Runs of one row never overlap, so at most one open rectangle has the same left
                // edge and width.
                for (std::size_t i : open)
                    if (out[i][0] == run[0] && out[i][2] == run[2]) joined = i;
                if (joined == out.size()) {
                    // Only a new rectangle counts towards the limit; stretching an open one costs
                    // no further copy.
                    if (out.size() >= MAX_RECTS) return false;
                    out.push_back(run);
                }
                // Measured from the rectangle's own lower edge up to the top of this row, trimmed
                // to the view, so new and stretched rectangles take the same path.
                out[joined][3] = std::min((cy + 1) * CELL, _h) - out[joined][1];
                next.push_back(joined);
            }
            // A rectangle that this row did not continue drops out here, so the same columns
            // marked again after a gap start a new one.
            open.swap(next);
        }
        return true;
    }

private:
    Mat4 _viewProj{1};
    int _w = 0, _h = 0, _cols = 0, _rows = 0;
    // One byte per cell, row by row from the bottom: cell (cx, cy) is at cy * _cols + cx.
    std::vector<std::uint8_t> _cells;
    bool _all = false, _any = false;
};

// Walks the object and all its descendants, parents first. Enabled() is not asked here, unlike in
// RenderCameras, so what RenderToTexture is given is collected either way.
void Collect(SceneObject& o, std::vector<MeshRenderer*>& meshes, std::vector<ParticleSystem*>& particles,
             std::vector<LineRenderer*>& lines) {
    for (auto* c : o.GetComponents<MeshRenderer>()) meshes.push_back(c);
    for (auto* c : o.GetComponents<ParticleSystem>()) particles.push_back(c);
    for (auto* c : o.GetComponents<LineRenderer>()) lines.push_back(c);
    for (std::size_t i = 0; i < o.ChildCount(); ++i) Collect(*o.Child(i), meshes, particles, lines);
}

} // namespace

// Needs a current GL context, as does every other method that touches GL.
Renderer3D::Renderer3D() {
    // The plain lit program is built now, so a context that cannot build
    // shaders fails here rather than in the first frame.
    MeshVariant(MeshVariantOf(true, false, false));
    // The destructor does not run for an object whose constructor throws, so the mesh program
    // built above has to be deleted by hand before the error goes on.
    try {
        _spriteProgram = gl::BuildProgram(SPRITE_VERTEX, SPRITE_FRAGMENT);
    } catch (...) {
        for (auto& v : _meshVariants)
            if (v.Program) gl::DeleteProgram(v.Program);
        throw;
    }
    auto su = [&](const char* n) { return gl::GetUniformLocation(_spriteProgram, n); };
    // Filled by position: the order here has to match the order of the fields.
    _su = {su("uViewProj"), su("uHasTexture"), su("uTexture"), su("uDisc")};

    // The round spheres' squares come from the vertex index alone.
    gl::GenVertexArrays(1, &_roundVao);
    // The vertex array remembers the buffer and the attribute layout set below, so DrawSprites
    // only binds it. The buffer has no storage until DrawSprites first sizes it.
    gl::GenVertexArrays(1, &_spriteVao);
    gl::BindVertexArray(_spriteVao);
    gl::GenBuffers(1, &_spriteVbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
    // 36 bytes a vertex: the position at 0, the uv at byte 12, the colour at byte 20. The
    // attribute numbers are the locations in SPRITE_VERTEX.
    const GLsizei stride = SPRITE_FLOATS * sizeof(float);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
    gl::BindVertexArray(0);
}

// The entries hold bare GL names that free nothing themselves, so each is deleted here, while the
// context must still be current.
Renderer3D::~Renderer3D() {
    ReleaseStillLayer();
    for (auto& [key, m] : _meshes) {
        gl::DeleteBuffers(1, &m.Vbo);
        gl::DeleteBuffers(1, &m.Ibo);
        gl::DeleteVertexArrays(1, &m.Vao);
    }
    for (auto& [key, t] : _textures) gl::DeleteTextures(1, &t.Id);
    if (_spriteVbo) gl::DeleteBuffers(1, &_spriteVbo);
    if (_spriteVao) gl::DeleteVertexArrays(1, &_spriteVao);
    if (_roundVao) gl::DeleteVertexArrays(1, &_roundVao);
    if (_spriteProgram) gl::DeleteProgram(_spriteProgram);
    for (auto& v : _meshVariants)
        if (v.Program) gl::DeleteProgram(v.Program);
}

// Packs the kind into bits that MeshVariant unpacks again: lit, textured and round without gloss
// is 1 + 2 + 8 = 11. Gloss counts only with light, since the shader's highlight lies inside the
// LIT part; unlit materials of any gloss thus share one program. The largest index is 15.
int Renderer3D::MeshVariantOf(bool lit, bool textured, bool glossy, bool round) {
    return (lit ? 1 : 0) | (textured ? 2 : 0) | (lit && glossy ? 4 : 0) | (round ? 8 : 0);
}

// Builds a program the first time its index is asked for and returns the kept one afterwards. The
// first frame that shows a new kind of material therefore pays for a shader build.
Renderer3D::MeshProgram& Renderer3D::MeshVariant(int index) {
    MeshProgram& v = _meshVariants[static_cast<std::size_t>(index)];
    if (v.Program) return v;
    // The bits are read in MeshVariantOf's order: 11 gives LIT 1, TEXTURED 1, GLOSSY 0, ROUND 1.
    // Both shaders get the same defines, since ROUND changes what each of them declares.
    std::string defines = "#define LIT " + std::to_string(index & 1) + "\n#define TEXTURED " +
                          std::to_string(index >> 1 & 1) + "\n#define GLOSSY " + std::to_string(index >> 2 & 1) +
                          "\n#define ROUND " + std::to_string(index >> 3 & 1) + "\n";
    v.Program = gl::BuildProgram((defines + MESH_VERTEX).c_str(), (defines + MESH_FRAGMENT).c_str());
    auto mu = [&](const char* n) { return gl::GetUniformLocation(v.Program, n); };
    // Filled by position, in the order of the fields. A uniform that this variant does not use
    // gets location -1, which GL ignores when it is set, so DrawMesh can set them all without
    // asking which exist.
    v.U = {mu("uModel"), mu("uNormalMatrix"), mu("uViewProj"), mu("uColor"),     mu("uEmission"),
           mu("uGloss"), mu("uTexture"),     mu("uLightDir"), mu("uLightColor"), mu("uAmbient"),
           mu("uEye"),   mu("uOrtho"),       mu("uViewDir"),  mu("uSphere")};
    // Stands for no view yet, so that UseMeshVariant sends the view's values at the program's
    // first use.
    v.ViewSerial = 0;
    return v;
}

// Uniforms belong to the program that is in use, so the bind comes first. GL keeps them in the
// program across binds, so the view's values need sending only when the serial shows that this
// program has not had them in this view.
void Renderer3D::UseMeshVariant(int index) {
    MeshProgram& v = MeshVariant(index);
    if (_boundProgram != v.Program) {
        gl::UseProgram(v.Program);
        _boundProgram = v.Program;
    }
    if (v.ViewSerial == _viewSerial) return;
    // The view's and the light's values, once per program and view.
    const ViewUniforms& u = _viewUniforms;
    gl::Uniform1i(v.U.Texture, 0);
    gl::Uniform3f(v.U.LightDir, u.LightDir.x, u.LightDir.y, u.LightDir.z);
    gl::Uniform3f(v.U.LightColor, u.LightColor.x, u.LightColor.y, u.LightColor.z);
    gl::Uniform3f(v.U.Ambient, u.Ambient.x, u.Ambient.y, u.Ambient.z);
    gl::Uniform3f(v.U.Eye, u.Eye.x, u.Eye.y, u.Eye.z);
    gl::Uniform3f(v.U.ViewDir, u.ViewDir.x, u.ViewDir.y, u.ViewDir.z);
    gl::Uniform1i(v.U.Ortho, u.Ortho ? 1 : 0);
    v.ViewSerial = _viewSerial;
}

// The first enabled light found lights everything and the rest are ignored; with none, the
// defaults of LightState hold. Intensity scales the light's colour but not its ambient part.
Renderer3D::LightState Renderer3D::FindLight(Engine& engine) {
    LightState s;
    for (Light* l : engine.FindComponents<Light>()) {
        if (!l->Enabled()) continue;
        s.Direction = l->Direction();
        s.Color = Vec3(l->LightColor.r, l->LightColor.g, l->LightColor.b) * l->Intensity;
        s.Ambient = Vec3(l->Ambient.r, l->Ambient.g, l->Ambient.b);
        break;
    }
    return s;
}

// Finds or makes the GL copy of a mesh and refreshes it when the mesh's version has changed. The
// result points into _meshes and must not be kept past a Prune. Null comes back for no mesh or one
// without indices, and callers skip those.
Renderer3D::GpuMesh* Renderer3D::Upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->Indices.empty()) return nullptr;
    auto it = _meshes.find(mesh.get());
    // An entry whose mesh died may share the address of a new one.
    if (it != _meshes.end() && it->second.Source.lock() != mesh) {
        gl::DeleteBuffers(1, &it->second.Vbo);
        gl::DeleteBuffers(1, &it->second.Ibo);
        gl::DeleteVertexArrays(1, &it->second.Vao);
        _meshes.erase(it);
        it = _meshes.end();
    }
    if (it == _meshes.end()) {
        GpuMesh g;
        g.Source = mesh;
        gl::GenVertexArrays(1, &g.Vao);
        gl::GenBuffers(1, &g.Vbo);
        gl::GenBuffers(1, &g.Ibo);
        // The vertex array is bound first so that it records the index buffer and the attribute
        // layout; DrawMesh then needs to bind only this one object.
        gl::BindVertexArray(g.Vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.Vbo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
        const GLsizei stride = sizeof(Mesh::Vertex);
        gl::EnableVertexAttribArray(0);
        // Locations 0, 1 and 2 are aPos, aNormal and aUv in MESH_VERTEX.
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Mesh::Vertex, Position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Mesh::Vertex, Normal)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Mesh::Vertex, Uv)));
        it = _meshes.emplace(mesh.get(), g).first;
    }
    GpuMesh& g = it->second;
    if (g.Version != mesh->Version()) {
        // The index buffer's binding is part of the bound vertex array. Without this bind the
        // indices below would go into whichever mesh was bound last.
        gl::BindVertexArray(g.Vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, g.Vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices.size() * sizeof(Mesh::Vertex)),
                       mesh->Vertices.data(), GL_STATIC_DRAW);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices.size() * sizeof(std::uint32_t)),
                       mesh->Indices.data(), GL_STATIC_DRAW);
        g.Count = static_cast<int>(mesh->Indices.size());
        g.Version = mesh->Version();
        // The box starts at the first vertex, not at zero, so a mesh that lies away from its
        // origin gets a tight one. DrawView uses it to mark the cells a moving mesh may touch.
        g.Lo = g.Hi = mesh->Vertices.empty() ? Vec3(0) : mesh->Vertices[0].Position;
        for (const auto& v : mesh->Vertices) g.Lo = glm::min(g.Lo, v.Position), g.Hi = glm::max(g.Hi, v.Position);
    }
    return &g;
}

// Returns 0 for no texture or an empty one, which makes DrawMesh choose a program without a
// texture lookup.
unsigned Renderer3D::Upload(const std::shared_ptr<Texture>& texture) {
    if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return 0;
    auto it = _textures.find(texture.get());
    if (it != _textures.end() && it->second.Source.lock() != texture) {
        gl::DeleteTextures(1, &it->second.Id);
        _textures.erase(it);
        it = _textures.end();
    }
    if (it == _textures.end()) {
        GpuTexture g;
        g.Source = texture;
        gl::GenTextures(1, &g.Id);
        it = _textures.emplace(texture.get(), g).first;
    }
    GpuTexture& g = it->second;
    // Bound even when nothing has changed: the draw that follows samples whatever this call leaves
    // on the active unit, which DrawView sets to 0.
    gl::BindTexture(GL_TEXTURE_2D, g.Id);
    if (g.Version != texture->Version()) {
        // Our rows run from the top; GL's first row is the bottom (v = 0).
        const int w = texture->Width(), h = texture->Height();
        std::vector<std::uint8_t> flipped(texture->Pixels().size());
        // Four bytes a texel. With four rows, GL's row 0 is taken from our row 3 and its row 3
        // from our row 0.
        const std::size_t row = static_cast<std::size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::copy_n(&texture->Pixels()[static_cast<std::size_t>(h - 1 - y) * row], row, &flipped[y * row]);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
        GLint filter = texture->Smooth ? GL_LINEAR : GL_NEAREST;
        // No smaller levels are made, and GL's default filter for shrinking wants them: left at
        // that, the texture would count as incomplete.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g.Version = texture->Version();
    }
    return g.Id;
}

// Frees the GL copies whose mesh or texture is gone. It need not run often, as both Uploads check
// the owner before they trust an entry. erase hands back the next entry, so the loop steps on only
// when it keeps one.
void Renderer3D::Prune() {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        if (it->second.Source.expired()) {
            gl::DeleteBuffers(1, &it->second.Vbo);
            gl::DeleteBuffers(1, &it->second.Ibo);
            gl::DeleteVertexArrays(1, &it->second.Vao);
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second.Source.expired()) {
            gl::DeleteTextures(1, &it->second.Id);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Relies on DrawView for the view's values, the depth and blend state and the active texture unit;
// the material must not be null. `viewProj` comes as an argument because the still layer passes an
// upside-down one.
void Renderer3D::DrawMesh(const MeshRenderer& r, const Mat4& viewProj) {
    const Material& m = *r.SharedMaterial;
    GpuMesh* g = Upload(r.SharedMesh);
    if (!g) return;
    Mat4 model = r.GetTransform().WorldMatrix();
    // The inverse transpose keeps normals upright under uneven scaling: stretching x by 2 halves a
    // normal's x. The round shader uses its transpose to turn a world normal back into the mesh's
    // own frame for the texture mapping.
    Mat4 normal = glm::transpose(glm::inverse(model));
    // Such a sphere is drawn as a square on which the shader finds the surface for each pixel. The
    // others fall back to their triangles.
    const bool round = r.SharedMesh->Round && !m.Transparent && DrawsRound(model);
    // A software rasteriser pays for every back face it shades only to
    // have the front ones cover it.
    const bool cull = r.SharedMesh->Closed && !m.Transparent && !round;
    // GL is told only about changes; _cull mirrors its state within the view and ResetCulling
    // brings both back at the end.
    if (cull != _cull.On) {
        if (cull) gl::Enable(GL_CULL_FACE);
        else gl::Disable(GL_CULL_FACE);
        _cull.On = cull;
    }
    // The two reversals cancel out: a mirrored mesh in the upside-down layer is counter-clockwise
    // again.
    if (cull) {
        // A mirroring transform, or the still layer's upside-down view, turns
        // the winding the other way on the screen.
        bool clockwise = _cull.Flipped != (glm::determinant(glm::mat3(model)) < 0);
        if (clockwise != _cull.Clockwise) {
            gl::FrontFace(clockwise ? GL_CW : GL_CCW);
            _cull.Clockwise = clockwise;
        }
    }
    // Uploaded before the program is chosen, since whether a texture came back decides which
    // program it is.
    unsigned tex = Upload(m.MainTexture);
    const float gloss = Clamp01(m.Gloss);
    const int index = MeshVariantOf(!m.Unlit, tex != 0, gloss > 0, round);
    UseMeshVariant(index);
    const auto& u = _meshVariants[static_cast<std::size_t>(index)].U;
    if (round) {
        Vec3 centre(model[3]);
        // A round mesh is taken to have radius 0.5 in its own space, so the world radius is half
        // the length of the model's x axis: a scale of 2 gives radius 1. DrawsRound has checked
        // that the other axes agree.
        gl::Uniform4f(u.Sphere, centre.x, centre.y, centre.z, 0.5f * glm::length(Vec3(model[0])));
    }
    gl::UniformMatrix4fv(u.Model, 1, GL_FALSE, glm::value_ptr(model));
    gl::UniformMatrix4fv(u.NormalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
    gl::UniformMatrix4fv(u.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    gl::Uniform4f(u.Color, m.BaseColor.r, m.BaseColor.g, m.BaseColor.b, m.BaseColor.a);
    float e = m.EmissionStrength;
    gl::Uniform3f(u.Emission, m.EmissionColor.r * e, m.EmissionColor.g * e, m.EmissionColor.b * e);
    gl::Uniform1f(u.Gloss, gloss);
    if (round) {
        // No vertex data is read: the shader turns indices 0 to 3 into the corners (-1,-1),
        // (1,-1), (-1,1), (1,1), in the order a strip needs.
        gl::BindVertexArray(_roundVao);
        gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    } else {
        gl::BindVertexArray(g->Vao);
        gl::DrawElements(GL_TRIANGLES, g->Count, GL_UNSIGNED_INT, nullptr);
    }
    ++_drawCalls;
}

bool Renderer3D::DrawsRound(const Mat4& model) const {
    // An evenly scaled sphere without shear stays a sphere; the camera must
    // be outside it for the square in front of it to hold its outline.
    const Vec3 x(model[0]), y(model[1]), z(model[2]);
    // The lengths of the matrix's columns are the scales along the three axes. They may differ by
    // a ten-thousandth of the size, which lets rounding in a rotated matrix pass.
    const float lx = glm::length(x), ly = glm::length(y), lz = glm::length(z);
    // A sphere shrunk to nothing would have radius 0, and the shader divides by the radius.
    if (lx <= 0) return false;
    const float tolerance = 1e-4f * lx;
    if (std::abs(ly - lx) > tolerance || std::abs(lz - lx) > tolerance) return false;
    // A dot product grows with the square of the scale, hence the tolerance times `lx` once more.
    // Axes that are not at right angles mean shear.
    if (std::abs(glm::dot(x, y)) > tolerance * lx || std::abs(glm::dot(y, z)) > tolerance * lx ||
        std::abs(glm::dot(x, z)) > tolerance * lx)
        return false;
    const ViewUniforms& v = _viewUniforms;
    // The vertex shader takes the root of d * d - r * r, which needs the eye outside the sphere;
    // the margin of 5 percent also keeps the square from growing without bound. At radius 1 the
    // eye must be more than 1.05 away. An orthographic view has no such limit.
    return v.Ortho || glm::length(v.Eye - Vec3(model[3])) > 0.5f * lx * 1.05f;
}

// The sprite program must already be in use, as the uniforms below go to the current one;
// DrawView's useSprites sees to that. `v` holds whole triangles of SPRITE_FLOATS per vertex.
void Renderer3D::DrawSprites(const std::vector<float>& v, bool additive, const std::shared_ptr<Texture>& texture,
                             bool disc) {
    if (v.empty()) return;
    unsigned tex = Upload(texture);
    gl::Uniform1i(_su.HasTexture, tex ? 1 : 0);
    gl::Uniform1i(_su.Disc, disc ? 1 : 0);
    // Alpha has its own factors because RenderToTexture reads it back. Additive sprites leave the
    // target's alpha alone; the others cover it, so 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    if (additive) gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::BindVertexArray(_spriteVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, _spriteVbo);
    std::size_t bytes = v.size() * sizeof(float);
    // Grows to at least double, so a system that gains a few particles each frame does not get new
    // storage each time: 1100 bytes into 1000 makes 2000. The old contents are lost, which is fine
    // as the data is written right after.
    if (bytes > _spriteCapacity) {
        _spriteCapacity = std::max(bytes, _spriteCapacity * 2);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_spriteCapacity), nullptr, GL_STREAM_DRAW);
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), v.data());
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size() / SPRITE_FLOATS));
    ++_drawCalls;
}

// Draws one camera's picture into the given pixels of the bound framebuffer, x and y being the
// lower left corner. `toWindow` allows the still layer. It leaves blending on and the depth test
// off, and callers put back what else they need.
void Renderer3D::DrawView(const Camera& camera, int x, int y, int w, int h, const Drawables& d,
                          const LightState& light, bool clearSelf, bool toWindow) {
    // This also keeps the aspect ratio below from dividing by zero.
    if (w <= 0 || h <= 0) return;
    gl::Viewport(x, y, w, h);

    const Transform& t = camera.GetTransform();
    Quat rot = t.Rotation();
    // The camera looks along its own -Z, with +X to the right and +Y up. Right and up span the
    // particles' quads.
    View view{camera.ProjectionMatrix(static_cast<float>(w) / static_cast<float>(h)) * camera.ViewMatrix(),
              t.Position(), rot * Vec3(0, 0, -1), rot * Vec3(1, 0, 0), rot * Vec3(0, 1, 0),
              camera.Mode == Camera::Projection::Orthographic};
    // Distance along the way the camera looks, not the straight distance to the eye, so things
    // side by side sort as equally deep.
    auto depthOf = [&](Vec3 p) { return glm::dot(p - view.Eye, view.Forward); };

    gl::ActiveTexture(GL_TEXTURE0);
    // The mesh programs take these when first used in this view.
    _viewUniforms = {light.Direction, light.Color, light.Ambient, view.Eye, view.Forward, view.Ortho};
    // Makes the values that each mesh program holds stale, so each takes the new ones at its next
    // use.
    ++_viewSerial;
    // Other code may have bound a program since the last view, so the cached one cannot be
    // trusted.
    _boundProgram = 0;
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // Depth writes must be on before the clear below, since glClear obeys this mask too.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);

    // The still meshes come from the kept layer, which stands in for the
    // camera's clear as well; it holds the background colour.
    auto still = [](const MeshRenderer* r) { return r->Still && !r->SharedMaterial->Transparent; };
    bool layered = false;
    // The copy overwrites all of the view's colour, so the layer can only serve a camera that
    // would have cleared it anyway.
    if (KeepStillLayer && toWindow && clearSelf && camera.Clear == Camera::ClearFlags::Color) {
        _still.clear();
        for (MeshRenderer* r : d.Meshes)
            if (r->SharedMesh && r->SharedMaterial && !r->SharedMesh->Indices.empty() && still(r)) _still.push_back(r);
        if (!_still.empty()) {
            // Where the window needs the still meshes' depth: wherever
            // anything drawn after them may land.
            DepthCells cells;
            cells.Reset(view.ViewProj, w, h);
            for (MeshRenderer* r : d.Meshes) {
                // The still meshes are in the layer with their own depth. The others are marked,
                // transparent ones included, because those are tested against depth too.
                if (!r->SharedMesh || !r->SharedMaterial || still(r)) continue;
                if (GpuMesh* g = Upload(r->SharedMesh)) cells.MarkBox(r->GetTransform().WorldMatrix(), g->Lo, g->Hi);
            }
            for (ParticleSystem* p : d.Particles) {
                for (const auto& particle : p->Particles()) {
                    Vec3 c = p->WorldPosition(particle);
                    // The same corners as the quads drawn further down; if the two differed,
                    // particles could be tested against depth that was not copied.
                    float half = p->CurrentSize(particle) * 0.5f;
                    Vec3 r = view.Right * half, u = view.Up * half;
                    Vec3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
                    cells.MarkPoints(corners, 4);
                }
            }
            for (LineRenderer* l : d.Lines) {
                // A line's strip lies within half its width of its points.
                Vec3 e(l->Width * 0.5f + 1e-3f);
                for (std::size_t i = 0; i < l->Points.size(); ++i) {
                    Vec3 p = l->WorldPoint(i);
                    cells.MarkBox(Mat4(1), p - e, p + e);
                }
            }
            // Null asks for the whole depth, taken when something reaches behind the eye or there
            // are too many rectangles. An empty list is different: nothing was marked, so no depth
            // is copied at all.
            const std::vector<std::array<int, 4>>* rects = nullptr;
            if (CopyDepthWhereNeeded && !cells.All() && cells.Rects(_depthRects)) rects = &_depthRects;
            // False means that nothing usable was copied; the clear and the opaque loop below then
            // do the full work.
            layered = CopyStillLayer(camera, x, y, w, h, _still, view, light, rects);
        }
    }

    if (clearSelf && !layered && camera.Clear != Camera::ClearFlags::Nothing) {
        // glClear ignores the viewport, so only the scissor keeps one camera from wiping the part
        // of the window that belongs to another.
        gl::Enable(GL_SCISSOR_TEST);
        gl::Scissor(x, y, w, h);
        GLbitfield mask = GL_DEPTH_BUFFER_BIT;
        if (camera.Clear == Camera::ClearFlags::Color) {
            const Color& b = camera.Background;
            gl::ClearColor(b.r, b.g, b.b, b.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        gl::Clear(mask);
        gl::Disable(GL_SCISSOR_TEST);
    }

    // One thing to be blended; exactly one of the three pointers is set and tells the loop below
    // how to draw it.
    struct Item {
        float Depth;
        int Order;
        MeshRenderer* Mesh;
        ParticleSystem* Particles;
        LineRenderer* Line;
    };
    std::vector<Item> transparent;

    // Opaque meshes.
    for (MeshRenderer* r : d.Meshes) {
        if (!r->SharedMesh || !r->SharedMaterial) continue;
        if (r->SharedMaterial->Transparent) {
            // One depth, that of the centre of its bounds, stands for the whole mesh.
            Vec3 centre = Vec3(r->GetTransform().WorldMatrix() * Vec4(r->SharedMesh->BoundsCenter(), 1));
            transparent.push_back({depthOf(centre), r->SortingOrder, r, nullptr, nullptr});
            continue;
        }
        if (layered && still(r)) continue;
        DrawMesh(*r, view.ViewProj);
    }
    // A system is sorted as a whole by its own position; its particles are drawn in the order they
    // are stored.
    for (ParticleSystem* p : d.Particles)
        if (p->ParticleCount() > 0) transparent.push_back({depthOf(p->GetTransform().Position()), p->SortingOrder, nullptr, p, nullptr});
    for (LineRenderer* l : d.Lines) {
        // One point makes no segment, and with none `size() - 1` below would wrap round.
        if (l->Points.size() < 2) continue;
        Vec3 mid = (l->WorldPoint(0) + l->WorldPoint(l->Points.size() - 1)) * 0.5f;
        transparent.push_back({depthOf(mid), l->SortingOrder, nullptr, nullptr, l});
    }

    // Transparent things, farthest first.
    std::stable_sort(transparent.begin(), transparent.end(), [](const Item& a, const Item& b) {
        // At equal depth the lower sorting order is drawn first and the higher lands on top; where
        // both agree, the stable sort keeps the order of gathering.
        if (a.Depth != b.Depth) return a.Depth > b.Depth;
        return a.Order < b.Order;
    });
    gl::Enable(GL_BLEND);
    // Opaque things still hide the transparent ones, but those no longer hide each other: their
    // order alone decides how they blend.
    gl::DepthMask(GL_FALSE);
    bool spriteReady = false;
    // Switches to the sprite program only when another is bound, as after a transparent mesh. The
    // matrix is sent once per view, since the program keeps it while others are in use.
    auto useSprites = [&] {
        if (_boundProgram == _spriteProgram) return;
        gl::UseProgram(_spriteProgram);
        _boundProgram = _spriteProgram;
        if (spriteReady) return;
        gl::UniformMatrix4fv(_su.ViewProj, 1, GL_FALSE, glm::value_ptr(view.ViewProj));
        gl::Uniform1i(_su.Texture, 0);
        spriteReady = true;
    };
    for (const Item& it : transparent) {
        if (it.Mesh) {
            // Set for each mesh because the sprites drawn before it may have left additive
            // blending on.
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            DrawMesh(*it.Mesh, view.ViewProj);
        } else if (it.Particles) {
            useSprites();
            const ParticleSystem& ps = *it.Particles;
            _scratch.clear();
            for (const auto& p : ps.Particles()) {
                Vec3 c = ps.WorldPosition(p);
                float half = ps.CurrentSize(p) * 0.5f;
                Vec3 r = view.Right * half, u = view.Up * half;
                Color col = ps.CurrentColor(p);
                PushQuad(_scratch, c - r - u, c + r - u, c + r + u, c - r + u, col, col);
            }
            // The soft disc is asked for always but shows only when the system has no texture.
            DrawSprites(_scratch, ps.Blend == ParticleSystem::BlendMode::Additive, ps.ParticleTexture, true);
        } else {
            useSprites();
            const LineRenderer& l = *it.Line;
            _scratch.clear();
            std::size_t n = l.Points.size();
            float total = 0;
            // The whole length is needed first, so that the colour runs by distance and not by the
            // number of points.
            for (std::size_t i = 1; i < n; ++i) total += glm::length(l.WorldPoint(i) - l.WorldPoint(i - 1));
            float run = 0;
            for (std::size_t i = 1; i < n; ++i) {
                Vec3 a = l.WorldPoint(i - 1), b = l.WorldPoint(i);
                // From the segment's middle towards the eye; in an orthographic view the direction
                // is the same everywhere. Its cross product with the segment gives the sideways
                // direction that turns the strip's flat face to the camera.
                Vec3 toCamera = view.Ortho ? -view.Forward : view.Eye - (a + b) * 0.5f;
                Vec3 side = glm::cross(b - a, toCamera);
                float len = glm::length(side);
                // A segment without length, or one that points straight at the camera, has no
                // sideways direction and would divide by zero.
                if (len < 1e-6f) continue;
                side *= l.Width * 0.5f / len;
                float segment = glm::length(b - a);
                // With segments of length 1 and 3 the total is 4: the first shades from 0 to 0.25
                // of the way between the two colours, the second from 0.25 to 1.
                Color ca = Color::Lerp(l.StartColor, l.EndColor, total > 0 ? run / total : 0);
                run += segment;
                Color cb = Color::Lerp(l.StartColor, l.EndColor, total > 0 ? run / total : 1);
                PushQuad(_scratch, a - side, a + side, b + side, b - side, ca, cb);
            }
            DrawSprites(_scratch, false, nullptr, false);
        }
    }
    // Put back because a later clear of the depth buffer would otherwise do nothing.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_DEPTH_TEST);
    ResetCulling();
}

void Renderer3D::ResetCulling() {
    // What every other pass expects: both faces drawn, counter-clockwise in front.
    gl::Disable(GL_CULL_FACE);
    gl::FrontFace(GL_CCW);
    // The cached state must go back together with GL's; otherwise the next DrawMesh would skip a
    // change it needs.
    _cull = {};
}

// Makes sure that a layer of w by h pixels exists and returns false when there can be none. The
// window's framebuffer must be bound at the first call, as its depth format is read from there,
// and only once.
bool Renderer3D::PrepareStillLayer(int w, int h) {
    if (!_layer.Checked) {
        _layer.Checked = true;
        // The copy takes depth with colour, and a depth copy needs the same
        // format on both sides: the layer's is made to match the window's.
        while (gl::GetError() != GL_NO_ERROR) {
        }
        GLint depth = 0, stencil = 0;
        gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
        gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                                &stencil);
        // If the query was refused, both sizes are still 0 and say nothing, so they are not to be
        // compared.
        bool asked = gl::GetError() == GL_NO_ERROR;
        // With packed depth and stencil both are copied together. A window with any other sizes
        // leaves the format at 0, which rules the layer out.
        if (asked && depth == 24 && stencil == 8) {
            _layer.DepthFormat = GL_DEPTH24_STENCIL8;
            _layer.CopyMask = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        } else if (asked && depth == 24 && stencil == 0) {
            _layer.DepthFormat = GL_DEPTH_COMPONENT24;
            _layer.CopyMask = GL_DEPTH_BUFFER_BIT;
        } else if (asked && depth == 16 && stencil == 0) {
            _layer.DepthFormat = GL_DEPTH_COMPONENT16;
            _layer.CopyMask = GL_DEPTH_BUFFER_BIT;
        }
        _layer.Usable = _layer.DepthFormat != 0;
        if (!_layer.Usable)
            Log::Info("the window's depth buffer ({} bits, stencil {}) has no matching layer; still meshes are drawn "
                      "every frame", depth, stencil);
    }
    if (!_layer.Usable) return false;
    // There is one layer only, so views of different sizes in the same frame make it anew each
    // time.
    if (_layer.Fbo && _layer.Width == w && _layer.Height == h) return true;

    // Also empties the signature, so the new layer is drawn before it is first copied.
    ReleaseStillLayer();
    GLint previous = 0;
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    gl::GenFramebuffers(1, &_layer.Fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, _layer.Fbo);
    if (_layer.WindowBgra) {
        // Desktop windows keep their pixels blue first (the X, Wayland and
        // Windows 32-bit visuals). A blue-first colour can only be asked for
        // through a texture's upload format: GL ES names it as the internal
        // format, desktop GL takes it as a hint beside RGBA8.
        while (gl::GetError() != GL_NO_ERROR) {
        }
        gl::GenTextures(1, &_layer.Color);
        gl::BindTexture(GL_TEXTURE_2D, _layer.Color);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_BGRA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // Reading the error also clears it, so the next check judges this second attempt alone.
        if (gl::GetError() != GL_NO_ERROR)
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        if (gl::GetError() == GL_NO_ERROR) {
            gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _layer.Color, 0);
            // Records which kind of object Color names, as ReleaseStillLayer needs to know how to
            // delete it. The status is asked with only the colour attached; the depth follows
            // below.
            _layer.ColorTexture = gl::GetError() == GL_NO_ERROR &&
                                  gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        if (!_layer.ColorTexture) {
            gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            gl::DeleteTextures(1, &_layer.Color);
            _layer.Color = 0;
            _layer.WindowBgra = false; // not asked again for this context
            while (gl::GetError() != GL_NO_ERROR) {
            }
        }
    }
    if (!_layer.ColorTexture) {
        gl::GenRenderbuffers(1, &_layer.Color);
        gl::BindRenderbuffer(GL_RENDERBUFFER, _layer.Color);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _layer.Color);
    }
    gl::GenRenderbuffers(1, &_layer.Depth);
    gl::BindRenderbuffer(GL_RENDERBUFFER, _layer.Depth);
    gl::RenderbufferStorage(GL_RENDERBUFFER, _layer.DepthFormat, w, h);
    // A packed format belongs on the combined attachment point, a plain depth format on the depth
    // one.
    GLenum attachment = _layer.CopyMask & GL_STENCIL_BUFFER_BIT ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, _layer.Depth);
    GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    // The old framebuffer is bound again before the status is judged, so both ways out leave it in
    // place.
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Info("the still layer cannot be made (status {}); still meshes are drawn every frame", status);
        ReleaseStillLayer();
        _layer.Usable = false;
        return false;
    }
    _layer.Width = w;
    _layer.Height = h;
    return true;
}

// Names of 0 are skipped, so this also serves a layer that was never made or only half made. The
// format and the verdict on whether a layer is usable stay as they are.
void Renderer3D::ReleaseStillLayer() {
    if (_layer.Fbo) gl::DeleteFramebuffers(1, &_layer.Fbo);
    if (_layer.Color && _layer.ColorTexture) gl::DeleteTextures(1, &_layer.Color);
    else if (_layer.Color) gl::DeleteRenderbuffers(1, &_layer.Color);
    _layer.ColorTexture = false;
    if (_layer.Depth) gl::DeleteRenderbuffers(1, &_layer.Depth);
    _layer.Fbo = _layer.Color = _layer.Depth = 0;
    _layer.Width = _layer.Height = 0;
    // With the old signature kept, a newly made layer could pass for drawn and be copied with
    // undefined contents.
    _layer.Signature.clear();
}

// Brings the still meshes into the view from the kept picture, drawing that picture again only
// when something it shows has changed. It takes over for the camera's clear. On false, DrawView
// clears and draws the meshes itself.
bool Renderer3D::CopyStillLayer(const Camera& camera, int x, int y, int w, int h,
                                const std::vector<MeshRenderer*>& still, const View& view, const LightState& light,
                                const std::vector<std::array<int, 4>>* depthRects) {
    if (!PrepareStillLayer(w, h)) return false;

    // What the picture shows, compared word by word with the kept one.
    auto& sig = _signature;
    sig.clear();
    // Compares bits, not values: a value that is not a number equals itself here and does not
    // force a redraw every frame, while 0 and -0 differ, which at worst costs one redraw.
    auto word = [&](float v) { sig.push_back(std::bit_cast<std::uint32_t>(v)); };
    auto wide = [&](std::uint64_t v) {
        sig.push_back(static_cast<std::uint32_t>(v));
        sig.push_back(static_cast<std::uint32_t>(v >> 32));
    };
    auto pointer = [&](const void* p) { wide(reinterpret_cast<std::uintptr_t>(p)); };
    auto matrix = [&](const Mat4& m) {
        const float* f = glm::value_ptr(m);
        for (int i = 0; i < 16; ++i) word(f[i]);
    };
    auto colour = [&](const Color& c) { word(c.r), word(c.g), word(c.b), word(c.a); };
    // The camera is part of the signature, so the layer pays off only while the view stands still.
    matrix(view.ViewProj);
    for (Vec3 v : {view.Eye, view.Forward, light.Direction, light.Color, light.Ambient}) word(v.x), word(v.y), word(v.z);
    sig.push_back(view.Ortho ? 1 : 0);
    colour(camera.Background);
    // Each mesh adds the same number of words, so one more or one fewer changes the length, and a
    // new order changes the contents.
    for (const MeshRenderer* r : still) {
        pointer(r);
        pointer(r->SharedMesh.get());
        // The address alone would miss a mesh edited in place; its version tells.
        wide(r->SharedMesh->Version());
        matrix(r->GetTransform().WorldMatrix());
        // Whatever DrawMesh reads from a material has to be listed here: a property left out could
        // change without the kept picture being drawn again.
        const Material& m = *r->SharedMaterial;
        pointer(&m);
        colour(m.BaseColor);
        colour(m.EmissionColor);
        word(m.EmissionStrength);
        word(m.Gloss);
        sig.push_back(m.Unlit ? 1 : 0);
        pointer(m.MainTexture.get());
        wide(m.MainTexture ? m.MainTexture->Version() : 0);
        sig.push_back(m.MainTexture && m.MainTexture->Smooth ? 1 : 0);
    }

    GLint previous = 0;
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    if (sig != _layer.Signature) {
        gl::BindFramebuffer(GL_FRAMEBUFFER, _layer.Fbo);
        gl::Viewport(0, 0, w, h);
        const Color& b = camera.Background;
        gl::ClearColor(b.r, b.g, b.b, b.a);
        // Stencil is cleared as well, since the copy may carry it along with depth.
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Drawn upside down: an offscreen target keeps its first row at the
        // bottom, the window (on common drivers) at the top, and a copy
        // between the two orders is a shader pass on a software renderer
        // where one in the same order is a plain memory copy. The copies
        // below turn it the right way up again.
        const Mat4 flipped = glm::scale(Mat4(1), Vec3(1, -1, 1)) * view.ViewProj;
        // Turning the picture over reverses every winding, so DrawMesh must swap which faces it
        // culls. It is set back right after, or the meshes drawn straight into the window would
        // lose their front faces.
        _cull.Flipped = true;
        for (MeshRenderer* r : still) DrawMesh(*r, flipped);
        _cull.Flipped = false;
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        // The layer was drawn from its own corner; what DrawView draws next needs the view's place
        // in the window again.
        gl::Viewport(x, y, w, h);
        _layer.Signature = sig;
        ++_layer.Draws;
    }

    while (gl::GetError() != GL_NO_ERROR) {
    }
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, _layer.Fbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The layer's row r is the view's row h - 1 - r: each copy reads its
    // source rows the other way round.
    if (!depthRects) {
        // Source rows given from h down to 0 turn the picture over. GL allows no filter but
        // nearest for depth.
        gl::BlitFramebuffer(0, h, w, 0, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT | _layer.CopyMask, GL_NEAREST);
    } else {
        // Depth where something is drawn over the still meshes. The rest of
        // the window's depth is left as it was: nothing drawn this frame
        // reads it, and a clear queued before the copies would make the
        // rasteriser finish it before they can be made.
        gl::BlitFramebuffer(0, h, w, 0, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // The rectangles count from the view's lower left corner, hence x and y on the window's
        // side. In a view 600 high, a rectangle at row 64 and 32 high reads the layer's rows from
        // 536 down to 504.
        for (const auto& [rx, ry, rw, rh] : *depthRects)
            gl::BlitFramebuffer(rx, h - ry, rx + rw, h - ry - rh, x + rx, y + ry, x + rx + rw, y + ry + rh,
                                _layer.CopyMask, GL_NEAREST);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The errors were emptied before the copies, so one found here comes from them. The layer is
    // then given up for good and not tried again each frame.
    if (GLenum error = gl::GetError(); error != GL_NO_ERROR) {
        Log::Info("the still layer cannot be copied into the window (GL error {}); still meshes are drawn every frame",
                  error);
        ReleaseStillLayer();
        _layer.Usable = false;
        return false;
    }
    return true;
}

// Tells whether a single camera fills the whole window with its background, so that another clear
// before it would be wasted. Viewports are fractions of the window; several cameras that cover it
// only together do not count.
bool Renderer3D::ClearsWindow(Engine& engine) {
    for (Camera* c : Camera::Enabled(engine)) {
        const Rect& v = c->Viewport;
        if (c->Clear == Camera::ClearFlags::Color && v.x <= 0 && v.y <= 0 && v.x + v.width >= 1 && v.y + v.height >= 1)
            return true;
    }
    return false;
}

void Renderer3D::RenderCameras(Engine& engine, int width, int height) {
    _drawCalls = 0;
    // Comes before the early return, so copies of dead meshes are freed even while no camera is
    // enabled.
    if (++_framesSincePrune >= 60) {
        _framesSincePrune = 0;
        Prune();
    }
    std::vector<Camera*> cameras = Camera::Enabled(engine);
    if (cameras.empty()) return;
    // Cameras with a higher Depth are drawn later and so over the others; equal ones keep the
    // order they were found in.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth < b->Depth; });

    // The flat renderer remembers which program and vertex array it bound. Without putting these
    // back, its next DrawShape would skip the bind and draw with a 3-D program.
    GLint program = 0, vao = 0;
    gl::GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);

    Drawables d;
    for (MeshRenderer* r : engine.FindComponents<MeshRenderer>())
        if (r->Enabled()) d.Meshes.push_back(r);
    for (ParticleSystem* p : engine.FindComponents<ParticleSystem>())
        if (p->Enabled()) d.Particles.push_back(p);
    for (LineRenderer* l : engine.FindComponents<LineRenderer>())
        if (l->Enabled()) d.Lines.push_back(l);
    LightState light = FindLight(engine);

    for (Camera* c : cameras) {
        const Rect& v = c->Viewport;
        // Fractions of the window to whole pixels, rounded down: 0.5 of 801 is 400.
        int x = static_cast<int>(v.x * width), y = static_cast<int>(v.y * height);
        int w = static_cast<int>(v.width * width), h = static_cast<int>(v.height * height);
        DrawView(*c, x, y, w, h, d, light, true, true);
    }

    // What the flat pass expects.
    gl::Viewport(0, 0, width, height);
    gl::Enable(GL_BLEND);
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(static_cast<GLuint>(program));
    gl::BindVertexArray(static_cast<GLuint>(vao));
}

// Draws the given objects and their children as the camera sees them and returns the picture as a
// new texture, its rows from the top. GL state that the caller relies on is saved first and put
// back by `release`.
std::shared_ptr<Texture> Renderer3D::RenderToTexture(const Camera& camera, const std::vector<SceneObject*>& objects,
                                                     int width, int height) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("render-to-texture size must be positive, got " + std::to_string(width) + "x" +
                                    std::to_string(height));
    GLint previousFbo = 0, program = 0, vao = 0, viewport[4] = {};
    gl::GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFbo);
    gl::GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    gl::GetIntegerv(GL_VIEWPORT, viewport);
    GLboolean blend = gl::IsEnabled(GL_BLEND);

    unsigned fbo = 0, rb[2] = {};
    gl::GenFramebuffers(1, &fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::GenRenderbuffers(2, rb);
    gl::BindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    gl::BindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    // Shared by the failing and the normal way out. It deletes the colour buffer, so the pixels
    // must be read before it runs.
    auto release = [&] {
        gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
        gl::DeleteFramebuffers(1, &fbo);
        gl::DeleteRenderbuffers(2, rb);
        gl::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        gl::UseProgram(static_cast<GLuint>(program));
        gl::BindVertexArray(static_cast<GLuint>(vao));
        if (blend) gl::Enable(GL_BLEND);
        else gl::Disable(GL_BLEND);
        gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    };
    GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        release();
        throw std::runtime_error("the offscreen target for render-to-texture is incomplete (status " +
                                 std::to_string(status) + ")");
    }

    Drawables d;
    // Null entries are skipped. An object listed beside one of its own ancestors is collected
    // twice.
    for (SceneObject* o : objects)
        if (o) Collect(*o, d.Meshes, d.Particles, d.Lines);
    _drawCalls = 0;
    DrawView(camera, 0, 0, width, height, d, FindLight(camera.GetEngine()), true);

    // Widened before multiplying, so a large picture does not overflow int.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 4);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    release();

    // GL reads bottom-up; a texture's rows run from the top.
    std::vector<std::uint8_t> rows(px.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // With three rows, the texture's row 0 comes from GL's row 2, the topmost one.
    for (int y = 0; y < height; ++y)
        std::copy_n(&px[static_cast<std::size_t>(height - 1 - y) * row], row, &rows[y * row]);
    auto texture = std::make_shared<Texture>();
    texture->SetPixels(width, height, std::move(rows));
    return texture;
}

} // namespace engine
