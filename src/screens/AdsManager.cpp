#include "screens/AdsManager.h"

#include "engine/core/Log.h"

namespace tambrell {

void AdsManager::Initialize() { engine::Log::Warning("[ADS] ads are not available in this build; going on without them"); }

void AdsManager::SetConsent(bool) {}

} // namespace tambrell
