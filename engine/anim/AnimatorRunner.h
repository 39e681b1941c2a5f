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

    /// Animators register themselves when made and leave when they go;
    /// they say when they may have become active or inactive (SetLive).
    void Register(Animator& animator);
    void Unregister(Animator& animator);
    void SetLive(Animator& animator, bool live);
    void Advance();

private:
    /// Most animators sit on pooled or hidden objects: a pass reads the
    /// flag kept here and touches only those that may run. `Live` is true
    /// whenever the animator is active and enabled (and maybe a little
    /// longer); the pass still asks the animator itself.
    struct Entry {
        Animator* Who = nullptr;
        bool Live = false;
    };

    Engine* _engine = nullptr;
    int _hook = 0;
    std::vector<Entry> _animators;
    std::size_t _gaps = 0;
};

} // namespace engine
