#pragma once
// Blinks a set of objects: hidden 0.2 s, shown 0.2 s, until the given time is
// used up; then calls back (not when stopped or disabled first).

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

#include <functional>
#include <vector>

namespace tambrell {

class Flicker : public engine::Component {
public:
    static constexpr float FLICKER_DELAY = 0.2f;
    std::vector<engine::Ref<engine::SceneObject>> Objects;

    void SetFlicker(float seconds, std::function<void()> callback);
    void StopFlicker();

protected:
    void OnDisable() override { StopFlicker(); }

private:
    engine::Routine Blink(float seconds, std::function<void()> callback);
    void Show(bool shown);
    engine::RoutineHandle _routine;
};

} // namespace tambrell
