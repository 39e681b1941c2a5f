#pragma once
// The developer's keyboard reel toy (built only with `--dev`, on a panel of
// its own): K starts every reel; then, reel by reel in order, each stops
// after a random whole 1 or 2 seconds and lays its children out afresh.
// Once the last has stopped, K starts them again. It shares nothing with the
// gacha's slot machine.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <vector>

namespace tambrell {

class Reel;

class Slots : public engine::Component {
public:
    /// Set in the scene, stopped in this order.
    std::vector<engine::Ref<Reel>> Reels;

    /// What K does (and the panel's button, for a pad): false, doing
    /// nothing, while the reels are still running.
    bool StartSpin();
    bool IsSpinning() const { return _spinning; }

protected:
    void OnUpdate() override;
    /// Put away mid-spin: the reels stand still where they are, and the
    /// next K starts afresh.
    void OnDisable() override;

private:
    engine::Routine StopReels();

    bool _spinning = false;
};

} // namespace tambrell
