#include "engine/anim/TweenRunner.h"

#include "engine/anim/AnimatorRunner.h"
#include "engine/core/Engine.h"

#include <algorithm>
#include <map>

namespace engine {
namespace {

// Main thread only, like everything that touches scene objects. An entry whose
// engine has gone reads as an empty Ref (its runner went with the scenes), so
// a later engine at the same address gets a fresh runner.
std::map<const Engine*, Ref<TweenRunner>>& Runners() {
    static std::map<const Engine*, Ref<TweenRunner>> runners;
    return runners;
}

} // namespace

TweenRunner& TweenRunner::Of(Engine& engine) {
    auto& slot = Runners()[&engine];
    if (TweenRunner* r = slot.Get()) return *r;
    // The animators' runner comes first and makes this one right after it
    // (see AnimatorRunner::Of); only a tween runner that went on its own is
    // made again below.
    AnimatorRunner::Of(engine);
    if (TweenRunner* r = slot.Get()) return *r;
    auto& object = engine.PersistentScene().CreateObject("TweenRunner");
    auto& runner = object.AddComponent<TweenRunner>();
    // Hooked here, not in OnCreate: inside a scene build OnCreate waits for
    // the build to end, and tweens made meanwhile must still run.
    runner.Attach(engine);
    slot = &runner;
    return runner;
}

void TweenRunner::Attach(Engine& engine) {
    _engine = &engine;
    _hook = engine.AddLateHook([this] { Advance(); });
}

TweenRunner::~TweenRunner() {
    if (_engine && _hook) _engine->RemoveHook(_hook);
    auto& runners = Runners();
    if (auto it = runners.find(_engine); it != runners.end() && (!it->second || it->second.Get() == this))
        runners.erase(it);
}

TweenHandle TweenRunner::Add(std::shared_ptr<Tween> tween) {
    tween->_bornFrame = _engine ? _engine->GetTime().FrameCount() : 0;
    TweenHandle handle{tween};
    (_advancing ? _incoming : _tweens).push_back(std::move(tween));
    return handle;
}

int TweenRunner::KillAll(const Lifetime& who, bool complete) {
    int killed = 0;
    for (auto* list : {&_tweens, &_incoming}) {
        // Completion callbacks may add tweens; walk a copy.
        auto tweens = *list;
        for (auto& t : tweens) {
            if (t->_done || !t->IsOwnedBy(&who)) continue;
            t->Finish(complete);
            ++killed;
        }
    }
    return killed;
}

void TweenRunner::KillEverything() {
    for (auto& t : _tweens) t->_done = true;
    for (auto& t : _incoming) t->_done = true;
}

std::size_t TweenRunner::Count() const {
    auto live = [](auto& list) {
        return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](auto& t) { return !t->_done; }));
    };
    return live(_tweens) + live(_incoming);
}

void TweenRunner::Advance() {
    if (!_engine) return;
    const Time& time = _engine->GetTime();
    std::uint64_t frame = time.FrameCount();
    _advancing = true;
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        // A shared_ptr copy: the callback of this tween may kill every tween.
        std::shared_ptr<Tween> t = _tweens[i];
        if (t->_done) continue;
        // The frame's time passed before a tween made in it existed.
        double dt = t->_bornFrame == frame ? 0.0
                    : t->_clock == Tween::Clock::Real ? time.UnscaledDeltaTime()
                                                      : time.DeltaTime();
        t->Advance(dt);
    }
    _advancing = false;
    std::erase_if(_tweens, [](auto& t) { return t->_done; });
    for (auto& t : _incoming) _tweens.push_back(std::move(t));
    _incoming.clear();
}

} // namespace engine
