#include "ui/ButtonBase.h"

#include "core/AudioManager.h"
#include "engine/core/Engine.h"

namespace tambrell {
namespace {

// Looked up rather than asked of the service registry, which would make the
// registry (and all its services) on the spot in a scene that has none.
void PlayOnce(Enum::Sound sound) {
    if (auto* audio = AudioManager::Existing()) audio->PlayOneShot(sound);
}

} // namespace

void ButtonBase::PlayButtonClick() { PlayOnce(Enum::Sound::ClickButton); }

void ButtonBase::PlayButtonClose() { PlayOnce(Enum::Sound::CloseButton); }

} // namespace tambrell
