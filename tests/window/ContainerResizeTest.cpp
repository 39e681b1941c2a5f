// A row of cells laid out for the window's shape is laid out again when the
// window is resized to landscape, and its gaps stay open. Skips when no GL
// context can be made.
#include "engine/core/Engine.h"
#include "engine/render/Window.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/InterfaceMotion.h"

#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace engine;

TEST(ContainerResizeTest, ALandscapeResizeLaysTheRowOutAgain) {
    window_test::UseOffscreenDriverWithoutDisplay();
    EngineConfig config;
    config.Headless = false;
    config.WindowWidth = 270;
    config.WindowHeight = 480;
    Engine e(config);
    try {
        e.OpenWindow();
    } catch (const std::exception& ex) {
        GTEST_SKIP() << "no GL context: " << ex.what();
    }
    e.SetVSyncCount(0);
    e.RegisterScene(0, {"Row", [](Scene&) {}, {}});
    e.LoadScene(0);
    auto& row = e.CreateObject("Row");
    row.AddComponent<RectTransform>();
    auto& container = row.AddComponent<tambrell::Container>();
    container.Padding = {40, 0};
    RectTransform* cells[2];
    for (auto*& cell : cells) {
        cell = &row.CreateChild("Cell").AddComponent<RectTransform>();
        cell->SetFixed({0, 0.5f}, {100, 100});
        container.Children.emplace_back(cell);
    }
    e.RunFrame();
    EXPECT_FLOAT_EQ(cells[1]->AnchoredPosition.x, 140);

    e.GetWindow()->Resize(480, 270);
    for (int i = 0; i < 3 && e.ScreenWidth() != 480; ++i) e.RunFrame();
    ASSERT_EQ(e.ScreenWidth(), 480);
    e.RunFrame();
    auto f = tambrell::Container::FactorsFor(480.0f / 270.0f);
    EXPECT_FLOAT_EQ(cells[0]->SizeDelta.x, 100 * f.Grow);
    EXPECT_FLOAT_EQ(cells[1]->AnchoredPosition.x, 100 * f.Grow + 40 * f.Shrink);
    EXPECT_GT(cells[1]->AnchoredPosition.x, cells[0]->AnchoredPosition.x + cells[0]->SizeDelta.x);
}
