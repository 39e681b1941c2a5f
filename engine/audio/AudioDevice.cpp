#include "engine/audio/AudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace engine {
namespace {

std::unique_ptr<AudioDevice> g_device;
// Process-wide so that voices and chunks from a closed device never match a
// later one.
std::uint64_t g_generation = 0;
std::uint64_t g_serial = 0;

/// Small enough that a click answers a press at once, large enough for the
/// software mixer not to starve on a busy frame.
constexpr int CHUNK_SIZE = 1024;

/// The clock one-shots end by on a headless device.
double EngineNow() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetTime().UnscaledTime() : 0.0;
}

double RealNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

AudioRecorder& RecorderInstance() {
    static AudioRecorder recorder;
    return recorder;
}

} // namespace

AudioDevice& AudioDevice::Open(bool headless) {
    if (!g_device) {
        g_device.reset(new AudioDevice());
        g_device->OpenMixer(headless);
    }
    return *g_device;
}

AudioDevice& AudioDevice::Attach(Engine& engine) {
    AudioDevice& device = Open(engine.IsHeadless());
    AudioClip::RegisterDecoder(engine.Assets());
    return device;
}

AudioDevice* AudioDevice::Current() { return g_device.get(); }

AudioRecorder& AudioDevice::Recorder() { return RecorderInstance(); }

void AudioDevice::Close() { g_device.reset(); }

AudioDevice::~AudioDevice() {
    // Also runs at exit, so the mixer's thread stops before the process
    // tears down.
    if (!_mixer) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

bool AudioDevice::TryOpen(std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(FREQUENCY, AUDIO_S16SYS, OUTPUT_CHANNELS, CHUNK_SIZE) != 0) {
        reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void AudioDevice::OpenMixer(bool headless) {
    _headless = headless;
    std::string reason;
    bool open = false;
    if (headless) {
        // Override: a SDL_AUDIODRIVER in the environment must not make a
        // headless run depend on the machine's sound setup.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        open = TryOpen(reason);
    } else {
        open = TryOpen(reason);
        if (!open) {
            Log::Warning("no sound device ({}); sounds go to the dummy driver", reason);
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            open = TryOpen(reason);
            _fellBack = open;
        }
    }
    if (!open) {
        Log::Error("audio could not be opened even with the dummy driver ({}); the game runs silent", reason);
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        return;
    }

    _mixer = true;
    _generation = ++g_generation;
    const char* driver = SDL_GetCurrentAudioDriver();
    _driver = driver ? driver : "";
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    _frequency = frequency;
    _format = format;
    _outputChannels = channels;
    Mix_AllocateChannels(INITIAL_MIXER_CHANNELS);
    _slots.assign(INITIAL_MIXER_CHANNELS, Slot{});
    Log::Info("audio: driver {}, {} Hz, {} channels", _driver, _frequency, _outputChannels);
}

int AudioDevice::MixerVolume(float volume) {
    if (!(volume > 0)) return 0; // NaN too
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

int AudioDevice::AcquireChannel() {
    if (!_mixer) return -1;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i].Owned && !Mix_Playing(static_cast<int>(i))) {
            _slots[i].Owned = true;
            return static_cast<int>(i);
        }
    }
    if (static_cast<int>(_slots.size()) >= MAX_MIXER_CHANNELS) {
        Log::Warning("audio: all {} mixer channels are taken; a source stays silent", MAX_MIXER_CHANNELS);
        return -1;
    }
    int channel = static_cast<int>(_slots.size());
    _slots.push_back(Slot{true, 0});
    Mix_AllocateChannels(static_cast<int>(_slots.size()));
    return channel;
}

void AudioDevice::ReleaseChannel(int channel) {
    if (!_mixer || channel < 0 || channel >= static_cast<int>(_slots.size())) return;
    Mix_HaltChannel(channel);
    _slots[channel].Owned = false;
    _slots[channel].Serial = 0;
}

bool AudioDevice::OverInEngineTime(int channel) const {
    const Slot& slot = _slots[channel];
    return _headless && !slot.Owned && slot.Serial != 0 && slot.EndsAt <= EngineNow();
}

