#pragma once
// A component that plays sounds: one current clip (Play, Pause, UnPause,
// Stop, looping or once) plus any number of overlapping one-shots that leave
// the current clip alone. Music is a source with Loop on.
//
// The source keeps its own state whether or not a mixer is open, and writes
// every request to AudioDevice::Recorder(). With a mixer, IsPlaying() asks the
// mixer (sounds run in real time, also under the dummy driver); without one,
// a clip counts as playing for its length in unscaled engine time.
//
// Volume, pause and stop act on the source's one-shots too: the source is one
// speaker. A source on an inactive object is silent: Play and PlayOneShot do
// nothing there (logged), and deactivating stops it. Main thread only.

#include "engine/audio/AudioDevice.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;

class AudioSource : public Component {
public:
    AudioSource();

    /// Loop the current clip; read when Play starts it.
    bool Loop = false;
    /// Play the current clip when the component starts.
    bool PlayOnStart = false;

    const std::shared_ptr<AudioClip>& Clip() const { return _clip; }
    /// Replacing the clip stops the one playing; setting the same clip again
    /// changes nothing.
    void SetClip(std::shared_ptr<AudioClip> clip);

    float Volume() const { return _volume; }
    /// Clamped to 0..1 (NaN counts as 0); applies at once to what is playing.
    void SetVolume(float volume);

    /// Starts the current clip from its beginning (restarting it if it was
    /// playing) and lifts a pause. With no clip it only stops the current one.
    void Play();
    void Pause();
    void UnPause();
    /// Stops the current clip and every one-shot of this source.
    void Stop();
    /// The current clip is sounding (not paused, not finished).
    bool IsPlaying() const;
    bool IsPaused() const;

    /// Plays `clip` once at Volume() x volumeScale, alongside whatever this
    /// source already plays; the current clip is untouched.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);
    /// One-shots of this source still sounding (with a mixer), or started
    /// less than their length ago (without).
    int OneShotsPlaying() const;

    /// Unique in the process; names the source in recorded requests.
    std::uint64_t Id() const { return _id; }
    /// Mixer channel of the current clip, -1 when it has none (tests read the
    /// mixer's state through it).
    int Channel() const;

protected:
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct OneShot {
        std::shared_ptr<AudioClip> Clip;
        AudioDevice::Voice Voice;
        float Scale = 1;
        /// Unscaled engine time at which it ends (used without a mixer).
        double EndsAt = 0;
    };

    void Record(AudioRequest::Kind kind, const AudioClip* clip, float volume) const;
    /// The device when it has a mixer and our channel is from it (acquiring
    /// one on first use).
    AudioDevice* Mixer();
    int OwnChannel();
    void PruneOneShots();
    double Now() const;
    void StopSounds();
    void LiftPause();

    std::uint64_t _id;
    std::shared_ptr<AudioClip> _clip;
    float _volume = 1;
    /// The current clip was started and not stopped since (it may have ended).
    bool _started = false;
    bool _paused = false;
    AudioDevice::Voice _voice;
    int _channel = -1;
    std::uint64_t _channelGeneration = 0;
    bool _playingLoop = false;
    /// Without a mixer: when the current clip started and when the source was
    /// paused, in unscaled engine time.
    double _startedAt = 0;
    double _pausedAt = 0;
    std::vector<OneShot> _oneShots;
};

} // namespace engine
