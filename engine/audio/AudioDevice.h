#pragma once
// The sound output of the process: SDL_mixer opened once per run.
//
// Headless runs always use SDL's dummy driver (it plays in real time into
// nothing, so the mixer's state stays true to what was asked). A windowed run
// tries the system's driver first; SDL does not fall back by itself when
// there is no sound device, so we do: close the audio subsystem, force the
// dummy driver and open again, with a warning. If even that fails the device
// stays silent (HasMixer() false) and sources only keep their own state: the
// game never stops for want of sound.
//
// Channels: every AudioSource owns one mixer channel for its main clip;
// one-shots borrow any other free channel, growing the mixer's channel count
// when all are busy. Each start on a channel gets a serial number, so a source
// holding an old voice never stops a sound that has since taken the channel.
//
// Headless runs go faster than real time, but the dummy driver plays in real
// time: a burst of game seconds would leave every one-shot of it still
// sounding, and the channels would fill up. So on a headless device a
// borrowed one-shot ends when its length has passed on the engine's clock,
// as it would have in a real-time run, and its channel is free again.
// A one-shot dropped for want of a channel is logged once, and then as a
// count at most every LOG_DROPS_EVERY_SECONDS.
// Main thread only.

#include "engine/audio/AudioRecorder.h"

#include <cstdint>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class Engine;

class AudioDevice {
public:
    /// One sound started on a mixer channel.
    struct Voice {
        int Channel = -1;
        std::uint64_t Serial = 0;
        explicit operator bool() const { return Channel >= 0; }
    };

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    static constexpr int FREQUENCY = 44100;
    static constexpr int OUTPUT_CHANNELS = 2;
    static constexpr int INITIAL_MIXER_CHANNELS = 16;
    /// Beyond this many simultaneous sounds a one-shot is dropped (logged).
    static constexpr int MAX_MIXER_CHANNELS = 128;
    static constexpr double LOG_DROPS_EVERY_SECONDS = 10;

    /// Opens the device unless it is open already; returns it either way.
    /// Never throws: failures end in a silent device with a logged reason.
    static AudioDevice& Open(bool headless);
    /// Opens the device for `engine` (headless or not, as it runs) and makes
    /// its asset store decode "sound" assets into AudioClip. Call at boot,
    /// before any sound is loaded.
    static AudioDevice& Attach(Engine& engine);
    /// The open device, or nullptr.
    static AudioDevice* Current();
    /// Stops every sound and closes the mixer (at exit; tests that reopen).
    static void Close();
    /// The requests of every source in the process, open device or not.
    static AudioRecorder& Recorder();

    bool HasMixer() const { return _mixer; }
    /// "dummy", "alsa", "pulseaudio", ... ; empty when silent.
    const std::string& DriverName() const { return _driver; }
    /// True when the system's driver failed and the dummy driver stands in.
    bool FellBack() const { return _fellBack; }
    int Frequency() const { return _frequency; }
    std::uint16_t Format() const { return _format; }
    int OutputChannels() const { return _outputChannels; }
    /// Changes every time a mixer is opened; chunks made for another
    /// generation are made again.
    std::uint64_t Generation() const { return _generation; }
    int MixerChannelCount() const { return static_cast<int>(_slots.size()); }
    /// One-shots dropped because every channel was busy, since the device opened.
    std::uint64_t DroppedOneShots() const { return _dropped; }

    // --- channels and voices (used by AudioSource and AudioClip) ----------------
    /// A channel for one source's exclusive use; -1 when silent.
    int AcquireChannel();
    void ReleaseChannel(int channel);
    /// Starts `chunk` on `channel` (or on any free borrowed channel when
    /// channel is -1), looping forever when `loop`, at `volume` 0..1.
    /// Returns an empty voice when nothing could start.
    Voice Start(int channel, Mix_Chunk* chunk, bool loop, float volume);
    /// Still sounding (or paused) and not replaced by a later start.
    bool IsLive(Voice voice) const;
    bool IsPaused(Voice voice) const;
    void Halt(Voice voice);
    void Pause(Voice voice);
    void Resume(Voice voice);
    void SetVolume(Voice voice, float volume);
    /// Stops every channel playing `chunk` (before the chunk is freed).
    void HaltChunk(Mix_Chunk* chunk);

    /// Volume 0..1 as the mixer's integer scale.
    static int MixerVolume(float volume);

private:
    struct Slot {
        bool Owned = false;
        std::uint64_t Serial = 0;
        /// Headless: engine time at which the one-shot on it is over.
        double EndsAt = 0;
    };

    AudioDevice() = default;
    void OpenMixer(bool headless);
    bool TryOpen(std::string& reason);
    int FindFreeBorrowedChannel();
    bool Valid(Voice voice) const;
    /// Headless only: the borrowed one-shot on `channel` is over by the engine's clock.
    bool OverInEngineTime(int channel) const;
    void LogDropped();

    bool _mixer = false;
    bool _headless = false;
    bool _fellBack = false;
    std::uint64_t _dropped = 0;
    std::uint64_t _droppedLogged = 0;
    double _droppedLoggedAt = -1;
    std::string _driver;
    int _frequency = 0;
    std::uint16_t _format = 0;
    int _outputChannels = 0;
    std::uint64_t _generation = 0;
    std::uint64_t _nextSerial = 1;
    std::vector<Slot> _slots;
};

} // namespace engine
