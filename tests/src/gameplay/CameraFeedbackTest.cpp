// The hit flash and the camera fitting.
#include "gameplay/CameraFeedback.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tambrell;

TEST(CameraFeedbackTest, HitFlashNeverPassesItsCeilingAndFadesPerFrame) {
    engine::Engine engine{engine::EngineConfig{}};
    engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
    engine.LoadScene(0);
    auto& o = engine.CreateObject("flash");
    auto& img = o.AddComponent<engine::Image>();
    img.color.a = 0;
    auto& hit = o.AddComponent<HitEffect>();
    hit.imageHit = engine::Ref<engine::Image>(&img);
    for (int i = 0; i < 20; ++i) hit.AddHitScore();
    EXPECT_LE(img.color.a, 0.65f + 1e-6f);
    EXPECT_GE(img.color.a, 0.6f);
    for (int i = 0; i < 40; ++i) engine.RunFrame();
    EXPECT_LT(img.color.a, 0);
    EXPECT_GE(img.color.a, -0.03f - 1e-6f);
}

TEST(CameraFeedbackTest, OrthographicSizeIsPositiveForEveryWindowShapeAnd54AtTheDesignAspect) {
    engine::Engine engine{engine::EngineConfig{}};
    engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
    engine.LoadScene(0);
    auto& fit = engine.CreateObject("fit").AddComponent<Camera2D>();
    fit.OrientationArray = {Camera2D::Orientation::Portrait, Camera2D::Orientation::Landscape};
    for (float aspect : {0.46f, 0.5f, 0.5625f, 0.75f, 1.0f, 1.5625f, 1.7778f, 2.4f}) {
        float size = fit.SizeFor(1000 * aspect, 1000);
        EXPECT_TRUE(std::isfinite(size) && size > 0) << aspect;
        if (aspect >= 0.5625f) EXPECT_FLOAT_EQ(size, 54) << aspect;
        else EXPECT_GT(size, 54) << "a narrower window shows more height: " << aspect;
    }
    fit.OrientationArray.clear();
    EXPECT_FLOAT_EQ(fit.SizeFor(400, 1000), 1920 / 200.0f * 5.625f);

    auto& cam = engine.CreateObject("cam").AddComponent<engine::Camera>();
    fit.CameraArray.emplace_back(&cam);
    fit.Fit();
    EXPECT_FLOAT_EQ(cam.OrthographicSize, 54); // headless 540x960 is the design aspect
}
