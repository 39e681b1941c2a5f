// The audio service on the dummy driver: its three silent channels, the clips
// loaded by sound name, which channel each sound plays on, the one volume
// setting on every channel, and the service as the real boot leaves it.
#include "core/AddressableManager.h"
#include "core/AudioManager.h"
#include "core/Const.h"
#include "core/Manager.h"
#include "data/DataSelf.h"
#include "data/DataStatic.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "GameHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace tambrell;
using engine::AudioDevice;
using engine::AudioRequest;
using engine::LogCapture;
using engine::LogLevel;
using Kind = AudioRequest::Kind;
using Channel = Enum::AudioSource;
using Sound = Enum::Sound;

namespace {

// Exercises the audio service on a bare engine with one empty scene, judging it by the state of
// its channels and by the requests the audio device's recorder has noted. The fixture resets the
// singletons, opens a settings store in a temporary folder and clears the recorder before handing
// over. Tests then call LoadClips and, where a sound must be mapped to a channel, LoadTables; both
// run engine frames through Await until the asynchronous load ends. Channels start at volume 0, so
// tests that want audible sound raise it first. The last test leaves the fixture aside and boots
// the game through the harness.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SingletonBase::ResetForNewRun();
        // This value is shared by the whole process, so it is kept here and put back in TearDown;
        // otherwise later tests in the same binary would run with the replacement.
        _secret = Const::GAME_SECRET;
        Const::GAME_SECRET = "0123456789abcdefghijklmnopqrstuv";
        _dataDir = std::filesystem::temp_directory_path() /
                   ("tambrell-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before its TearDown may have left; removing a folder that
        // does not exist is no error.
        std::filesystem::remove_all(_dataDir);
        std::filesystem::create_directories(_dataDir);
        auto store = std::make_shared<engine::SettingsStore>(_dataDir);
        store->Open();
        engine.GetPlatform().Storage = store;
        AudioDevice::Attach(engine);
        engine.RegisterScene(0, {"Audio", [](engine::Scene&) {}, {}});
        engine.LoadScene(0);
        manager = Manager::GetInstance();
        audio = manager->Audio;
        // Comes last, so requests made during set-up are not counted. The first test relies on
        // this: it expects exactly three requests without clearing the recorder itself.
        AudioDevice::Recorder().Clear();
    }

    void TearDown() override {
        // Shuts the engine down while the replaced secret and the data folder are still in place.
        // The engine object itself lives on until the fixture is destroyed, which is after this
        // method.
        engine.Shutdown();
        Const::GAME_SECRET = _secret;
        std::filesystem::remove_all(_dataDir);
    }

    // Runs one frame at a time until the task is done, at most 600, so a load that hangs fails the
    // test instead of blocking it. A task already done runs no frame. The check is an EXPECT
    // because the ASSERT macros cannot be used in a function that returns a value.
    template <class T> T Await(const engine::Task<T>& task) {
        for (int frame = 0; frame < 600 && !task.IsDone(); ++frame) engine.RunFrame();
        EXPECT_TRUE(task.IsDone()) << "still loading after 600 frames";
        return task.Result();
    }

    // The load is expected to report true even when a clip is missing: the failure test calls this
    // with "WinGame" unregistered and finds the failure in the log and in GetClip.
    void LoadClips() { EXPECT_TRUE(Await(audio->LoadAssetAsync(*manager->Addressable))); }

    /// Loads the static tables, with the settings asset's audio groups
    /// replaced when `groups` is given.
    void LoadTables(const nlohmann::json* groups = nullptr) {
        // The replacement must be registered under the settings asset's name before
        // InitializeAsync reads it. The stream is a temporary, so the file is flushed and closed
        // at the end of its statement, before AddFile is given the path.
        if (groups) {
            auto file = _dataDir / "GameInitData.json";
            std::ofstream(file) << nlohmann::json{{"AudioTypeData", *groups}}.dump();
            engine.Assets().AddFile("GameInitData", "json", file.string());
        }
        EXPECT_TRUE(Await(DataStatic::GetInstance()->InitializeAsync()));
    }

    float Volume(Channel c) const { return audio->Channel(c).Volume(); }

    /// The requests the channel `c` received since the log was last cleared.
    std::vector<AudioRequest> RequestsOf(Channel c) const {
        std::vector<AudioRequest> out;
        // The recorder keeps one log for all channels; the source id picks out this channel's
        // entries, and their order is kept.
        for (auto& r : AudioDevice::Recorder().Requests())
            if (r.SourceId == audio->Channel(c).Id()) out.push_back(r);
        return out;
    }

