#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

std::atomic<std::uint64_t> g_nextSourceId{0};

float ClampVolume(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; } // NaN -> 0

} // namespace

AudioSource::AudioSource() : _id(++g_nextSourceId) {}

double AudioSource::Now() const { return GetEngine().GetTime().UnscaledTime(); }

void AudioSource::Record(AudioRequest::Kind kind, const AudioClip* clip, float volume) const {
    AudioDevice::Recorder().Record(AudioRequest{kind, _id, Owner().Path(), clip ? clip->Key : std::string(), volume,
                                                Loop, GetEngine().GetTime().FrameCount()});
}

AudioDevice* AudioSource::Mixer() {
    AudioDevice* device = AudioDevice::Current();
    if (!device || !device->HasMixer()) {
        static bool warned = false;
        if (!device && !warned) {
            warned = true;
            Log::Warning("audio: no audio device is open; sources keep their state but make no sound");
        }
        return nullptr;
    }
    return device;
}

int AudioSource::OwnChannel() {
    AudioDevice* device = Mixer();
    if (!device) return -1;
    if (_channel >= 0 && _channelGeneration == device->Generation()) return _channel;
    _channel = device->AcquireChannel();
    _channelGeneration = device->Generation();
    return _channel;
}

int AudioSource::Channel() const {
    AudioDevice* device = AudioDevice::Current();
    return device && _channel >= 0 && device->Generation() == _channelGeneration ? _channel : -1;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == _clip) return;
    if (_started) {
        if (AudioDevice* device = AudioDevice::Current()) device->Halt(_voice);
        _voice = {};
        _started = false;
    }
    _clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    _volume = ClampVolume(volume);
    Record(AudioRequest::Kind::SetVolume, nullptr, _volume);
    if (AudioDevice* device = AudioDevice::Current()) {
        device->SetVolume(_voice, _volume);
        for (auto& shot : _oneShots) device->SetVolume(shot.Voice, ClampVolume(_volume * shot.Scale));
    }
}

void AudioSource::Play() {
    Record(AudioRequest::Kind::Play, _clip.get(), _volume);
    if (!IsActiveAndEnabled()) {
        Log::Warning("audio: Play on the inactive source on '{}' is ignored", Owner().Path());
        return;
    }
    // Play also lifts a pause: the one-shots carry on where they were.
    LiftPause();
    if (AudioDevice* device = AudioDevice::Current()) device->Halt(_voice);
    _voice = {};
    _started = false;
    if (!_clip) return;
    _started = true;
    _playingLoop = Loop;
    _startedAt = Now();
    if (AudioDevice* device = Mixer()) {
        int channel = OwnChannel();
        if (channel >= 0) _voice = device->Start(channel, _clip->Chunk(), Loop, _volume);
    }
}

void AudioSource::Pause() {
    Record(AudioRequest::Kind::Pause, _clip.get(), _volume);
    if (_paused) return;
    _paused = true;
    _pausedAt = Now();
    if (AudioDevice* device = AudioDevice::Current()) {
        device->Pause(_voice);
        for (auto& shot : _oneShots) device->Pause(shot.Voice);
    }
}

void AudioSource::UnPause() {
    Record(AudioRequest::Kind::UnPause, _clip.get(), _volume);
    LiftPause();
}

void AudioSource::LiftPause() {
    if (!_paused) return;
    _paused = false;
    // Without a mixer, time spent paused does not count towards the lengths.
    double held = Now() - _pausedAt;
    _startedAt += held;
    for (auto& shot : _oneShots) shot.EndsAt += held;
    if (AudioDevice* device = AudioDevice::Current()) {
        device->Resume(_voice);
        for (auto& shot : _oneShots) device->Resume(shot.Voice);
    }
}

void AudioSource::StopSounds() {
    if (AudioDevice* device = AudioDevice::Current()) {
        device->Halt(_voice);
        for (auto& shot : _oneShots) device->Halt(shot.Voice);
    }
    _voice = {};
    _oneShots.clear();
    _started = false;
    _paused = false;
}

void AudioSource::Stop() {
    Record(AudioRequest::Kind::Stop, _clip.get(), _volume);
    StopSounds();
}

bool AudioSource::IsPaused() const { return _paused; }

bool AudioSource::IsPlaying() const {
    if (!_started || _paused || !_clip) return false;
    AudioDevice* device = AudioDevice::Current();
    if (device && device->HasMixer()) return device->IsLive(_voice);
    return _playingLoop || Now() - _startedAt < _clip->Length();
}

void AudioSource::PruneOneShots() {
    AudioDevice* device = AudioDevice::Current();
    bool mixed = device && device->HasMixer();
    double now = _paused ? _pausedAt : Now();
    std::erase_if(_oneShots, [&](const OneShot& s) { return mixed ? !device->IsLive(s.Voice) : now >= s.EndsAt; });
}

int AudioSource::OneShotsPlaying() const {
    AudioDevice* device = AudioDevice::Current();
    bool mixed = device && device->HasMixer();
    double now = _paused ? _pausedAt : Now();
    return static_cast<int>(std::count_if(_oneShots.begin(), _oneShots.end(), [&](const OneShot& s) {
        return mixed ? device->IsLive(s.Voice) : now < s.EndsAt;
    }));
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    float scale = volumeScale > 0 ? volumeScale : 0.0f;
    float volume = ClampVolume(_volume * scale);
    Record(AudioRequest::Kind::PlayOneShot, clip.get(), volume);
    if (!IsActiveAndEnabled()) {
        Log::Warning("audio: PlayOneShot on the inactive source on '{}' is ignored", Owner().Path());
        return;
    }
    if (!clip) return; // a sound that failed to load plays nothing
    PruneOneShots();
    OneShot shot{clip, {}, scale, Now() + clip->Length()};
    if (AudioDevice* device = Mixer()) {
        shot.Voice = device->Start(-1, clip->Chunk(), false, volume);
        if (!shot.Voice) return;
        // A paused source stays silent: the shot waits for UnPause.
        if (_paused) device->Pause(shot.Voice);
    } else if (_paused) {
        shot.EndsAt = _pausedAt + clip->Length();
    }
    _oneShots.push_back(std::move(shot));
}

void AudioSource::OnStart() {
    if (PlayOnStart && _clip) Play();
}

void AudioSource::OnDisable() { StopSounds(); }

void AudioSource::OnDestroy() {
    StopSounds();
    AudioDevice* device = AudioDevice::Current();
    if (device && _channel >= 0 && device->Generation() == _channelGeneration) device->ReleaseChannel(_channel);
    _channel = -1;
}

} // namespace engine
