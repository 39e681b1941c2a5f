// The 3-D pass in a real window: an orthographic camera looks down on a red
// sphere lying on a grey plane under a directional light. The frame is read
// back inside a render hook (before the frame is shown). Skips when no GL
// context can be made.
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/Texture.h"

#include <glm/gtc/quaternion.hpp>
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

constexpr int W = 200, H = 200;

class Render3DTest : public window_test::WindowFixture {
protected:
    Render3DTest() : WindowFixture(W, H, false) {}

    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped()) return;

        auto& cam = engine->CreateObject("Camera");
        cam.GetTransform().LocalPosition = {0, 10, 0};
        cam.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
        camera = &cam.AddComponent<Camera>();
        camera->OrthographicSize = 2; // 4 world units across the 200 pixels
        camera->Background = {0, 0, 1, 1};

        auto& sun = engine->CreateObject("Light");
        sun.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0)); // straight down
        sun.AddComponent<Light>().Ambient = {0.15f, 0.15f, 0.15f, 1};

        auto& plane = engine->CreateObject("Plane");
        plane.GetTransform().LocalScale = {3, 0.1f, 3};
        plane.GetTransform().LocalPosition = {0, -0.55f, 0};
        auto floor = std::make_shared<Material>("Floor", Color{0.5f, 0.5f, 0.5f});
        floor->Gloss = 0;
        plane.AddComponent<MeshRenderer>(Mesh::Box(), floor);

        red = std::make_shared<Material>("Red", Color{1, 0, 0});
        red->Gloss = 0; // no white highlight over the centre
        sphere = &engine->CreateObject("Sphere");
        sphere->GetTransform().LocalScale = Vec3(2); // radius 1: 50 pixels
        sphere->AddComponent<MeshRenderer>(Mesh::Sphere(), red);
    }

    const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    static int Sum(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

    Camera* camera = nullptr;
    SceneObject* sphere = nullptr;
    std::shared_ptr<Material> red;
};

} // namespace

TEST_F(Render3DTest, LitSphereOnAPlaneOverTheClearColour) {
    engine->RunFrame();
    ASSERT_EQ(width, W);
    const std::uint8_t* centre = At(W / 2, H / 2);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 40);
    EXPECT_LT(centre[2], 40);
    // Near the rim (radius 50 px) the surface turns away from the light.
    const std::uint8_t* rim = At(W / 2 + 47, H / 2);
    EXPECT_GT(rim[0], rim[1] + 20) << "still the red sphere";
    EXPECT_LT(rim[0] + 40, centre[0]);
    // The grey plane (1.5 units = 75 px from the centre) and the blue background beyond.
    const std::uint8_t* floor = At(W / 2 + 62, H / 2);
    EXPECT_NEAR(floor[0], floor[1], 3);
    EXPECT_NEAR(floor[1], floor[2], 3);
    EXPECT_GT(floor[0], 60);
    const std::uint8_t* corner = At(2, 2);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 255);

    // Swapping the shared material's colour changes the sphere at once.
    red->BaseColor = {0, 1, 0};
    engine->RunFrame();
    EXPECT_GT(At(W / 2, H / 2)[1], 200);
    EXPECT_LT(At(W / 2, H / 2)[0], 40);
}

TEST_F(Render3DTest, AMirroredClosedMeshShowsItsOutsideAsTheUnmirroredOne) {
    // Closed meshes are drawn without their back faces; a mirroring scale
    // turns the winding round on the screen, which must not hide the front.
    engine->RunFrame();
    std::vector<std::uint8_t> plain = pixels;
    for (Vec3 scale : {Vec3(-2, 2, 2), Vec3(2, -2, -2), Vec3(-2, -2, -2)}) {
        sphere->GetTransform().LocalScale = scale;
        engine->RunFrame();
        for (auto [x, y] : {std::pair{W / 2, H / 2}, std::pair{W / 2 + 30, H / 2 - 20}, std::pair{W / 2 - 45, H / 2}}) {
            const std::uint8_t* now = At(x, y);
            const std::uint8_t* was = &plain[(static_cast<std::size_t>(y) * width + x) * 4];
            EXPECT_NEAR(now[0], was[0], 2) << "scale " << scale.x << "," << scale.y << "," << scale.z << " at " << x;
            EXPECT_NEAR(now[1], was[1], 2);
            EXPECT_NEAR(now[2], was[2], 2);
        }
    }
}

