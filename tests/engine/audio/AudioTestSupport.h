#pragma once
// A headless engine with the audio device attached (the dummy driver), the
// request log cleared, and clips made in code for the source tests.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

/// A sine tone: long enough not to end during a test, even a slow one.
inline std::shared_ptr<engine::AudioClip> Tone(std::string name, double seconds = 4, double hz = 440) {
    const int rate = 22050; // not the device's rate, so chunks are converted
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate));
    return engine::AudioClip::FromSamples(std::move(name), rate, 1, std::move(samples));
}

class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(0, {"Audio", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
        engine::AudioDevice::Attach(engine);
        engine::AudioDevice::Recorder().Clear();
    }

    engine::AudioSource& MakeSource(const std::string& name = "Speaker") {
        return engine.CreateObject(name).AddComponent<engine::AudioSource>();
    }

    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.AssetRoot = std::string(TAMBRELL_SOURCE_DIR) + "/assets";
        return c;
    }()};
};

} // namespace audiotest
