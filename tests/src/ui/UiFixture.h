#pragma once
// A headless engine with one empty scene, 1/100 s frames and a scripted
// device, for the widget and navigation tests.

#include "engine/core/Engine.h"
#include "engine/services/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tambrell::test {

class UiFixture : public ::testing::Test {
protected:
    static constexpr double FRAME = 0.01;

    void SetUp() override {
        device = std::make_shared<engine::ScriptedDevice>();
        engine.GetPlatform().Device = device;
        engine.RegisterScene(0, {"A", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
    }
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.FixedFrameTime = FRAME;
        return c;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    void Seconds(double s) { Frames(static_cast<int>(s / FRAME + 0.5)); }
    /// The keys go down together in one frame and come up in the next (the
    /// input state drops a press that follows a release within one frame).
    void Press(const std::vector<engine::Key>& keys) {
        for (auto k : keys) engine.GetInput().KeyDown(k);
        engine.RunFrame();
        for (auto k : keys) engine.GetInput().KeyUp(k);
        engine.RunFrame();
    }
    engine::SceneObject& Make(const char* name, engine::SceneObject* parent = nullptr) {
        return parent ? parent->CreateChild(name) : engine.CreateObject(name);
    }

    engine::Engine engine{Config()};
    std::shared_ptr<engine::ScriptedDevice> device;
};

} // namespace tambrell::test