    // The lambda is called on the spot because the configuration has to be complete when the
    // engine is constructed. The asset root lies in the source tree, so the tests read the
    // committed assets.
    engine::Engine engine{[] {
        engine::EngineConfig c;
        c.AssetRoot = std::string(TAMBRELL_SOURCE_DIR) + "/assets";
        return c;
    }()};
    Manager* manager = nullptr;
    AudioManager* audio = nullptr;

private:
    std::string _secret;
    std::filesystem::path _dataDir;
};

// The order matters: the first test compares entry i with the i-th audio source on the controller
// object.
const Channel ALL_CHANNELS[] = {Channel::OneShot, Channel::SFX, Channel::BGM};

} // namespace

TEST_F(AudioManagerTest, MakesThreeSilentChannelsAndLoadsEveryClipByItsSoundName) {
    engine::SceneObject* controller = audio->ControllerObject();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Parent(), &manager->Owner());
    EXPECT_EQ(controller->Name(), "Audio Controller");
    auto sources = controller->GetComponents<engine::AudioSource>();
    ASSERT_EQ(sources.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(&audio->Channel(ALL_CHANNELS[i]), sources[i]) << "channels in member order";
        EXPECT_EQ(sources[i]->Volume(), 0.0f);
        EXPECT_FALSE(sources[i]->PlayOnStart);
        EXPECT_EQ(sources[i]->Clip(), nullptr);
    }

    LoadClips();
    for (Sound s : Enum::Values<Sound>()) {
        auto clip = audio->GetClip(s);
        ASSERT_NE(clip, nullptr) << Enum::Name(s);
        EXPECT_EQ(clip->Key, Enum::Name(s));
        EXPECT_GT(clip->Length(), 0.0);
    }

    // Nothing is audible before the volume is first synced.
    LoadTables();
    audio->PlayOneShot(Sound::ClickButton);
    audio->PlayClip(Sound::BounceBall);
    audio->PlayClip(Sound::MainBGM);
    auto played = AudioDevice::Recorder().Requests();
    // A silent play still reaches the device: three calls give three requests, each carrying
    // volume 0.
    ASSERT_EQ(played.size(), 3u);
    for (auto& r : played) EXPECT_EQ(r.Volume, 0.0f) << r.Clip;
}

TEST_F(AudioManagerTest, AClipThatFailsToLoadIsKeptEmptyAndPlaysNothing) {
    engine.Assets().Unregister("WinGame");
    LogCapture log;
    LoadClips();
    EXPECT_EQ(log.Count(LogLevel::Error, "Operation Failed. Key: WinGame"), 1);
    EXPECT_EQ(audio->GetClip(Sound::WinGame), nullptr);
    // The loads after it still ran.
    EXPECT_NE(audio->GetClip(Sound::MainBGM), nullptr);
    EXPECT_NE(audio->GetClip(Sound::LoseGame), nullptr);

    // With the groups loaded, PlayClip gets past the channel lookup, so the silence below comes
    // from the empty clip. "WinGame" belongs to the OneShot channel in the committed groups, which
    // is why both checks look there.
    LoadTables();
    audio->PlayOneShot(Sound::WinGame);
    EXPECT_EQ(audio->Channel(Channel::OneShot).OneShotsPlaying(), 0);
    audio->PlayClip(Sound::WinGame);
    EXPECT_FALSE(audio->Channel(Channel::OneShot).IsPlaying());
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << log.All();
}

