// Sources on the dummy driver: what they are asked reaches the request log and
// the mixer's own state; one-shots overlap without touching the current clip;
// channels are given back; sources keep their state with no mixer at all.
#include "AudioTestSupport.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>

using namespace engine;
using audiotest::Tone;
using Kind = AudioRequest::Kind;

namespace {

class AudioSourceTest : public audiotest::AudioFixture {
protected:
    /// Mixer channels currently playing `clip`, with their volumes.
    static std::multiset<int> ChannelVolumesPlaying(AudioClip& clip, bool pausedOnly = false) {
        std::multiset<int> volumes;
        for (int ch = 0; ch < AudioDevice::Current()->MixerChannelCount(); ++ch) {
            if (Mix_Playing(ch) && Mix_GetChunk(ch) == clip.Chunk() && (!pausedOnly || Mix_Paused(ch)))
                volumes.insert(Mix_Volume(ch, -1));
        }
        return volumes;
    }

    /// Polls real time: under the dummy driver sounds play at wall-clock speed.
    static bool WaitUntil(const std::function<bool()>& condition, double seconds = 3) {
        for (int i = 0; i < seconds * 100; ++i) {
            if (condition()) return true;
            SDL_Delay(10);
        }
        return condition();
    }
};

} // namespace

TEST_F(AudioSourceTest, EachRequestIsRecordedAndReachesTheMixer) {
    auto& source = MakeSource("Speaker");
    auto tone = Tone("Tone");
    auto blip = Tone("Blip", 4, 880);
    source.SetClip(tone);
    source.Loop = true;

    struct Step {
        const char* What;
        std::function<void()> Do;
        Kind Recorded;
        const char* Clip;
        float Volume;
        bool Playing;
        bool Paused;
        int MixerVolume;
        int OneShots;
    };
    const Step steps[] = {
        {"play", [&] { source.Play(); }, Kind::Play, "Tone", 1.0f, true, false, 128, 0},
        {"volume", [&] { source.SetVolume(0.5f); }, Kind::SetVolume, "", 0.5f, true, false, 64, 0},
        {"one-shot", [&] { source.PlayOneShot(blip, 0.5f); }, Kind::PlayOneShot, "Blip", 0.25f, true, false, 64, 1},
        {"second one-shot", [&] { source.PlayOneShot(blip); }, Kind::PlayOneShot, "Blip", 0.5f, true, false, 64, 2},
        {"pause", [&] { source.Pause(); }, Kind::Pause, "Tone", 0.5f, false, true, 64, 2},
        {"unpause", [&] { source.UnPause(); }, Kind::UnPause, "Tone", 0.5f, true, false, 64, 2},
        {"restart", [&] { source.Play(); }, Kind::Play, "Tone", 0.5f, true, false, 64, 2},
        {"stop", [&] { source.Stop(); }, Kind::Stop, "Tone", 0.5f, false, false, 64, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Do();
        auto requests = AudioDevice::Recorder().Requests();
        ASSERT_FALSE(requests.empty());
        const auto& last = requests.back();
        EXPECT_EQ(last.What, step.Recorded);
        EXPECT_EQ(last.Clip, step.Clip);
        EXPECT_FLOAT_EQ(last.Volume, step.Volume);
        EXPECT_TRUE(last.Loop);
        EXPECT_EQ(last.SourceId, source.Id());
        EXPECT_EQ(last.SourcePath, "Speaker");

        EXPECT_EQ(source.IsPlaying(), step.Playing);
        EXPECT_EQ(source.IsPaused(), step.Paused);
        int ch = source.Channel();
        ASSERT_GE(ch, 0);
        EXPECT_EQ(Mix_Playing(ch) != 0, step.Playing || step.Paused);
        EXPECT_EQ(Mix_Paused(ch) != 0 && Mix_Playing(ch) != 0, step.Paused);
        EXPECT_EQ(Mix_Volume(ch, -1), step.MixerVolume);
        EXPECT_EQ(source.OneShotsPlaying(), step.OneShots);
    }
    EXPECT_EQ(AudioDevice::Recorder().Count(), std::size(steps)) << "one request per call";
}

TEST_F(AudioSourceTest, OneShotsOverlapOnTheirOwnChannelsAndFollowTheSource) {
    auto& source = MakeSource();
    auto music = Tone("Music");
    auto blip = Tone("Blip", 4, 880);
    source.SetClip(music);
    source.Loop = true;
    source.SetVolume(0.5f);
    source.Play();

    // Two in one frame both sound, neither on the source's own channel.
    source.PlayOneShot(blip);
    source.PlayOneShot(blip, 0.5f);
    EXPECT_EQ(ChannelVolumesPlaying(*blip), (std::multiset<int>{32, 64}));
    EXPECT_EQ(Mix_GetChunk(source.Channel()), music->Chunk());
    EXPECT_EQ(source.Clip(), music);
    EXPECT_TRUE(source.IsPlaying());

    // Volume, pause and stop reach the one-shots too.
    source.SetVolume(0.25f);
    EXPECT_EQ(ChannelVolumesPlaying(*blip), (std::multiset<int>{16, 32}));
    source.Pause();
    EXPECT_EQ(ChannelVolumesPlaying(*blip, true).size(), 2u);
    source.PlayOneShot(blip);
    EXPECT_EQ(ChannelVolumesPlaying(*blip, true).size(), 3u) << "a paused source stays silent";
    source.UnPause();
    EXPECT_TRUE(ChannelVolumesPlaying(*blip, true).empty());
    source.Stop();
    EXPECT_TRUE(ChannelVolumesPlaying(*blip).empty());
    EXPECT_FALSE(Mix_Playing(source.Channel()));

    // A one-shot of nothing (a sound that failed to load) is asked, not heard.
    source.PlayOneShot(nullptr);
    EXPECT_EQ(AudioDevice::Recorder().Requests().back().What, Kind::PlayOneShot);
    EXPECT_EQ(source.OneShotsPlaying(), 0);
}

TEST_F(AudioSourceTest, HeadlessOneShotsEndOnTheEngineClockSoBurstsNeverFillTheMixer) {
    auto& source = MakeSource();
    auto bounce = Tone("Bounce", 0.2, 660);
    LogCapture log;
    auto droppedBefore = AudioDevice::Current()->DroppedOneShots();
    // Ten game seconds of a bounce every frame, run far faster than real
    // time: at most 0.2 s of them overlap on the engine's clock.
    for (int frame = 0; frame < 600; ++frame) {
        source.PlayOneShot(bounce);
        engine.RunFrame();
    }
    EXPECT_LE(AudioDevice::Current()->MixerChannelCount(), 40);
    EXPECT_LE(source.OneShotsPlaying(), 13);
    EXPECT_EQ(AudioDevice::Current()->DroppedOneShots(), droppedBefore);
    EXPECT_EQ(log.Count(LogLevel::Warning, "mixer channels are busy"), 0) << log.All();
}

TEST_F(AudioSourceTest, OneShotsDroppedForWantOfChannelsAreLoggedOnceThenCounted) {
    auto& source = MakeSource();
    auto longTone = Tone("Long", 4, 330);
    LogCapture log;
    auto droppedBefore = AudioDevice::Current()->DroppedOneShots();
    // All in one frame: none ends, so past the last channel they are dropped.
    for (int i = 0; i < 3 * AudioDevice::MAX_MIXER_CHANNELS; ++i) source.PlayOneShot(longTone);
    auto dropped = AudioDevice::Current()->DroppedOneShots() - droppedBefore;
    EXPECT_GE(dropped, static_cast<std::uint64_t>(2 * AudioDevice::MAX_MIXER_CHANNELS));
    EXPECT_EQ(log.Count(LogLevel::Warning, "mixer channels are busy"), 1) << "one line, not " << dropped;
    source.Stop();
}

TEST_F(AudioSourceTest, VolumeIsClampedToTheUnitRange) {
    struct Case {
        float Asked;
        float Kept;
        int Mixer;
    };
    const Case cases[] = {{0.3f, 0.3f, 38}, {1.7f, 1.0f, 128}, {-0.5f, 0.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}, {0.0f, 0.0f, 0}};
    auto& source = MakeSource();
    source.SetClip(Tone("Tone"));
    source.Loop = true;
    source.Play();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Asked);
        source.SetVolume(c.Asked);
        EXPECT_FLOAT_EQ(source.Volume(), c.Kept);
        EXPECT_FLOAT_EQ(AudioDevice::Recorder().Requests().back().Volume, c.Kept);
        EXPECT_EQ(Mix_Volume(source.Channel(), -1), c.Mixer);
    }
}

