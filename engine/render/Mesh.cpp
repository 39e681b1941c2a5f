#include "engine/render/Mesh.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>

namespace engine {

Vec3 Mesh::BoundsCenter() const {
    if (Vertices.empty()) return Vec3(0);
    Vec3 lo = Vertices[0].Position, hi = lo;
    for (const auto& v : Vertices) lo = glm::min(lo, v.Position), hi = glm::max(hi, v.Position);
    return (lo + hi) * 0.5f;
}

std::shared_ptr<Mesh> Mesh::Sphere(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto m = std::make_shared<Mesh>();
    const float pi = glm::pi<float>();
    for (int r = 0; r <= rings; ++r) {
        float v = static_cast<float>(r) / rings;
        float phi = v * pi; // from the top pole down
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments;
            float theta = u * 2 * pi;
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta)};
            m->Vertices.push_back({n * 0.5f, n, {u, 1 - v}});
        }
    }
    auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            std::uint32_t a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
            if (r != 0) m->Indices.insert(m->Indices.end(), {a, b, d});
            if (r != rings - 1) m->Indices.insert(m->Indices.end(), {d, b, c});
        }
    m->Closed = true;
    return m;
}

namespace {

/// A flat quad from its centre, two half-axes (u, v) and normal = u x v.
void AddFace(Mesh& m, Vec3 c, Vec3 u, Vec3 v) {
    Vec3 n = glm::normalize(glm::cross(u, v));
    auto base = static_cast<std::uint32_t>(m.Vertices.size());
    m.Vertices.push_back({c - u - v, n, {0, 0}});
    m.Vertices.push_back({c + u - v, n, {1, 0}});
    m.Vertices.push_back({c + u + v, n, {1, 1}});
    m.Vertices.push_back({c - u + v, n, {0, 1}});
    m.Indices.insert(m.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

/// A fan facing +Y (up) or -Y at height y.
void AddCap(Mesh& m, float y, bool up, int segments) {
    const float tau = 2 * glm::pi<float>();
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    auto centre = static_cast<std::uint32_t>(m.Vertices.size());
    m.Vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * tau;
        float x = std::cos(a), z = -std::sin(a);
        m.Vertices.push_back({{x * 0.5f, y, z * 0.5f}, n, {0.5f + x * 0.5f, 0.5f - z * 0.5f}});
    }
    for (int s = 0; s < segments; ++s) {
        std::uint32_t a = centre + 1 + s, b = centre + 2 + s;
        if (up) m.Indices.insert(m.Indices.end(), {centre, a, b});
        else m.Indices.insert(m.Indices.end(), {centre, b, a});
    }
}

} // namespace

std::shared_ptr<Mesh> Mesh::Box() {
    auto m = std::make_shared<Mesh>();
    const float h = 0.5f;
    AddFace(*m, {0, 0, h}, {h, 0, 0}, {0, h, 0});
    AddFace(*m, {0, 0, -h}, {-h, 0, 0}, {0, h, 0});
    AddFace(*m, {h, 0, 0}, {0, 0, -h}, {0, h, 0});
    AddFace(*m, {-h, 0, 0}, {0, 0, h}, {0, h, 0});
    AddFace(*m, {0, h, 0}, {h, 0, 0}, {0, 0, -h});
    AddFace(*m, {0, -h, 0}, {h, 0, 0}, {0, 0, h});
    m->Closed = true;
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
    segments = std::max(segments, 3);
    auto m = std::make_shared<Mesh>();
    const float tau = 2 * glm::pi<float>();
    for (int s = 0; s <= segments; ++s) {
        float u = static_cast<float>(s) / segments;
        float x = std::cos(u * tau), z = -std::sin(u * tau);
        Vec3 n{x, 0, z};
        m->Vertices.push_back({{x * 0.5f, -0.5f, z * 0.5f}, n, {u, 0}});
        m->Vertices.push_back({{x * 0.5f, 0.5f, z * 0.5f}, n, {u, 1}});
    }
    for (int s = 0; s < segments; ++s) {
        auto b = static_cast<std::uint32_t>(s * 2);
        m->Indices.insert(m->Indices.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
    }
    AddCap(*m, 0.5f, true, segments);
    AddCap(*m, -0.5f, false, segments);
    m->Closed = true;
    return m;
}

std::shared_ptr<Mesh> Mesh::Disc(int segments) {
    auto m = std::make_shared<Mesh>();
    AddCap(*m, 0, true, std::max(segments, 3));
    return m;
}

std::shared_ptr<Mesh> Mesh::FlatSquare() {
    auto m = std::make_shared<Mesh>();
    AddFace(*m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, -0.5f});
    return m;
}

std::shared_ptr<Mesh> Mesh::RoundedQuad(float radius, int cornerSegments) {
    radius = std::clamp(radius, 0.0f, 0.5f);
    cornerSegments = std::max(cornerSegments, 1);
    auto m = std::make_shared<Mesh>();
    const Vec3 n{0, 0, 1};
    auto add = [&](Vec2 p) {
        m->Vertices.push_back({{p.x, p.y, 0}, n, p + Vec2(0.5f)});
        return static_cast<std::uint32_t>(m->Vertices.size() - 1);
    };
    std::uint32_t centre = add({0, 0});
    // The outline, counter-clockwise: each corner's arc around its inner point.
    const Vec2 inner[4] = {{0.5f - radius, 0.5f - radius}, {-0.5f + radius, 0.5f - radius},
                           {-0.5f + radius, -0.5f + radius}, {0.5f - radius, -0.5f + radius}};
    const float half = glm::half_pi<float>();
    std::vector<std::uint32_t> ring;
    for (int c = 0; c < 4; ++c) {
        if (radius <= 0) {
            ring.push_back(add(inner[c]));
            continue;
        }
        for (int s = 0; s <= cornerSegments; ++s) {
            float a = c * half + static_cast<float>(s) / cornerSegments * half;
            ring.push_back(add(inner[c] + Vec2(std::cos(a), std::sin(a)) * radius));
        }
    }
    for (std::size_t i = 0; i < ring.size(); ++i)
        m->Indices.insert(m->Indices.end(), {centre, ring[i], ring[(i + 1) % ring.size()]});
    return m;
}

} // namespace engine
