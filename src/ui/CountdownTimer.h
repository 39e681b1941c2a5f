#pragma once
// A countdown shown in whole seconds that calls back at 0. It runs on the
// current screen, so it goes on while this object is hidden.

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>

namespace engine {
class Label;
}

namespace tambrell {

class CountdownTimer : public engine::Component {
public:
    engine::Ref<engine::Label> Text;

    /// Stops an earlier countdown of this timer first (its callback never
    /// runs). Without a current screen it runs on this timer's own object.
    void StartCountdown(int seconds, std::function<void()> callback);
    bool IsCounting() const;

private:
    engine::Routine Countdown(int seconds, std::function<void()> callback);

    engine::Ref<engine::Component> _runner;
    engine::RoutineHandle _routine;
};

} // namespace tambrell
