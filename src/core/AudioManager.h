#pragma once
// The game's sounds and music: three channels (one-shot effects, effects and
// music) on a child object "Audio Controller", and one clip per sound, loaded
// at boot by the sound's member name.
//
// The channel a sound plays on comes from the settings asset's audio groups,
// looked up at play time: the clips are loaded before that asset is (the
// audio step of the boot comes first), and one-shots never consult it.
//
// Every channel starts at volume 0 and stays silent until the first
// SyncVolume (the sign-in sequence and a new player's record call it). The
// device record's music setting (BGM) drives the music channel, its effects
// setting (SFX) the two effect channels. Main
// thread only; other threads reach Mute and SyncVolume through the main-thread
// job queue.

#include "core/Enum.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Object.h"
#include "engine/routine/Task.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tambrell {

class AddressableManager;

class AudioManager : public engine::Component {
public:
    struct Volumes {
        float Music = 1;
        float Effects = 1;
    };
    /// Where SyncVolume reads the player's volumes: the device record, which
    /// the composition root knows and this service does not. Empty or
    /// answering nothing: no record is held yet.
    using VolumeSource = std::function<std::optional<Volumes>()>;
    /// Which channel a sound plays on: the settings asset's audio groups.
    /// Empty or answering nothing: that asset is not loaded yet. Throws
    /// std::out_of_range naming the sound when no group lists it.
    using ChannelTable = std::function<std::optional<Enum::AudioSource>(Enum::Sound)>;

    /// The audio service when there is one, never making the service
    /// registry: sounds asked for in a scene without services (a test table)
    /// are skipped. Fast once the registry exists.
    static AudioManager* Existing();

    /// Name of the child object that carries the channels.
    static constexpr const char* CONTROLLER_NAME = "Audio Controller";

    /// Loads every sound's clip, one after another in member order. A clip
    /// that fails to load is kept as empty (the asset service logs the key)
    /// and plays nothing. Completes with false when the service went away
    /// during the loads.
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);

    /// Plays the sound once on the OneShot channel, overlapping whatever it
    /// plays; the channel's current clip is left alone and the audio groups
    /// are not consulted.
    void PlayOneShot(Enum::Sound sound);
    /// Puts the sound's clip on the sound's channel and starts it from the
    /// beginning. Throws as GetAudioSource does.
    void PlayClip(Enum::Sound sound);
    /// The sound's channel (from the audio groups), with the sound's clip made
    /// its current clip. Throws std::out_of_range naming the sound when no
    /// group lists it, and std::logic_error before the settings asset is
    /// loaded.
    engine::AudioSource& GetAudioSource(Enum::Sound sound);
    /// The loaded clip; empty when its load failed or loading has not run.
    std::shared_ptr<engine::AudioClip> GetClip(Enum::Sound sound) const;

    /// Applies the device record's volume settings: BGM to the music, SFX to
    /// the effects.
    /// Throws std::logic_error when no device record is held yet.
    void SyncVolume();
    void SetVolume(Enum::AudioSource audioType, float volume);
    /// Silences all three channels until the next SyncVolume or SetVolume.
    void Mute();

    void SetVolumeSource(VolumeSource source) { _volumeSource = std::move(source); }
    void SetChannelTable(ChannelTable table) { _channelTable = std::move(table); }

    /// A channel by type (tests; the options screen reads volumes through it).
    engine::AudioSource& Channel(Enum::AudioSource audioType) const;
    engine::SceneObject* ControllerObject() const { return _controllerObject.Get(); }

protected:
    void OnCreate() override;

private:
    engine::Ref<engine::SceneObject> _controllerObject;
    std::map<Enum::AudioSource, engine::Ref<engine::AudioSource>> _audioSourceDictionary;
    std::map<Enum::Sound, std::shared_ptr<engine::AudioClip>> _soundDictionary;
    VolumeSource _volumeSource;
    ChannelTable _channelTable;
};

} // namespace tambrell
