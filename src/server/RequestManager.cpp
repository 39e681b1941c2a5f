#include "server/RequestManager.h"

namespace tambrell {

engine::Task<bool> RequestManager::LoadAssetAsync(AddressableManager&) { co_return true; }

} // namespace tambrell
