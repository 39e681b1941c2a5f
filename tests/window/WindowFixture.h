#pragma once
// What every window test starts from: a real window with a GL context on an
// empty scene, a render hook that keeps the last frame's pixels, and a skip
// when no GL context can be made. The offscreen video driver is used when
// there is no display to open a window on.
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace window_test {

inline void UseOffscreenDriverWithoutDisplay() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture(int windowWidth, int windowHeight, bool blackBackground = true)
        : _windowWidth(windowWidth), _windowHeight(windowHeight), _blackBackground(blackBackground) {}

    /// Derived set-ups call this first and return when IsSkipped().
    void SetUp() override {
        UseOffscreenDriverWithoutDisplay();
        engine::EngineConfig config;
        config.Headless = false;
        config.WindowWidth = _windowWidth;
        config.WindowHeight = _windowHeight;
        engine = std::make_unique<engine::Engine>(config);
        try {
            engine->OpenWindow();
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no GL context: " << e.what();
        }
        engine->SetVSyncCount(0);
        if (_blackBackground) engine->GetRenderer()->ClearColor = {0, 0, 0, 1};
        engine->RegisterScene(0, {"Window", [](engine::Scene&) {}, {}});
        engine->LoadScene(0);
        engine->AddRenderHook([this] { pixels = engine->GetRenderer()->ReadPixels(width, height); });
    }

    std::unique_ptr<engine::Engine> engine;
    /// The last frame, RGBA rows from the top; width and height as read.
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;

private:
    int _windowWidth, _windowHeight;
    bool _blackBackground;
};

} // namespace window_test
