#pragma once
// Triangle meshes built in code. A mesh is plain data; the 3-D renderer
// uploads it to GL the first time it draws it (and again after Changed()),
// so meshes exist and can be shared in headless runs without any GL.

#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Mesh {
public:
    struct Vertex {
        Vec3 Position{0};
        Vec3 Normal{0, 1, 0};
        Vec2 Uv{0};
    };

    std::vector<Vertex> Vertices;
    /// Three per triangle, counter-clockwise seen from outside.
    std::vector<std::uint32_t> Indices;

    /// A closed surface, wound counter-clockwise outside: its back faces
    /// are always hidden behind its front ones, so an opaque one is drawn
    /// without them. Sphere, Box and Cylinder are.
    bool Closed = false;

    /// A Sphere() drawn as the exact sphere it stands for: the renderer
    /// shades it per pixel on a square facing the camera, where a software
    /// rasteriser would pay for every one of its small triangles. Only while
    /// it is opaque and evenly scaled; otherwise its triangles are drawn.
    /// The vertices stay, for its bounds and for anything that reads them.
    bool Round = false;

    /// Call after editing Vertices or Indices so the next draw uploads them.
    void Changed() { ++_version; }
    std::uint64_t Version() const { return _version; }
    /// Centre of the box around the vertices (local space).
    Vec3 BoundsCenter() const;

    /// Radius 0.5 (diameter 1), centred; UV sphere with smooth normals.
    static std::shared_ptr<Mesh> Sphere(int segments = 32, int rings = 20);
    /// Unit cube, centred, with flat faces.
    static std::shared_ptr<Mesh> Box();
    /// Radius 0.5, height 1 along Y, centred, with caps.
    static std::shared_ptr<Mesh> Cylinder(int segments = 32);
    /// Radius 0.5 in the XZ plane facing +Y.
    static std::shared_ptr<Mesh> Disc(int segments = 32);
    /// 1 x 1 in the XZ plane facing +Y, its picture laid as on Disc(): a
    /// picture clear outside its circle shows the same on it, in two
    /// triangles instead of a fan of thin ones.
    static std::shared_ptr<Mesh> FlatSquare();
    /// 1 x 1 in the XY plane facing +Z, corners rounded by `radius` (0..0.5).
    static std::shared_ptr<Mesh> RoundedQuad(float radius = 0.1f, int cornerSegments = 6);
    /// 1 x 1 in the XY plane facing +Z.
    static std::shared_ptr<Mesh> Quad() { return RoundedQuad(0, 1); }

private:
    std::uint64_t _version = 1;
};

} // namespace engine