TEST_F(AudioSourceTest, OnceEndsWhileLoopGoesOnAndANewClipStopsTheOldOne) {
    auto& once = MakeSource("Once");
    auto& looped = MakeSource("Looped");
    auto blip = Tone("Blip", 0.05);
    once.SetClip(blip);
    looped.SetClip(blip);
    looped.Loop = true;
    once.Play();
    looped.Play();
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_TRUE(WaitUntil([&] { return !once.IsPlaying(); })) << "a clip played once must end";
    EXPECT_TRUE(looped.IsPlaying());

    // The same clip again changes nothing; another clip stops the playing one.
    looped.SetClip(blip);
    EXPECT_TRUE(looped.IsPlaying());
    looped.SetClip(Tone("Other"));
    EXPECT_FALSE(looped.IsPlaying());
    EXPECT_FALSE(Mix_Playing(looped.Channel()));
}

TEST_F(AudioSourceTest, InactiveSourceIsSilent) {
    auto& source = MakeSource("Hidden");
    source.SetClip(Tone("Tone"));
    source.Loop = true;
    source.Play();
    int ch = source.Channel();
    source.Owner().SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_FALSE(Mix_Playing(ch));

    LogCapture log;
    source.Play();
    source.PlayOneShot(Tone("Blip"));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.OneShotsPlaying(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "inactive source on 'Hidden'"), 2);
    EXPECT_EQ(AudioDevice::Recorder().Requests(Kind::Play).size(), 2u) << "asked, though not heard";
}

