#pragma once
// The options of a run that the autoplay bot plays on its own: headless, from a
// given stage, with the scripted stand-ins (nothing leaves the process and
// nothing is kept outside the run's data folder). The simulator, the stage
// benchmark and the report tests all play such runs.

#include "app/lib/GameRun.h"

#include <cstdint>
#include <string>

namespace tambrell {

RunOptions BotRunOptions(const std::string& dataDir, int startStage, float skill, double dt, std::uint64_t seed);

} // namespace tambrell
