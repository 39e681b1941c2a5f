#pragma once
// The local store of the two records. Being built: the enciphered store and
// the readers land with the data work.

#include "engine/core/Object.h"

namespace tambrell {

class PlayerPrefManager : public engine::Component {};

} // namespace tambrell