TEST_F(AudioSourceTest, DestroyedSourcesGiveTheirChannelsBack) {
    auto tone = Tone("Tone");
    int afterFirstRound = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<AudioSource*> sources;
        for (int i = 0; i < 30; ++i) {
            auto& s = MakeSource("S" + std::to_string(i));
            s.SetClip(tone);
            s.Loop = true;
            s.Play();
            s.PlayOneShot(tone);
            sources.push_back(&s);
        }
        for (auto* s : sources) ASSERT_TRUE(s->IsPlaying());
        for (auto* s : sources) engine.Destroy(&s->Owner());
        engine.RunFrame();
        for (int ch = 0; ch < AudioDevice::Current()->MixerChannelCount(); ++ch) EXPECT_FALSE(Mix_Playing(ch));
        if (round == 0) afterFirstRound = AudioDevice::Current()->MixerChannelCount();
    }
    EXPECT_EQ(AudioDevice::Current()->MixerChannelCount(), afterFirstRound);
}

TEST_F(AudioSourceTest, SourceKeepsWorkingWhenTheDeviceIsReopened) {
    auto& source = MakeSource();
    auto tone = Tone("Tone");
    source.SetClip(tone);
    source.Loop = true;
    source.Play();
    std::uint64_t before = AudioDevice::Current()->Generation();

    AudioDevice::Close();
    EXPECT_EQ(source.Channel(), -1);
    AudioDevice& device = AudioDevice::Open(true);
    EXPECT_NE(device.Generation(), before);
    source.Play();
    ASSERT_GE(source.Channel(), 0);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(Mix_GetChunk(source.Channel()), tone->Chunk());
}

TEST_F(AudioSourceTest, WithoutAMixerSourcesKeepTheirStateInEngineTime) {
    AudioDevice::Close();
    auto& source = MakeSource();
    auto clip = Tone("Half", 0.5);
    source.SetClip(clip);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    };

    source.Play();
    source.PlayOneShot(clip);
    frames(15); // 0.25 s
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.OneShotsPlaying(), 1);
    source.Pause();
    frames(60); // paused time does not count
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.OneShotsPlaying(), 1);
    source.UnPause();
    frames(9); // 0.40 s played
    EXPECT_TRUE(source.IsPlaying());
    frames(12); // 0.60 s
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.OneShotsPlaying(), 0);

    std::vector<Kind> kinds;
    for (auto& r : AudioDevice::Recorder().Requests()) kinds.push_back(r.What);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::PlayOneShot, Kind::Pause, Kind::UnPause}));
}

TEST(AudioDeviceOpen, WindowedRunFallsBackToTheDummyDriverAndHeadlessAlwaysUsesIt) {
    struct Case {
        bool Headless;
        bool FallsBack;
        int Warnings;
    };
    const Case cases[] = {{false, true, 1}, {true, false, 0}};
    AudioDevice::Close();
    // As on a machine whose sound system is not there.
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Headless ? "headless" : "windowed");
        LogCapture log;
        AudioDevice& device = AudioDevice::Open(c.Headless);
        EXPECT_TRUE(device.HasMixer());
        EXPECT_EQ(device.DriverName(), "dummy");
        EXPECT_EQ(device.FellBack(), c.FallsBack);
        EXPECT_EQ(log.Count(LogLevel::Warning, "sounds go to the dummy driver"), c.Warnings);
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
        EXPECT_EQ(&AudioDevice::Open(c.Headless), &device) << "opened once";
        AudioDevice::Close();
    }
    ::unsetenv("SDL_AUDIODRIVER");
}
