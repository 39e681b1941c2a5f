// Decoding sounds through the asset store: every committed sound, and files
// that are missing or damaged.
#include "AudioTestSupport.h"

#include "core/Enum.h"
#include "engine/core/Log.h"

#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace engine;
using tambrell::Enum;
namespace fs = std::filesystem;

namespace {

template <class T> void Await(Engine& e, const Task<T>& task) {
    for (int i = 0; i < 200 && !task.IsDone(); ++i) e.RunFrame();
    ASSERT_TRUE(task.IsDone()) << "the load never finished";
}

class CommittedSounds : public audiotest::AudioFixture {};

} // namespace

TEST_F(CommittedSounds, EverySoundOfTheGameDecodesToAnAudibleDistinctClip) {
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (auto sound : Enum::Values<Enum::Sound>()) {
        std::string key(Enum::Name(sound));
        SCOPED_TRACE(key);
        auto task = engine.Assets().LoadAs<AudioClip>(key);
        Await(engine, task);
        ASSERT_FALSE(task.IsFailed()) << task.ErrorMessage();
        auto clip = task.Result();
        EXPECT_EQ(clip->Path, "sounds/" + key + ".ogg");
        EXPECT_EQ(clip->SampleRate, 44100);
        if (sound == Enum::Sound::MainBGM) {
            EXPECT_GE(clip->Length(), 15.0);
            EXPECT_LE(clip->Length(), 30.5);
        } else {
            EXPECT_GT(clip->Length(), 0.02);
            EXPECT_LT(clip->Length(), 3.0) << "an effect should be short";
        }
        int peak = 0;
        for (auto s : clip->Samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 32768 / 8) << "too quiet to hear";
        // Made for the open device on first use.
        Mix_Chunk* chunk = clip->Chunk();
        ASSERT_NE(chunk, nullptr);
        EXPECT_GT(chunk->alen, 0u);
        clips.push_back(clip);
    }
    for (std::size_t a = 0; a < clips.size(); ++a)
        for (std::size_t b = a + 1; b < clips.size(); ++b)
            EXPECT_NE(clips[a]->Samples, clips[b]->Samples) << clips[a]->Key << " and " << clips[b]->Key << " are the same sound";
}

TEST_F(CommittedSounds, ChunkHoldsTheSamplesInTheDeviceFormat) {
    AudioDevice* device = AudioDevice::Current();
    ASSERT_TRUE(device && device->HasMixer());
    // One second at half the device's rate, mono: the chunk must hold one
    // second of the device's frames.
    auto clip = audiotest::Tone("Half", 1.0);
    Mix_Chunk* chunk = clip->Chunk();
    ASSERT_NE(chunk, nullptr);
    const int frameBytes = device->OutputChannels() * (SDL_AUDIO_BITSIZE(device->Format()) / 8);
    EXPECT_NEAR(static_cast<double>(chunk->alen) / frameBytes, device->Frequency(), device->Frequency() * 0.01);
    EXPECT_EQ(clip->Chunk(), chunk) << "made once, then kept";
}

namespace {

/// An asset folder of its own with broken sound files.
class BrokenSounds : public ::testing::Test {
protected:
    static fs::path MakeRoot() {
        fs::path root = fs::temp_directory_path() / ("tambrell-audio-" + std::to_string(::getpid()));
        fs::create_directories(root / "sounds");
        auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            std::ofstream(root / "sounds" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        };
        std::ifstream in(std::string(TAMBRELL_SOURCE_DIR) + "/assets/sounds/WinGame.ogg", std::ios::binary);
        std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto scrambled = good;
        for (std::size_t i = good.size() / 3; i < good.size() / 3 + 512; ++i) scrambled[i] ^= 0x5A;
        auto headerOnly = std::vector<std::uint8_t>(good.begin(), good.begin() + 60);
        auto cutOff = std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() * 2 / 3);
        std::string text = "not a sound at all";
        write("Empty.ogg", {});
        write("Text.ogg", {text.begin(), text.end()});
        write("HeaderOnly.ogg", headerOnly);
        write("Scrambled.ogg", scrambled);
        write("CutOff.ogg", cutOff);
        std::ofstream(root / "catalog.json") << R"({"assets": {
            "Empty": {"type": "sound", "path": "sounds/Empty.ogg"},
            "Text": {"type": "sound", "path": "sounds/Text.ogg"},
            "HeaderOnly": {"type": "sound", "path": "sounds/HeaderOnly.ogg"},
            "Scrambled": {"type": "sound", "path": "sounds/Scrambled.ogg"},
            "CutOff": {"type": "sound", "path": "sounds/CutOff.ogg"},
            "Missing": {"type": "sound", "path": "sounds/Missing.ogg"}}})";
        return root;
    }

    void SetUp() override { AudioDevice::Attach(engine); }
    void TearDown() override { fs::remove_all(root); }

    fs::path root = MakeRoot();
    Engine engine{[this] {
        EngineConfig c;
        c.AssetRoot = root;
        return c;
    }()};
};

} // namespace

TEST_F(BrokenSounds, LoadFailsWithAnErrorNamingTheKeyAndTheFault) {
    struct Case {
        const char* Key;
        const char* Reason;
    };
    const Case cases[] = {
        {"Empty", "sounds/Empty.ogg: the file is empty"},
        {"Text", "sounds/Text.ogg: not an Ogg Vorbis file"},
        {"HeaderOnly", "sounds/HeaderOnly.ogg: cut off"},
        {"Scrambled", "sounds/Scrambled.ogg: damaged at byte"},
        {"CutOff", "sounds/CutOff.ogg: cut off"},
        {"Missing", "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        auto task = engine.Assets().LoadAs<AudioClip>(c.Key);
        Await(engine, task);
        ASSERT_TRUE(task.IsFailed());
        std::string message = task.ErrorMessage();
        EXPECT_NE(message.find(std::string("asset '") + c.Key + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        EXPECT_FALSE(engine.Assets().IsCached(c.Key));
    }
}
