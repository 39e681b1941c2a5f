// The work a frame leaves out must not change a pixel: the kept layer of still
// meshes, and the clear middle of a full-window frame sprite, each against
// the same frame drawn the long way. Skips when no GL context can be made,
// and the layer cases when the window's depth format has no match for it.
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Renderer3D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

#include <glm/gtc/quaternion.hpp>
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 160, H = 240;

/// A picture with grain everywhere, so a misplaced texel shows.
std::shared_ptr<Texture> Grain(int w, int h) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &t->Pixels()[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<std::uint8_t>(x * 5 + y * 53);
            p[2] = static_cast<std::uint8_t>(128 + (x ^ y));
        }
    return t;
}

/// How many bytes of two frames differ, and by how much at most.
std::pair<int, int> Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int differ = a.size() == b.size() ? 0 : 1, most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) {
            ++differ;
            most = std::max(most, std::abs(a[i] - b[i]));
        }
    return {differ, most};
}

class FrameSavingsTest : public window_test::WindowFixture {
protected:
    FrameSavingsTest() : WindowFixture(W, H, false) {}

    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped()) return;
        auto& cam = engine->CreateObject("Camera");
        cam.GetTransform().LocalPosition = {0, 20, 0};
        cam.GetTransform().LocalRotation = glm::angleAxis(glm::radians(-90.0f), Vec3(1, 0, 0));
        auto& camera = cam.AddComponent<Camera>();
        camera.Mode = Camera::Projection::Orthographic;
        camera.OrthographicSize = 3;
        camera.Background = {0.1f, 0.1f, 0.2f, 1};
        auto& sun = engine->CreateObject("Light");
        sun.GetTransform().LocalRotation = glm::quatLookAt(glm::normalize(Vec3(0.2f, -1, -0.3f)), Vec3(0, 0, 1));
        sun.AddComponent<Light>();

        // A textured floor and a tall rail, both still; a ball pressed into the
        // rail (its part inside is hidden by the rail's depth) and a glass disc.
        auto& floor = engine->CreateObject("Floor");
        floor.GetTransform().LocalPosition = {0, -0.5f, 0};
        floor.GetTransform().LocalScale = {3, 1, 5};
        floorLook = std::make_shared<Material>("Floor", Color{1, 1, 1});
        floorLook->MainTexture = Grain(32, 48);
        floorLook->Gloss = 0.05f;
        floor.AddComponent<MeshRenderer>(Mesh::Box(), floorLook).Still = true;
        auto& rail = engine->CreateObject("Rail");
        rail.GetTransform().LocalPosition = {1, 1, 0};
        rail.GetTransform().LocalScale = {0.5f, 2, 5};
        rail.AddComponent<MeshRenderer>(Mesh::Box(), std::make_shared<Material>("Rail", Color{0.8f, 0.5f, 0.2f}))
            .Still = true;
        ball = &engine->CreateObject("Ball");
        ball->GetTransform().LocalPosition = {0.6f, 0.5f, 0.3f};
        ball->AddComponent<MeshRenderer>(Mesh::Sphere(), std::make_shared<Material>("Ball", Color{0.9f, 0.1f, 0.1f}));
        auto glass = std::make_shared<Material>("Glass", Color{0.3f, 0.9f, 1, 0.5f});
        glass->Transparent = true;
        auto& disc = engine->CreateObject("Disc");
        disc.GetTransform().LocalPosition = {-0.5f, 0.2f, -0.8f};
        disc.AddComponent<MeshRenderer>(Mesh::Disc(), glass);
    }

    /// The frame drawn with the layer on or off.
    std::vector<std::uint8_t> Frame(bool layer) {
        engine->GetRenderer3D()->KeepStillLayer = layer;
        engine->RunFrame();
        return pixels;
    }

    std::shared_ptr<Material> floorLook;
    SceneObject* ball = nullptr;
};

TEST_F(FrameSavingsTest, TheStillLayerDrawsTheFrameTheLongWayWouldAndRedrawsOnlyOnAChange) {
    auto* r3d = engine->GetRenderer3D();
    ASSERT_NE(r3d, nullptr);
    auto kept = Frame(true);
    if (r3d->StillLayerDraws() == 0) GTEST_SKIP() << "the window's depth format has no match for the layer";
    ASSERT_EQ(width, W);
    EXPECT_EQ(Frame(false), kept);

    // The ball moves, the layer stays; the frame still matches.
    ball->GetTransform().LocalPosition = {-0.4f, 0.5f, 1.2f};
    auto moved = Frame(true);
    EXPECT_EQ(r3d->StillLayerDraws(), 1u) << "nothing still changed";
    EXPECT_NE(moved, kept);
    EXPECT_EQ(Frame(false), moved);

    // A still mesh's material changes: the layer is drawn again.
    floorLook->BaseColor = {0.6f, 1, 0.6f, 1};
    auto recoloured = Frame(true);
    EXPECT_EQ(r3d->StillLayerDraws(), 2u);
    EXPECT_NE(recoloured, moved);
    EXPECT_EQ(Frame(false), recoloured);
}

