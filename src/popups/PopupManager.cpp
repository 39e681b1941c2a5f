#include "popups/PopupManager.h"

namespace tambrell {

engine::Task<bool> PopupManager::LoadAssetAsync(AddressableManager&) { co_return true; }

} // namespace tambrell