TEST_F(AudioManagerTest, EachSoundPlaysOnTheChannelOfItsFirstAudioGroup) {
    LoadClips();
    // Raised first so that what plays can be heard at all.
    for (Channel c : ALL_CHANNELS) audio->SetVolume(c, 1);

    // The committed groups: music, effects and one-shot sounds.
    LoadTables();
    // These pairs mirror the committed settings asset, so moving one of these sounds to another
    // group there means changing its row here.
    const std::pair<Sound, Channel> committed[] = {
        {Sound::MainBGM, Channel::BGM},        {Sound::BounceBall, Channel::SFX},
        {Sound::SpinLaunch, Channel::SFX},     {Sound::ClickButton, Channel::OneShot},
        {Sound::WinGame, Channel::OneShot},
    };
    for (auto [sound, channel] : committed) {
        SCOPED_TRACE(Enum::Name(sound));
        AudioDevice::Recorder().Clear();
        audio->PlayClip(sound);
        engine::AudioSource& source = audio->Channel(channel);
        EXPECT_EQ(source.Clip(), audio->GetClip(sound));
        EXPECT_TRUE(source.IsPlaying());
        auto requests = RequestsOf(channel);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].What, Kind::Play);
        EXPECT_EQ(requests[0].Clip, Enum::Name(sound));
        EXPECT_EQ(AudioDevice::Recorder().Count(), 1u) << "no other channel was asked";
    }

    // The music as the main screen starts it: its channel, looping.
    engine::AudioSource& music = audio->GetAudioSource(Sound::MainBGM);
    EXPECT_EQ(&music, &audio->Channel(Channel::BGM));
    // Loop is set before Play so that the request carries it. Play starts the clip already on the
    // channel, which the first pass of the loop above put there.
    music.Loop = true;
    music.Play();
    EXPECT_TRUE(AudioDevice::Recorder().Requests().back().Loop);
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(AudioManagerTest, TheFirstGroupWinsAndASoundInNoGroupFailsThePlay) {
    LoadClips();
    // Sound 3 is listed twice and the first group decides: BounceBall (3) resolves to SFX (1)
    // although the BGM group (2) names it too. MainBGM (0) is only in the second group.
    nlohmann::json groups = nlohmann::json::parse(R"([
        {"AudioSource": 1, "Sounds": [3]},
        {"AudioSource": 2, "Sounds": [0, 3]}
    ])");
    LoadTables(&groups);
    EXPECT_EQ(&audio->GetAudioSource(Sound::BounceBall), &audio->Channel(Channel::SFX));
    EXPECT_EQ(&audio->GetAudioSource(Sound::MainBGM), &audio->Channel(Channel::BGM));

    AudioDevice::Recorder().Clear();
    try {
        audio->PlayClip(Sound::Explosion);
        ADD_FAILURE() << "a sound in no group played";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("\"Explosion\" is in no audio group"), std::string::npos) << e.what();
    }
    // The failed lookup must leave everything untouched: no request sent and no channel given the
    // clip. No channel holds a clip at this point, so the comparison below also needs Explosion's
    // clip to have loaded; two null clips would be equal and fail it.
    EXPECT_EQ(AudioDevice::Recorder().Count(), 0u);
    for (Channel c : ALL_CHANNELS) EXPECT_NE(audio->Channel(c).Clip(), audio->GetClip(Sound::Explosion));
    // One-shots never ask the groups.
    audio->PlayOneShot(Sound::Explosion);
    EXPECT_EQ(RequestsOf(Channel::OneShot).size(), 1u);
}

TEST_F(AudioManagerTest, OneShotsWorkBeforeTheGroupsAreLoadedButChannelLookupsDoNot) {
    // The boot loads the clips before the settings asset.
    LoadClips();
    audio->SetVolume(Channel::OneShot, 1);
    audio->PlayOneShot(Sound::ClickButton);
    EXPECT_EQ(audio->Channel(Channel::OneShot).OneShotsPlaying(), 1);
    // std::out_of_range derives from std::logic_error, so this catch would also accept the error
    // for a sound in no group. The message check is what tells the two apart.
    try {
        audio->PlayClip(Sound::MainBGM);
        ADD_FAILURE() << "the channel was found without the settings asset";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"MainBGM\" is asked before the settings asset \"GameInitData\""),
                  std::string::npos)
            << e.what();
    }
    // And the volume cannot be synced before a device record is held.
    EXPECT_THROW(audio->SyncVolume(), std::logic_error);
}

TEST_F(AudioManagerTest, TwoOneShotsInAFrameBothSoundAndLeaveTheCurrentClipAlone) {
    LoadClips();
    LoadTables();
    audio->SetVolume(Channel::OneShot, 1);
    // Gives the OneShot channel a current clip, so the check below can tell whether a one-shot
    // replaces it. The recorder is cleared afterwards to leave only the two one-shots in the log.
    audio->PlayClip(Sound::ClickButton);
    AudioDevice::Recorder().Clear();

    audio->PlayOneShot(Sound::WinGame);
    audio->PlayOneShot(Sound::GetNewItem);
    engine::AudioSource& oneShot = audio->Channel(Channel::OneShot);
    EXPECT_EQ(oneShot.OneShotsPlaying(), 2);
    EXPECT_EQ(oneShot.Clip(), audio->GetClip(Sound::ClickButton));
    auto requests = RequestsOf(Channel::OneShot);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].What, Kind::PlayOneShot);
    EXPECT_EQ(requests[0].Clip, "WinGame");
    EXPECT_EQ(requests[1].Clip, "GetNewItem");
    // No frame is run between the two calls, so both requests carry the same frame number.
    EXPECT_EQ(requests[0].Frame, requests[1].Frame);
}

