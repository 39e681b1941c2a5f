#include "ui/ButtonBase.h"

#include "core/AudioManager.h"
#include "engine/core/Engine.h"

namespace tambrell {
namespace {

// Looked up rather than asked of the service registry, which would make the
// registry (and all its services) on the spot in a scene that has none.
void PlayOnce(engine::Engine& engine, Enum::Sound sound) {
    if (auto* audio = engine.FindComponent<AudioManager>()) audio->PlayOneShot(sound);
}

} // namespace

void ButtonBase::PlayButtonClick() { PlayOnce(GetEngine(), Enum::Sound::ClickButton); }

void ButtonBase::PlayButtonClose() { PlayOnce(GetEngine(), Enum::Sound::CloseButton); }

} // namespace tambrell
