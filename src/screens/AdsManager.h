#pragma once
// Advertisements. Not built yet: the ads stand-in and its placements come
// with the ads work. Until then Initialize and SetConsent say that ads are not
// available, and the game goes on without them.

#include "engine/core/Object.h"

namespace tambrell {

class AdsManager : public engine::Component {
public:
    void Initialize();
    void SetConsent(bool isConsent);
};

} // namespace tambrell