TEST_F(AudioManagerTest, TheMusicAndEffectsSettingsDriveTheirChannels) {
    LoadClips();
    LoadTables();
    auto* data = DataSelf::GetInstance();
    // A new player's record applies its default volume at once.
    data->CreateUser("");
    for (Channel c : ALL_CHANNELS) EXPECT_EQ(Volume(c), 1.0f) << Enum::Name(c);

    DeviceData* device = data->Device();
    struct Step {
        const char* What;
        std::function<void()> Do;
        float OneShot, SFX, BGM;
    };
    // The steps build on each other and cannot be reordered. SetVolume and Mute change channels
    // but not the device record, so the sync after mute brings SFX back to 0.9, not to the 0.25
    // set by hand. OneShot follows the effects setting: "effects 0" silences it along with SFX,
    // while BGM is still 0 from the step before.
    const Step steps[] = {
        {"music 0.5, effects 0.9", [&] { device->BGM = 0.5f; device->SFX = 0.9f; audio->SyncVolume(); },
         0.9f, 0.9f, 0.5f},
        {"one channel", [&] { audio->SetVolume(Channel::SFX, 0.25f); }, 0.9f, 0.25f, 0.5f},
        {"mute", [&] { audio->Mute(); }, 0, 0, 0},
        {"sync after mute", [&] { audio->SyncVolume(); }, 0.9f, 0.9f, 0.5f},
        {"music 0", [&] { device->BGM = 0; audio->SyncVolume(); }, 0.9f, 0.9f, 0},
        {"effects 0", [&] { device->SFX = 0; audio->SyncVolume(); }, 0, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        // Exact comparison of floats works here because the settings reach the channels unscaled.
        EXPECT_EQ(Volume(Channel::OneShot), step.OneShot);
        EXPECT_EQ(Volume(Channel::SFX), step.SFX);
        EXPECT_EQ(Volume(Channel::BGM), step.BGM);
    }

    // What plays sounds at the synced volume; the music is set first.
    device->BGM = 0.5f;
    device->SFX = 0.9f;
    AudioDevice::Recorder().Clear();
    audio->SyncVolume();
    auto set = AudioDevice::Recorder().Requests(Kind::SetVolume);
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[0].SourceId, audio->Channel(Channel::BGM).Id());
    EXPECT_EQ(set[1].SourceId, audio->Channel(Channel::SFX).Id());
    EXPECT_EQ(set[2].SourceId, audio->Channel(Channel::OneShot).Id());
    audio->PlayOneShot(Sound::BounceBall);
    audio->PlayClip(Sound::MainBGM);
    // Entries 0 to 2 are the volume changes, 3 is the one-shot and 4 the music. BounceBall's group
    // is SFX, but PlayOneShot sends it through the OneShot channel; both have 0.9 here.
    auto plays = AudioDevice::Recorder().Requests();
    ASSERT_EQ(plays.size(), 5u);
    EXPECT_EQ(plays[3].Volume, 0.9f);
    EXPECT_EQ(plays[4].Volume, 0.5f);
}

// Uses the game's own order of loading clips, tables and player records, which the fixture's tests
// arrange by hand.
TEST(AudioManagerBootTest, TheBootLoadsEveryClipAndANewPlayerHearsTheDefaultVolume) {
    tambrell::test::GameHarness h;
    h.Boot();
    ASSERT_TRUE(h.BootToGame());
    auto* audio = Manager::GetInstance()->Audio;
    for (Sound s : Enum::Values<Sound>()) {
        auto clip = audio->GetClip(s);
        ASSERT_NE(clip, nullptr) << Enum::Name(s);
        // The path is built from the enumerator's name, so renaming a sound means renaming its
        // file as well.
        EXPECT_EQ(clip->Path, "sounds/" + std::string(Enum::Name(s)) + ".ogg");
    }
    EXPECT_EQ(audio->ControllerObject()->Path(), "(Singleton)tambrell::Manager/Audio Controller");
    // Signing in creates the new player's records, which sync the volume.
    ASSERT_TRUE(h.RunUntil([&] { return DataSelf::GetInstance()->Device() != nullptr; }));
    for (Channel c : ALL_CHANNELS) EXPECT_EQ(audio->Channel(c).Volume(), 1.0f) << Enum::Name(c);
}
