#pragma once
// Bridges between animation controllers and the code around them: named
// triggers for a rolling panel, and an event raised from a clip's end.

#include "engine/anim/Animator.h"
#include "engine/core/Object.h"

#include <functional>
#include <string>

namespace tambrell {

class RectRollPlayer : public engine::Component {
public:
    engine::Ref<engine::Animator> Animator;

    void SetActive(bool isActive) { Trigger(isActive ? "SetActive" : "SetDeactive"); }
    void PlayEnter(bool fromLeft) { Trigger(fromLeft ? "EnterFromLeft" : "EnterFromRight"); }
    void PlayExit(bool toLeft) { Trigger(toLeft ? "ExitToLeft" : "ExitToRight"); }

private:
    void Trigger(const char* name) {
        if (auto* a = Animator.Get()) a->SetTrigger(name);
    }
};

class OnFinishAnimation : public engine::Component {
public:
    std::function<void(const std::string&)> Events;
    /// Called from an animation's end.
    void OnFinish(const std::string& str) {
        if (Events) Events(str);
    }
};

} // namespace tambrell