TEST_F(Render3DTest, EachKindOfMaterialShowsWhatItAsksFor) {
    // Unlit, textured and glossy materials are drawn by programs of their
    // own; each must still show its light, texture and highlight.
    auto green = std::make_shared<Texture>(1, 1);
    green->SetPixels(1, 1, {0, 255, 0, 255});
    struct Case {
        const char* Name;
        bool Unlit, Textured;
        float Gloss;
        int CentreG;     // green at the centre: < 0 at most, > 0 at least
        bool RimDarker;  // the rim, turned from the light, darker than the centre
    };
    const Case cases[] = {
        {"matt", false, false, 0, -40, true},
        {"glossy", false, false, 1, 150, true},
        {"unlit", true, false, 0, -10, false},
        {"unlit textured", true, true, 0, -10, false},
    };
    for (const Case& c : cases) {
        // White under a green texture shows green; red shows nothing of it.
        auto m = std::make_shared<Material>(c.Name, c.Textured ? Color{1, 1, 1} : Color{1, 0, 0});
        m->Unlit = c.Unlit;
        m->Gloss = c.Gloss;
        if (c.Textured) m->MainTexture = green;
        sphere->GetComponent<MeshRenderer>()->SharedMaterial = m;
        engine->RunFrame();
        const std::uint8_t* centre = At(W / 2, H / 2);
        const std::uint8_t* rim = At(W / 2 + 47, H / 2);
        if (c.Textured) {
            EXPECT_GT(centre[1], 240) << c.Name;
            EXPECT_LT(centre[0], 15) << c.Name;
        } else {
            EXPECT_GT(centre[0], 200) << c.Name;
            if (c.CentreG < 0) EXPECT_LT(centre[1], -c.CentreG) << c.Name;
            else EXPECT_GT(centre[1], c.CentreG) << c.Name << ": the highlight";
        }
        int lead = c.Textured ? 1 : 0;
        if (c.RimDarker) EXPECT_LT(rim[lead] + 40, centre[lead]) << c.Name;
        else EXPECT_NEAR(rim[lead], centre[lead], 2) << c.Name << ": no light on an unlit surface";
    }
}

TEST_F(Render3DTest, TransparentQuadBlendsOverWhatIsBehind) {
    auto& glass = engine->CreateObject("Glass");
    glass.GetTransform().LocalPosition = {0, 2, 0};
    glass.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0)); // facing up
    glass.GetTransform().LocalScale = Vec3(3.5f);
    auto white = std::make_shared<Material>("Glass", Color{1, 1, 1, 0.5f});
    white->Transparent = true;
    white->Unlit = true;
    glass.AddComponent<MeshRenderer>(Mesh::Quad(), white);
    engine->RunFrame();
    // Half white over red, and half white over the blue background.
    const std::uint8_t* centre = At(W / 2, H / 2);
    EXPECT_GT(centre[0], 230);
    EXPECT_NEAR(centre[1], 128, 12);
    const std::uint8_t* edge = At(W / 2 + 85, H / 2 + 85);
    EXPECT_NEAR(edge[0], 128, 12);
    EXPECT_GT(edge[2], 230);
}

TEST_F(Render3DTest, ParticlesDrawAdditivelyOverTheTable) {
    auto& o = engine->CreateObject("Sparks");
    o.GetTransform().LocalPosition = {-1.2f, 1, 1.2f}; // over the plane, screen lower left
    engine->BeginBuild();
    auto& p = o.AddComponent<ParticleSystem>();
    p.EmissionRate = 0;
    p.Bursts = {{0, 1}};
    p.StartSpeedMin = p.StartSpeedMax = 0;
    p.StartSizeMin = p.StartSizeMax = 0.6f;
    p.StartColor = {0, 1, 0, 1};
    p.ColorOverLife = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    p.StartLifetime = 10;
    engine->EndBuild();
    engine->RunFrame();
    ASSERT_EQ(p.ParticleCount(), 1);
    Vec3 s = camera->WorldToScreenPoint(o.GetTransform().Position());
    const std::uint8_t* lit = At(static_cast<int>(s.x), static_cast<int>(s.y));
    EXPECT_GT(lit[1], 200) << "green added over the grey";
    EXPECT_GT(lit[0], 60);
}

TEST_F(Render3DTest, RenderToTextureShowsTheSphereInTheMiddle) {
    auto texture = engine->GetRenderer3D()->RenderToTexture(*camera, {sphere}, 64, 64);
    ASSERT_EQ(texture->Width(), 64);
    const std::uint8_t* mid = texture->At(32, 32);
    EXPECT_GT(mid[0], 200);
    EXPECT_LT(mid[1], 40);
    // Only the given object: no plane, the camera's background at the corner.
    EXPECT_EQ(texture->At(1, 1)[2], 255);
    EXPECT_EQ(texture->At(1, 1)[0], 0);
    EXPECT_THROW(engine->GetRenderer3D()->RenderToTexture(*camera, {sphere}, 0, 64), std::invalid_argument);
    // The window's frame is untouched by it.
    engine->RunFrame();
    EXPECT_GT(At(W / 2 + 62, H / 2)[0], 60);
}

