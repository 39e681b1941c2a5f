#pragma once
// Advertisements. Not built yet: the ads stand-in and its placements come
// with the ads work.

#include "engine/core/Object.h"

namespace tambrell {

class AdsManager : public engine::Component {};

} // namespace tambrell
