#pragma once
// Runs the frame routines of all components: resumes each routine whose wait
// is over, in the pass of the frame that its wait belongs to.

#include "engine/routine/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Component;
struct Time;

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : _time(time) {}
    ~RoutineScheduler();

    /// Takes ownership of the routine and runs it to its first wait.
    std::uint64_t Start(Component& owner, Routine routine);
    void Stop(std::uint64_t id);
    void StopAllOf(Component& owner);

    /// Passes of the frame. Routines that begin waiting during a pass are not
    /// resumed in that same pass.
    void RunFrame();      ///< next frame, game/real time, conditions, finished tasks
    void RunFixedStep();  ///< after each fixed step
    void RunEndOfFrame(); ///< after render

    std::size_t Count() const { return _live; }

    /// The scheduler of the engine running on this thread (routine waits find
    /// it here).
    static RoutineScheduler* Current();
    static void SetCurrent(RoutineScheduler* s);

    const Time& GetTime() const { return _time; }
    std::uint64_t FixedSteps() const { return _fixedSteps; }

private:
    void Resume(RoutineState& st);
    void Finish(RoutineState& st);
    bool Due(const RoutineState& st) const;
    void Compact();

    const Time& _time;
    std::vector<std::unique_ptr<RoutineState>> _routines;
    std::uint64_t _nextId = 1;
    std::uint64_t _fixedSteps = 0;
    std::size_t _live = 0;
    bool _needsCompact = false;
};

} // namespace engine
