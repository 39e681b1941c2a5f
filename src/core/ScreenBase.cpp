#include "core/ScreenBase.h"

#include "engine/core/Engine.h"

namespace tambrell {

engine::Task<void> ScreenBase::StartAsync() {
    if (auto* current = s_instance.Get()) current->_isInitialize = true;
    GetEngine().SetVSyncCount(0);
    GetEngine().SetTargetFrameRate(60);
    co_return;
}

} // namespace tambrell
