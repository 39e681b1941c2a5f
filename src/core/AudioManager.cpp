#include "core/AudioManager.h"

#include "core/Manager.h"

#include "core/AddressableManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <stdexcept>
#include <string>

namespace tambrell {

AudioManager* AudioManager::Existing() {
    if (auto* manager = Manager::Existing(); manager && manager->Audio) return manager->Audio;
    auto* engine = engine::Engine::Current();
    return engine ? engine->FindComponent<AudioManager>() : nullptr;
}

void AudioManager::OnCreate() {
    auto& controller = Owner().CreateChild(CONTROLLER_NAME);
    _controllerObject = engine::Ref<engine::SceneObject>(&controller);
    for (Enum::AudioSource type : Enum::Values<Enum::AudioSource>()) {
        auto& channel = controller.AddComponent<engine::AudioSource>();
        channel.PlayOnStart = false;
        channel.SetVolume(0);
        _audioSourceDictionary[type] = engine::Ref<engine::AudioSource>(&channel);
    }
}

engine::Task<bool> AudioManager::LoadAssetAsync(AddressableManager& addressable) {
    engine::Ref<AudioManager> self(this);
    engine::Ref<AddressableManager> assets(&addressable);
    for (Enum::Sound sound : Enum::Values<Enum::Sound>()) {
        if (!assets) co_return false;
        auto clip = co_await assets->LoadAssetAsync<engine::AudioClip>(std::string(Enum::Name(sound)));
        if (!self) co_return false;
        _soundDictionary[sound] = std::move(clip);
    }
    co_return true;
}

engine::AudioSource& AudioManager::Channel(Enum::AudioSource audioType) const {
    auto it = _audioSourceDictionary.find(audioType);
    engine::AudioSource* channel = it != _audioSourceDictionary.end() ? it->second.Get() : nullptr;
    if (!channel)
        throw std::out_of_range("audio: no channel " + std::to_string(static_cast<int>(audioType)) + " on '" +
                                Owner().Path() + "'");
    return *channel;
}

std::shared_ptr<engine::AudioClip> AudioManager::GetClip(Enum::Sound sound) const {
    auto it = _soundDictionary.find(sound);
    return it != _soundDictionary.end() ? it->second : nullptr;
}

void AudioManager::PlayOneShot(Enum::Sound sound) { Channel(Enum::AudioSource::OneShot).PlayOneShot(GetClip(sound)); }

engine::AudioSource& AudioManager::GetAudioSource(Enum::Sound sound) {
    auto type = _channelTable ? _channelTable(sound) : std::nullopt;
    if (!type)
        throw std::logic_error("audio: the channel of \"" + std::string(Enum::Name(sound)) +
                               "\" is asked before the settings asset \"GameInitData\" is loaded");
    engine::AudioSource& channel = Channel(*type);
    channel.SetClip(GetClip(sound));
    return channel;
}

void AudioManager::PlayClip(Enum::Sound sound) { GetAudioSource(sound).Play(); }

void AudioManager::SyncVolume() {
    auto volumes = _volumeSource ? _volumeSource() : std::nullopt;
    if (!volumes) throw std::logic_error("audio: the volume is synced before the device record is held");
    Channel(Enum::AudioSource::BGM).SetVolume(volumes->Music);
    for (auto type : {Enum::AudioSource::SFX, Enum::AudioSource::OneShot}) Channel(type).SetVolume(volumes->Effects);
}

void AudioManager::SetVolume(Enum::AudioSource audioType, float volume) { Channel(audioType).SetVolume(volume); }

void AudioManager::Mute() {
    for (auto type : {Enum::AudioSource::BGM, Enum::AudioSource::SFX, Enum::AudioSource::OneShot})
        Channel(type).SetVolume(0);
}

} // namespace tambrell
