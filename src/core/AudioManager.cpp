#include "core/AudioManager.h"

namespace tambrell {

engine::Task<bool> AudioManager::LoadAssetAsync(AddressableManager&) { co_return true; }

} // namespace tambrell
