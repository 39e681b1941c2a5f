#pragma once
// Runs every tween of one engine, in step 6 of the frame (the late hook),
// after the animators and before the components' late updates, so those see
// this frame's values.
//
// The runner is a component on a "TweenRunner" object in the persistent
// scene, made with the animators' runner (that one first) when either is
// first used; it lives as long as the engine's scenes and takes its tweens
// with it at teardown.

#include "engine/anim/Tween.h"
#include "engine/core/Object.h"

#include <memory>
#include <vector>

namespace engine {

class TweenRunner : public Component {
public:
    /// The runner of `engine`, made on first use.
    static TweenRunner& Of(Engine& engine);

    ~TweenRunner() override;

    /// Takes a configured tween; it joins the pass of this frame when made
    /// before the late step, else the next frame's.
    TweenHandle Add(std::shared_ptr<Tween> tween);

    /// Stops every tween owned by `who` or animating it (an object or one of
    /// its images or labels); with complete, they jump to their ends and run
    /// their callbacks. Returns how many stopped.
    int KillAll(const Lifetime& who, bool complete = false);
    /// Stops every tween of the engine, without callbacks.
    void KillEverything();

    /// Tweens still running (the delayed ones included).
    std::size_t Count() const;

    /// One pass over every tween; the late hook calls it.
    void Advance();

private:
    void Attach(Engine& engine);

    Engine* _engine = nullptr;
    int _hook = 0;
    std::vector<std::shared_ptr<Tween>> _tweens;
    // Tweens made while a pass runs wait here, so the pass never walks a
    // vector that grows under it.
    std::vector<std::shared_ptr<Tween>> _incoming;
    bool _advancing = false;
};

} // namespace engine
