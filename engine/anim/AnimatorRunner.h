#pragma once
// Advances every animator of one engine in step 6 of the frame (the late
// hook), before the tweens. Like the tween runner, a component on an object
// of the persistent scene ("AnimatorRunner"); the two are made together, this
// one first, when either is first used.

#include "engine/core/Object.h"

#include <vector>

namespace engine {

class Animator;

class AnimatorRunner : public Component {
public:
    static AnimatorRunner& Of(Engine& engine);
    ~AnimatorRunner() override;

    /// Animators register themselves when made; destroyed ones drop out.
    void Register(Animator& animator);
    void Advance();

private:
    Engine* _engine = nullptr;
    int _hook = 0;
    std::vector<Ref<Animator>> _animators;
};

} // namespace engine