TEST_F(FrameSavingsTest, AFrameSpriteWithAClearMiddleDrawsOnlyItsRimAndTheSamePixels) {
    // Under it a picture with grain, over the table; the frame glows at its
    // edges and is clear in the middle, like the hit flash.
    auto& under = engine->CreateObject("Under");
    under.AddComponent<Image>().Sprite = Grain(40, 60);
    under.GetComponent<Image>()->color = {1, 1, 1, 0.6f};
    auto frameSprite = std::make_shared<Texture>(64, 112);
    for (int y = 0; y < 112; ++y)
        for (int x = 0; x < 64; ++x) {
            float u = (x + 0.5f) / 64 * 2 - 1, v = (y + 0.5f) / 112 * 2 - 1;
            float edge = std::max(std::abs(u), std::abs(v));
            std::uint8_t* p = &frameSprite->Pixels()[(static_cast<std::size_t>(y) * 64 + x) * 4];
            p[0] = 255, p[1] = 200, p[2] = 80;
            p[3] = static_cast<std::uint8_t>(edge < 0.8f ? 0 : (edge - 0.8f) / 0.2f * 150);
        }
    auto& flash = engine->CreateObject("Flash");
    auto& image = flash.AddComponent<Image>();
    image.Sprite = frameSprite;
    image.color = {1, 1, 1, 0.45f};
    Rect middle = engine->GetRenderer()->ClearMiddle(frameSprite);
    EXPECT_GT(middle.width * middle.height, 0.25f) << "the clear middle is found";

    engine->GetRenderer()->SkipClearMiddles = true;
    engine->RunFrame();
    ASSERT_EQ(width, W);
    auto rim = pixels;
    engine->GetRenderer()->SkipClearMiddles = false;
    engine->RunFrame();
    auto [differ, most] = Differences(pixels, rim);
    EXPECT_EQ(differ, 0) << "largest difference " << most;
}

TEST_F(FrameSavingsTest, WhatALaterPanelHidesAndARoundedPanelsInsideComeOutTheSame) {
    // A dimming veil over a picture with grain, a rounded opaque panel over
    // most of it at odd pixel fractions, a plain opaque strip across the
    // panel's top, and a half-clear badge over both: a popup over the table.
    auto image = [&](const char* name, Vec2 lo, Vec2 hi, Color c) -> Image& {
        auto& i = engine->CreateObject(name).AddComponent<Image>();
        i.anchorMin = lo, i.anchorMax = hi, i.color = c;
        return i;
    };
    image("Under", {0, 0}, {1, 1}, {1, 1, 1, 0.7f}).Sprite = Grain(40, 60);
    image("Veil", {0, 0}, {1, 1}, {0, 0, 0, 0.6f});
    auto& panel = image("Panel", {0.071f, 0.123f}, {0.933f, 0.871f}, {0.9f, 0.85f, 0.7f, 1});
    panel.shape = Image::Shape::Rounded;
    panel.cornerRadius = 0.12f;
    image("Strip", {0.15f, 0.62f}, {0.85f, 0.8f}, {0.2f, 0.4f, 0.9f, 1});
    image("Badge", {0.2f, 0.25f}, {0.8f, 0.55f}, {1, 0.2f, 0.2f, 0.5f}).shape = Image::Shape::Ellipse;

    auto* renderer = engine->GetRenderer();
    renderer->SkipCoveredParts = true;
    std::uint64_t before = renderer->PixelsLeftOut();
    engine->RunFrame();
    ASSERT_EQ(width, W);
    const auto saved = pixels;
    // The veil and the grain, each where the panel's opaque inside (two
    // fifths of the window) hides it; the panel's own inside is drawn plain.
    EXPECT_GT(renderer->PixelsLeftOut() - before, static_cast<std::uint64_t>(W * H / 2));
    renderer->SkipCoveredParts = false;
    before = renderer->PixelsLeftOut();
    engine->RunFrame();
    EXPECT_EQ(renderer->PixelsLeftOut(), before) << "nothing left out the long way";
    auto [differ, most] = Differences(pixels, saved);
    EXPECT_EQ(differ, 0) << "largest difference " << most;
}

TEST(TextureClearCentre, FindsTheClearBlockOnlyWhenTheCentreIsClearThroughout) {
    Texture frame(8, 6);
    for (int y = 1; y < 5; ++y)
        for (int x = 2; x < 7; ++x) frame.Pixels()[(static_cast<std::size_t>(y) * 8 + x) * 4 + 3] = 0;
    Texture::TexelRect r = frame.ClearCentre();
    EXPECT_EQ(r.X0, 2);
    EXPECT_EQ(r.X1, 7);
    EXPECT_EQ(r.Y0, 1);
    EXPECT_EQ(r.Y1, 5);
    // A visible texel inside the block the centre row and column span.
    frame.Pixels()[(1 * 8 + 2) * 4 + 3] = 1;
    EXPECT_TRUE(frame.ClearCentre().Empty());
    EXPECT_TRUE(Texture(8, 6).ClearCentre().Empty()) << "an opaque picture";
}

} // namespace
