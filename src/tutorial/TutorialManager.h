#pragma once
// The step-numbered tutorial engine. Not built yet.

#include "engine/core/Object.h"

namespace tambrell {

class TutorialManager : public engine::Component {};

} // namespace tambrell
