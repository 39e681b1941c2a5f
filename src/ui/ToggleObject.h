#pragma once
// An on/off indicator made of two objects: one shown while on, the other
// while off.

#include "engine/core/Object.h"

namespace tambrell {

class ToggleObject : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ActiveObject;
    engine::Ref<engine::SceneObject> DisabledObject;

    void SetActive(bool isActive) {
        if (auto* on = ActiveObject.Get()) on->SetActive(isActive);
        if (auto* off = DisabledObject.Get()) off->SetActive(!isActive);
    }
};

} // namespace tambrell