int AudioDevice::FindFreeBorrowedChannel() {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        int channel = static_cast<int>(i);
        if (_slots[i].Owned) continue;
        if (!Mix_Playing(channel)) return channel;
        if (OverInEngineTime(channel)) {
            Mix_HaltChannel(channel);
            return channel;
        }
    }
    if (static_cast<int>(_slots.size()) >= MAX_MIXER_CHANNELS) return -1;
    // Grow by half again: bursts of bounces come in bunches.
    int grown = std::min(MAX_MIXER_CHANNELS, static_cast<int>(_slots.size() + _slots.size() / 2 + 1));
    int first = static_cast<int>(_slots.size());
    _slots.resize(grown);
    Mix_AllocateChannels(grown);
    return first;
}

AudioDevice::Voice AudioDevice::Start(int channel, Mix_Chunk* chunk, bool loop, float volume) {
    if (!_mixer || !chunk) return {};
    if (channel < 0) {
        channel = FindFreeBorrowedChannel();
        if (channel < 0) {
            ++_dropped;
            LogDropped();
            return {};
        }
    } else if (channel >= static_cast<int>(_slots.size())) {
        return {};
    }
    Mix_Volume(channel, MixerVolume(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        Log::Warning("audio: could not start a sound on channel {}: {}", channel, Mix_GetError());
        return {};
    }
    _slots[channel].Serial = ++g_serial;
    _slots[channel].EndsAt = std::numeric_limits<double>::infinity();
    if (!loop && !_slots[channel].Owned && _frequency > 0 && _outputChannels > 0) {
        double bytesPerSecond = static_cast<double>(_frequency) * _outputChannels * (SDL_AUDIO_BITSIZE(_format) / 8);
        _slots[channel].EndsAt = EngineNow() + chunk->alen / bytesPerSecond;
    }
    return Voice{channel, _slots[channel].Serial};
}

void AudioDevice::LogDropped() {
    // A pile-up drops a one-shot per bounce: the first says why, later ones
    // are counted so the log stays readable.
    double now = RealNow();
    if (_droppedLoggedAt >= 0 && now - _droppedLoggedAt < LOG_DROPS_EVERY_SECONDS) return;
    if (_droppedLogged == 0)
        Log::Warning("audio: all {} mixer channels are busy; a one-shot is dropped", MAX_MIXER_CHANNELS);
    else
        Log::Warning("audio: all {} mixer channels are busy; {} more one-shots dropped", MAX_MIXER_CHANNELS,
                     _dropped - _droppedLogged);
    _droppedLogged = _dropped;
    _droppedLoggedAt = now;
}

bool AudioDevice::Valid(Voice voice) const {
    return _mixer && voice.Channel >= 0 && voice.Channel < static_cast<int>(_slots.size()) &&
           _slots[voice.Channel].Serial == voice.Serial;
}

bool AudioDevice::IsLive(Voice voice) const {
    return Valid(voice) && Mix_Playing(voice.Channel) != 0 && !OverInEngineTime(voice.Channel);
}

bool AudioDevice::IsPaused(Voice voice) const { return IsLive(voice) && Mix_Paused(voice.Channel) != 0; }

void AudioDevice::Halt(Voice voice) {
    if (Valid(voice)) Mix_HaltChannel(voice.Channel);
}

void AudioDevice::Pause(Voice voice) {
    if (IsLive(voice)) Mix_Pause(voice.Channel);
}

void AudioDevice::Resume(Voice voice) {
    if (IsLive(voice)) Mix_Resume(voice.Channel);
}

void AudioDevice::SetVolume(Voice voice, float volume) {
    if (Valid(voice)) Mix_Volume(voice.Channel, MixerVolume(volume));
}

void AudioDevice::HaltChunk(Mix_Chunk* chunk) {
    if (!_mixer || !chunk) return;
    for (int i = 0; i < static_cast<int>(_slots.size()); ++i)
        if (Mix_GetChunk(i) == chunk) Mix_HaltChannel(i);
}

} // namespace engine
