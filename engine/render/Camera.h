#pragma once
// A view into the world: orthographic (size = half the view's height in world
// units) or perspective (vertical field of view). The conversions between
// screen pixels (origin at the lower left, as input reports them) and world
// points use only the camera's parameters and the engine's screen size, so
// gameplay can use them in headless runs too.
//
// The camera looks along its local -Z axis with local +Y up; a top-down view
// is a camera above the table turned -90 degrees about X.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <string>

#include <vector>

namespace engine {

struct Ray {
    Vec3 Origin{0};
    /// Unit length.
    Vec3 Direction{0, 0, -1};
    Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

class Camera : public Component {
public:
    enum class Projection { Orthographic, Perspective };
    enum class ClearFlags { Color, DepthOnly, Nothing };

    Projection Mode = Projection::Orthographic;
    float OrthographicSize = 5;
    /// Vertical, in degrees.
    float FieldOfView = 60;
    float NearClip = 0.3f;
    float FarClip = 1000;
    ClearFlags Clear = ClearFlags::Color;
    Color Background{0.1f, 0.1f, 0.12f, 1};
    /// Part of the screen drawn into, in 0..1 of its width and height.
    Rect Viewport{0, 0, 1, 1};
    /// Cameras draw in increasing depth; later ones draw over earlier ones.
    float Depth = 0;
    /// The camera that Main() prefers.
    bool IsMain = false;

    /// The first active and enabled camera marked IsMain, else the first
    /// active and enabled camera, of the current engine; nullptr when none.
    /// "First" is in the order the cameras were enabled. Cheap: gameplay asks
    /// for it on every scoring contact.
    static Camera* Main();
    /// The active and enabled cameras of `engine`, in the order they were enabled.
    static std::vector<Camera*> Enabled(const Engine& engine);

    /// Size of the viewport in pixels on the current screen.
    float PixelWidth() const;
    float PixelHeight() const;
    float Aspect() const;

    Mat4 ViewMatrix() const;
    /// For the current screen's aspect.
    Mat4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }
    Mat4 ProjectionMatrix(float aspect) const;

    /// screen.z is the distance in front of the camera, along its view.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    /// z of the result is the distance in front of the camera (negative
    /// behind it).
    Vec3 WorldToScreenPoint(Vec3 world) const;
    /// From the near plane through the pixel.
    Ray ScreenPointToRay(Vec2 screen) const;

    /// Same conversions for an explicit screen size (render-to-texture and
    /// tests use these; the ones above take the engine's screen).
    Vec3 ScreenToWorldPoint(Vec3 screen, float screenWidth, float screenHeight) const;
    Vec3 WorldToScreenPoint(Vec3 world, float screenWidth, float screenHeight) const;
    Ray ScreenPointToRay(Vec2 screen, float screenWidth, float screenHeight) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Rect PixelRect(float screenWidth, float screenHeight) const;
    /// Normalised device coordinates of a screen point (z left at -1).
    Vec2 ToNdc(Vec2 screen, float screenWidth, float screenHeight) const;
};

} // namespace engine
