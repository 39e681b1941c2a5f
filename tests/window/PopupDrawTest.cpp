// A shared popup drawn in a real window over the active scene's interface:
// the popup canvas lives in the persistent scene (drawn first) yet covers the
// scene with its dimming overlay and shows its panel. Skips when no GL
// context can be made.
#include "content/Content.h"
#include "content/Palette.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiBuilder.h"
#include "popups/PopupInfo.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

namespace {

struct Rgb {
    int r, g, b;
};

class PopupDrawTest : public window_test::WindowFixture {
protected:
    PopupDrawTest() : WindowFixture(270, 480) {}

    void SetUp() override {
        WindowFixture::SetUp();
        if (IsSkipped()) return;
        tambrell::content::RegisterPopups(*engine);
    }

    SceneObject& Make(const std::string& key, SceneObject* parent) {
        auto task = engine->Assets().LoadAs<PrefabAsset>(key);
        for (int i = 0; i < 100 && !task.IsDone(); ++i) engine->RunFrame();
        return engine->Instantiate(*task.Result(), parent);
    }
    Rgb At(float x, float y) const {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(Rgb a, Color c, int tolerance = 14) {
        return std::abs(a.r - int(c.r * 255)) <= tolerance && std::abs(a.g - int(c.g * 255)) <= tolerance &&
               std::abs(a.b - int(c.b * 255)) <= tolerance;
    }

};

} // namespace

TEST_F(PopupDrawTest, AnOpenInfoPopupDimsTheSceneAndShowsItsPanelOnTop) {
    // The game's interface: a full-screen red panel in the active scene.
    auto& sceneCanvas = engine->CreateObject("GameCanvas");
    sceneCanvas.AddComponent<Canvas>();
    ui::Build(sceneCanvas).Panel("Background").Color(tambrell::content::palette::Ball);

    auto& popupCanvas = Make("PopupCanvas", nullptr);
    popupCanvas.KeepAcrossScenes();
    auto* info = Make("PopupInfo", &popupCanvas).GetComponent<tambrell::PopupInfo>();
    ASSERT_NE(info, nullptr);
    engine->RunFrame();
    Rgb before = At(width / 2.0f, height / 2.0f);
    EXPECT_TRUE(Near(before, tambrell::content::palette::Ball)) << "closed, the popup draws nothing";

    info->Show();
    for (int i = 0; i < 200 && tambrell::PopupBase::AlredyTriggerClose(); ++i) engine->RunFrame();
    engine->RunFrame();
    EXPECT_TRUE(Near(At(width / 2.0f, height / 2.0f), tambrell::content::palette::Cream)) << "the panel";
    Color dimmed = tambrell::content::palette::Ball;
    dimmed.r *= 0.4f;
    dimmed.g *= 0.4f;
    dimmed.b *= 0.4f;
    EXPECT_TRUE(Near(At(4, 4), dimmed)) << "the overlay over the scene's panel";
}