TEST_F(Render3DTest, ARoundSphereShowsWhatAFineMeshOfItShows) {
    // A round sphere is shaded per pixel on a square facing the camera; it
    // must show what a finely cut mesh of the same sphere shows: the same
    // outline, light, highlight, turned texture and depth against a box
    // pushed through it, seen straight down and in perspective from aside.
    auto quarters = std::make_shared<Texture>(4, 2);
    quarters->SetPixels(4, 2, {255, 40, 40, 255, 40, 255, 40, 255, 40, 40, 255, 255, 255, 255, 40, 255,
                               40, 255, 255, 255, 255, 40, 255, 255, 250, 250, 250, 255, 30, 30, 30, 255});
    auto look = std::make_shared<Material>("Quarters", Color{1, 1, 1});
    look->MainTexture = quarters;
    look->Gloss = 0.6f;
    sphere->GetComponent<MeshRenderer>()->SharedMaterial = look;
    auto& bar = engine->CreateObject("Bar");
    bar.GetTransform().LocalPosition = {0.4f, 0.3f, 0.2f};
    bar.GetTransform().LocalScale = {2.6f, 0.3f, 0.3f};
    bar.AddComponent<MeshRenderer>(Mesh::Box(), std::make_shared<Material>("Bar", Color{0.9f, 0.9f, 0.2f}));

    auto fine = Mesh::Sphere(160, 100);
    auto round = Mesh::Sphere(12, 8);
    round->Round = true;
    struct View {
        const char* Name;
        bool Perspective;
        Vec3 Eye;
        Quat Turn;
    };
    const View views[] = {
        {"from above", false, {0, 10, 0}, glm::angleAxis(0.0f, Vec3(0, 1, 0))},
        {"from above, turned", false, {0, 10, 0}, glm::angleAxis(glm::radians(70.0f), glm::normalize(Vec3(1, 0.5f, -0.3f)))},
        {"in perspective", true, {1.2f, 2.6f, 2}, glm::angleAxis(glm::radians(-40.0f), Vec3(0, 0, 1))},
    };
    auto* body = sphere->GetComponent<MeshRenderer>();
    for (const View& v : views) {
        auto& t = camera->GetTransform();
        t.LocalPosition = v.Eye;
        t.LocalRotation = glm::quatLookAt(glm::normalize(-v.Eye), std::abs(v.Eye.x) + std::abs(v.Eye.z) > 0 ? Vec3(0, 1, 0) : Vec3(0, 0, -1));
        camera->Mode = v.Perspective ? Camera::Projection::Perspective : Camera::Projection::Orthographic;
        sphere->GetTransform().LocalRotation = v.Turn;
        body->SharedMesh = fine;
        engine->RunFrame();
        const std::vector<std::uint8_t> expected = pixels;
        body->SharedMesh = round;
        engine->RunFrame();
        ASSERT_EQ(pixels.size(), expected.size());
        int differ = 0, shown = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(pixels[i + c]) - int(expected[i + c])));
            differ += most > 40;
            shown += expected[i + 2] != 255 || expected[i] != 0;
        }
        EXPECT_GT(shown, 5000) << v.Name;
        // A few pixels along the outline and the box's edges may fall either way.
        EXPECT_LT(differ, 60) << v.Name << ": " << differ << " pixels differ";
    }
}

TEST_F(Render3DTest, APictureClearOutsideItsCircleShowsTheSameOnAFlatSquareAsOnADisc) {
    // Four colours by quarter inside the circle, clear outside it: the
    // square must lay the picture the way the disc does.
    constexpr int N = 32;
    auto picture = std::make_shared<Texture>(N, N);
    std::vector<std::uint8_t> px;
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            float u = (x + 0.5f) / N - 0.5f, v = (y + 0.5f) / N - 0.5f;
            bool inside = u * u + v * v < 0.2f;
            px.insert(px.end(), {std::uint8_t(u < 0 ? 255 : 0), std::uint8_t(v < 0 ? 255 : 0), 60,
                                 std::uint8_t(inside ? 255 : 0)});
        }
    picture->SetPixels(N, N, px);
    auto look = std::make_shared<Material>("Picture", Color{1, 1, 1});
    look->MainTexture = picture;
    look->Transparent = true;
    look->Unlit = true;
    auto& flat = engine->CreateObject("Flat");
    flat.GetTransform().LocalPosition = {0.3f, 1.5f, -0.2f};
    flat.GetTransform().LocalRotation = glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0));
    flat.GetTransform().LocalScale = Vec3(3);
    auto& renderer = flat.AddComponent<MeshRenderer>(Mesh::Disc(64), look);
    engine->RunFrame();
    const std::vector<std::uint8_t> disc = pixels;
    renderer.SharedMesh = Mesh::FlatSquare();
    engine->RunFrame();
    ASSERT_EQ(pixels.size(), disc.size());
    int differ = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) differ += std::abs(int(pixels[i]) - int(disc[i])) > 8;
    EXPECT_LT(differ, 20);
}
