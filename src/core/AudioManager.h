#pragma once
// Sounds and music. Not built yet: clips, channels and volume come with the
// audio work; loading completes without clips.

#include "engine/core/Object.h"
#include "engine/routine/Task.h"

namespace tambrell {

class AddressableManager;

class AudioManager : public engine::Component {
public:
    engine::Task<bool> LoadAssetAsync(AddressableManager& addressable);
};

} // namespace tambrell
