#include "devtools/Slots.h"

#include "devtools/Reel.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "ui/PopupGate.h"

namespace tambrell {

bool Slots::StartSpin() {
    if (_spinning) return false;
    _spinning = true;
    for (auto& reel : Reels)
        if (reel) reel->StartSpin();
    StartRoutine(StopReels());
    return true;
}

engine::Routine Slots::StopReels() {
    for (auto& reel : Reels) {
        co_await engine::WaitSeconds{static_cast<double>(GetEngine().GetRandom().Range(1, 3))};
        if (reel) reel->Stop(GetEngine().GetRandom());
    }
    _spinning = false;
}

void Slots::OnUpdate() {
    if (GetEngine().GetInput().GetKeyDown(engine::Key::K) && !PopupBlocksInput()) StartSpin();
}

void Slots::OnDisable() {
    for (auto& reel : Reels)
        if (reel) reel->spin = false;
    _spinning = false;
}

} // namespace tambrell
