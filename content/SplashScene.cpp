// The splash scene: a night-blue background, the logo (a glossy ball over the
// title bar), the boot controller, and the process-exit component.
#include "content/Content.h"
#include "content/Fonts.h"
#include "content/Palette.h"
#include "core/Enum.h"
#include "core/IapApplicationQuitTempFix.h"
#include "boot/SplashScreen.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

namespace tambrell::content {
namespace {

engine::Image& Shape(engine::SceneObject& parent, const char* name, engine::Color c, engine::Image::Shape shape,
                     engine::Vec2 min, engine::Vec2 max, engine::Image* alphaSource) {
    auto& img = parent.CreateChild(name).AddComponent<engine::Image>();
    img.color = c;
    img.shape = shape;
    img.anchorMin = min;
    img.anchorMax = max;
    img.alphaSource = engine::Ref<engine::Image>(alphaSource);
    return img;
}

void BuildSplash(engine::Scene& scene) {
    using S = engine::Image::Shape;
    auto& canvas = scene.CreateObject("SplashCanvas");
    // Portrait everywhere: on a landscape (TV) screen, letterboxed.
    canvas.AddComponent<engine::Canvas>();

    auto& background = canvas.CreateChild("Background").AddComponent<engine::Image>();
    background.color = palette::Night;

    // The logo: its own image is the ball; the other parts fade with it.
    auto& logoObject = canvas.CreateChild("Logo");
    auto& logo = logoObject.AddComponent<engine::Image>();
    logo.color = palette::Ball;
    logo.shape = S::Ellipse;
    logo.anchorMin = {0.3f, 0.5f};
    logo.anchorMax = {0.7f, 0.72f};
    logo.preserveAspect = 1;
    Shape(logoObject, "Shade", palette::BallShade.WithAlpha(0.55f), S::Ellipse, {0.36f, 0.505f}, {0.7f, 0.69f}, &logo)
        .preserveAspect = 1;
    Shape(logoObject, "Shine", palette::Cream.WithAlpha(0.8f), S::Ellipse, {0.4f, 0.64f}, {0.48f, 0.68f}, &logo)
        .preserveAspect = 1;
    Shape(logoObject, "TitleBar", palette::Gold, S::Rounded, {0.18f, 0.4f}, {0.82f, 0.47f}, &logo).cornerRadius = 0.5f;
    auto& title = logoObject.CreateChild("Title").AddComponent<engine::Label>();
    title.text = "TAMBRELL";
    title.font = DisplayFont();
    title.color = palette::Night;
    title.lineHeight = 0.045f;
    title.anchorMin = {0.18f, 0.4f};
    title.anchorMax = {0.82f, 0.47f};
    title.alphaSource = engine::Ref<engine::Image>(&logo);

    // A development aid; the splash switches it off when it starts.
    auto& viewer = canvas.CreateChild("LogViewer");
    viewer.AddComponent<engine::Label>().anchorMin = {0.02f, 0.02f};

    auto& splash = canvas.AddComponent<SplashScreen>();
    splash.Background = engine::Ref<engine::Image>(&background);
    splash.Logo = engine::Ref<engine::Image>(&logo);
    splash.LogViewer = engine::Ref<engine::SceneObject>(&viewer);

    scene.CreateObject("IapApplicationQuitTempFix").AddComponent<IapApplicationQuitTempFix>();
}

} // namespace

void RegisterSplashScene(engine::Engine& engine) {
    engine.RegisterScene(static_cast<int>(Enum::Scene::Splash), {"Splash", BuildSplash, {}});
}

} // namespace tambrell::content
