/*
 * Tracks the enabled cameras of the whole process and converts between screen pixels, view rays
 * and world points. Enabling and disabling a camera edits one shared list, which the static
 * lookups filter by engine. Screen to world goes from viewport pixels to normalised coordinates
 * and back through the inverse of projection times view; world to screen applies the same matrices
 * forwards. The overloads without a screen size pass the engine's current one to the explicit
 * versions.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace engine {

namespace {
/// Cameras that are active and enabled, of every engine in the process (tests
/// run several one after another), in the order they were enabled. Searching
/// all components for them cost most of a busy fixed step.
std::vector<Camera*>& EnabledCameras() {
    // The list holds plain pointers and owns nothing, so OnDisable has to run before a camera is
    // destroyed, or the lookups would read a dead object.
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

void Camera::OnEnable() { EnabledCameras().push_back(this); }

// Erasing keeps the order of the remaining cameras, which Main() relies on. It does nothing if the
// camera is not listed.
void Camera::OnDisable() { std::erase(EnabledCameras(), this); }

std::vector<Camera*> Camera::Enabled(const Engine& engine) {
    std::vector<Camera*> out;
    for (Camera* c : EnabledCameras())
        if (&c->GetEngine() == &engine) out.push_back(c);
    return out;
}

Camera* Camera::Main() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : EnabledCameras()) {
        if (&c->GetEngine() != e) continue;
        // A marked camera wins at once, wherever it stands. With A, B and C enabled in that order
        // and only B marked, B is returned; with none marked, A.
        if (c->IsMain) return c;
        if (!first) first = c;
    }
    return first;
}

// Scales the viewport's fractions to pixels: x 0.5 and width 0.5 on a screen 800 wide give a
// rectangle starting at 400 and 400 wide.
Rect Camera::PixelRect(float screenWidth, float screenHeight) const {
    return {Viewport.x * screenWidth, Viewport.y * screenHeight, Viewport.width * screenWidth,
            Viewport.height * screenHeight};
}

float Camera::PixelWidth() const { return Viewport.width * static_cast<float>(GetEngine().ScreenWidth()); }
float Camera::PixelHeight() const { return Viewport.height * static_cast<float>(GetEngine().ScreenHeight()); }

float Camera::Aspect() const {
    float h = PixelHeight();
    return h > 0 ? PixelWidth() / h : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
    // Scale of the camera's object does not stretch the view.
    const Transform& t = GetTransform();
    Mat4 world = glm::translate(Mat4(1), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(world);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    // The negated test also catches NaN, which would otherwise spread through the whole matrix.
    if (!(aspect > 0)) aspect = 1;
    if (Mode == Projection::Perspective)
        return glm::perspective(glm::radians(FieldOfView), aspect, NearClip, FarClip);
    // The size is half the height, so 5 with an aspect of 1.6 shows 10 units vertically and 16
    // horizontally.
    float h = OrthographicSize, w = OrthographicSize * aspect;
    return glm::ortho(-w, w, -h, h, NearClip, FarClip);
}

Vec2 Camera::ToNdc(Vec2 screen, float screenWidth, float screenHeight) const {
    Rect r = PixelRect(screenWidth, screenHeight);
    // An empty viewport divides by 1 instead of 0. Points outside the viewport are not clamped: in
    // one 800 wide starting at 0, x = 400 gives 0, 800 gives 1 and 1200 gives 2.
    float w = r.width > 0 ? r.width : 1, h = r.height > 0 ? r.height : 1;
    return {(screen.x - r.x) / w * 2 - 1, (screen.y - r.y) / h * 2 - 1};
}

Ray Camera::ScreenPointToRay(Vec2 screen, float screenWidth, float screenHeight) const {
    Rect r = PixelRect(screenWidth, screenHeight);
    float aspect = r.height > 0 ? r.width / r.height : 1;
    Mat4 inv = glm::inverse(ProjectionMatrix(aspect) * ViewMatrix());
    Vec2 ndc = ToNdc(screen, screenWidth, screenHeight);
    // Depths -1 and 1 are the near and far planes in OpenGL clip space. Unprojecting both and
    // dividing by w gives two world points on the pixel's line, which serves perspective and
    // orthographic cameras alike.
    Vec4 n = inv * Vec4(ndc, -1, 1), f = inv * Vec4(ndc, 1, 1);
    Vec3 nearPoint = Vec3(n) / n.w, farPoint = Vec3(f) / f.w;
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, float screenWidth, float screenHeight) const {
    Ray ray = ScreenPointToRay({screen.x, screen.y}, screenWidth, screenHeight);
    const Transform& t = GetTransform();
    Vec3 forward = t.Rotation() * Vec3(0, 0, -1);
    Vec3 eye = t.Position();
    // Walk the ray to the plane at the asked distance in front of the camera.
    float nearDepth = glm::dot(ray.Origin - eye, forward);
    // The cosine between the ray and the view direction turns depth into length along the ray:
    // with 8 units of depth left and a cosine of 0.8, the walk is 10.
    float along = glm::dot(ray.Direction, forward);
    if (std::abs(along) < 1e-6f) return ray.Origin;
    return ray.Origin + ray.Direction * ((screen.z - nearDepth) / along);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, float screenWidth, float screenHeight) const {
    Rect r = PixelRect(screenWidth, screenHeight);
    float aspect = r.height > 0 ? r.width / r.height : 1;
    Vec4 clip = ProjectionMatrix(aspect) * ViewMatrix() * Vec4(world, 1);
    // Keeps a point level with a perspective camera from dividing by zero. Behind such a camera w
    // is negative and x and y come out mirrored, so callers must look at the sign of the returned
    // z.
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    Vec2 ndc = Vec2(clip) / w;
    const Transform& t = GetTransform();
    // Depth is measured from the camera's position, not the near plane, to match the screen.z that
    // ScreenToWorldPoint takes.
    float depth = glm::dot(world - t.Position(), t.Rotation() * Vec3(0, 0, -1));
    return {r.x + (ndc.x + 1) / 2 * r.width, r.y + (ndc.y + 1) / 2 * r.height, depth};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ScreenToWorldPoint(screen, static_cast<float>(GetEngine().ScreenWidth()),
                              static_cast<float>(GetEngine().ScreenHeight()));
}
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return WorldToScreenPoint(world, static_cast<float>(GetEngine().ScreenWidth()),
                              static_cast<float>(GetEngine().ScreenHeight()));
}
Ray Camera::ScreenPointToRay(Vec2 screen) const {
    return ScreenPointToRay(screen, static_cast<float>(GetEngine().ScreenWidth()),
                            static_cast<float>(GetEngine().ScreenHeight()));
}

} // namespace engine
