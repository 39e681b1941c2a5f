// Screen <-> world conversions of orthographic and perspective cameras in a
// headless engine, at two screen sizes (they read the engine's screen size).
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct ScreenCase {
    int Width, Height;
    Camera::Projection Mode;
};

class CameraTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override {
        EngineConfig config;
        config.WindowWidth = GetParam().Width;
        config.WindowHeight = GetParam().Height;
        engine = std::make_unique<Engine>(config);
        engine->RegisterScene(0, {"View", [](Scene&) {}, {}});
        engine->LoadScene(0);
        // Above the table at height 20, looking straight down, screen-up = world -Z.
        auto& o = engine->CreateObject("Camera");
        o.GetTransform().LocalPosition = {1, 20, -2};
        o.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
        camera = &o.AddComponent<Camera>();
        camera->Mode = GetParam().Mode;
        camera->OrthographicSize = 8;
        camera->FieldOfView = 50;
    }
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
};

void ExpectNear(Vec3 a, Vec3 b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_P(CameraTest, WorldToScreenAndBackRoundTrips) {
    const Vec3 points[] = {{1, 0, -2}, {4.5f, 0, 1}, {-3, 2, -6}, {0, -1, 0}};
    for (Vec3 p : points) {
        Vec3 s = camera->WorldToScreenPoint(p);
        EXPECT_NEAR(s.z, 20 - p.y, 1e-3f) << "depth is the distance along the view";
        ExpectNear(camera->ScreenToWorldPoint(s), p, 2e-3f);
    }
}

TEST_P(CameraTest, ScreenCentreAndEdgesMapOntoTheView) {
    float w = static_cast<float>(GetParam().Width), h = static_cast<float>(GetParam().Height);
    ExpectNear(camera->ScreenToWorldPoint({w / 2, h / 2, 20}), {1, 0, -2}, 1e-3f);
    // The top edge of the screen lies along world -Z from the centre.
    Vec3 top = camera->ScreenToWorldPoint({w / 2, h, 20});
    float halfHeight = GetParam().Mode == Camera::Projection::Orthographic
                           ? 8.0f
                           : 20 * std::tan(glm::radians(25.0f));
    ExpectNear(top, {1, 0, -2 - halfHeight}, 2e-3f);
    Vec3 right = camera->ScreenToWorldPoint({w, h / 2, 20});
    ExpectNear(right, {1 + halfHeight * w / h, 0, -2}, 2e-3f);
}

TEST_P(CameraTest, RayThroughAPixelHitsTheWorldPointDrawnThere) {
    float w = static_cast<float>(GetParam().Width), h = static_cast<float>(GetParam().Height);
    Vec2 pixel{w * 0.8f, h * 0.3f};
    Ray ray = camera->ScreenPointToRay(pixel);
    EXPECT_NEAR(glm::length(ray.Direction), 1, 1e-5f);
    // Down to the table (y = 0).
    float t = -ray.Origin.y / ray.Direction.y;
    Vec3 hit = ray.GetPoint(t);
    Vec3 s = camera->WorldToScreenPoint(hit);
    EXPECT_NEAR(s.x, pixel.x, 0.05f);
    EXPECT_NEAR(s.y, pixel.y, 0.05f);
    if (GetParam().Mode == Camera::Projection::Orthographic)
        ExpectNear(ray.Direction, {0, -1, 0}, 1e-5f);
    else
        EXPECT_GT(glm::length(Vec2(ray.Direction.x, ray.Direction.z)), 0.1f) << "off-centre rays fan out";
}

INSTANTIATE_TEST_SUITE_P(Screens, CameraTest,
                         ::testing::Values(ScreenCase{540, 960, Camera::Projection::Orthographic},
                                           ScreenCase{1920, 1080, Camera::Projection::Orthographic},
                                           ScreenCase{540, 960, Camera::Projection::Perspective},
                                           ScreenCase{1920, 1080, Camera::Projection::Perspective}));

TEST(CameraMainTest, PrefersTheMarkedEnabledCameraThenTheFirst) {
    Engine engine{EngineConfig{}};
    engine.RegisterScene(0, {"View", [](Scene&) {}, {}});
    engine.LoadScene(0);
    EXPECT_EQ(Camera::Main(), nullptr);
    auto& a = engine.CreateObject("A").AddComponent<Camera>();
    auto& b = engine.CreateObject("B").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &a);
    b.IsMain = true;
    EXPECT_EQ(Camera::Main(), &b);
    b.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &a);
    a.Owner().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(CameraViewportTest, ConversionsWorkWithinAViewportPart) {
    EngineConfig config;
    config.WindowWidth = 800;
    config.WindowHeight = 600;
    Engine engine{config};
    engine.RegisterScene(0, {"View", [](Scene&) {}, {}});
    engine.LoadScene(0);
    auto& o = engine.CreateObject("Camera");
    o.GetTransform().LocalPosition = {0, 0, 10};
    auto& c = o.AddComponent<Camera>();
    c.Viewport = {0.5f, 0, 0.5f, 1}; // the right half: 400 x 600
    c.OrthographicSize = 3;
    EXPECT_FLOAT_EQ(c.Aspect(), 400.0f / 600.0f);
    Vec3 s = c.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 600, 1e-3f);
    EXPECT_NEAR(s.y, 300, 1e-3f);
    ExpectNear(c.ScreenToWorldPoint({800, 600, 10}), {2, 3, 0}, 1e-3f);
}
