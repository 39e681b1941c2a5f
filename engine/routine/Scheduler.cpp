#include "engine/routine/Scheduler.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {
namespace {
thread_local RoutineScheduler* g_current = nullptr;
// Waits compare clocks with a small tolerance: 90 frames of 1/60 s must count
// as 1.5 s even though the sum rounds to a hair below it.
constexpr double TIME_EPSILON = 1e-7;
} // namespace

RoutineScheduler* RoutineScheduler::Current() { return g_current; }
void RoutineScheduler::SetCurrent(RoutineScheduler* s) { g_current = s; }

RoutineScheduler::~RoutineScheduler() {
    for (auto& st : _routines) {
        if (st->Wait == RoutineWait::Done) continue;
        *st->Alive = false;
        if (st->Top) st->Top.destroy();
    }
}

std::uint64_t RoutineScheduler::Start(Component& owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return 0;
    auto st = std::make_unique<RoutineState>();
    st->Id = _nextId++;
    st->Owner = &owner;
    st->Top = h;
    st->Leaf = h;
    h.promise().State = st.get();
    RoutineState& ref = *st;
    _routines.push_back(std::move(st));
    owner._routines.push_back(&ref);
    ++_live;
    auto* previous = g_current;
    g_current = this;
    Resume(ref);
    g_current = previous;
    return ref.Id;
}

void RoutineScheduler::Resume(RoutineState& st) {
    st.Wait = RoutineWait::None;
    st.Condition = nullptr;
    st.Running = true;
    st.Leaf.resume();
    st.Running = false;
    if (st.Wait == RoutineWait::Done || st.StopRequested) {
        if (st.Wait == RoutineWait::Done) {
            auto top = Routine::Handle::from_address(st.Top.address());
            if (top.promise().Error) {
                Log::Error("routine of '{}' failed: {}", st.Owner ? st.Owner->Owner().Path() : std::string("?"),
                           [&] {
                               try {
                                   std::rethrow_exception(top.promise().Error);
                               } catch (const std::exception& e) {
                                   return std::string(e.what());
                               } catch (...) {
                                   return std::string("unknown failure");
                               }
                           }());
            }
        }
        Finish(st);
    }
}

void RoutineScheduler::Finish(RoutineState& st) {
    if (!st.Top) return;
    *st.Alive = false;
    auto top = st.Top;
    st.Top = {};
    st.Leaf = {};
    st.Wait = RoutineWait::Done;
    if (st.Owner) {
        auto& list = st.Owner->_routines;
        list.erase(std::remove(list.begin(), list.end(), &st), list.end());
        st.Owner = nullptr;
    }
    --_live;
    _needsCompact = true;
    // Destroying the frame runs the destructors of its locals (and of any
    // sub-routine it was awaiting); they may stop other routines.
    top.destroy();
}

void RoutineScheduler::Stop(std::uint64_t id) {
    for (auto& st : _routines) {
        if (st->Id != id || !st->Top) continue;
        if (st->Running) st->StopRequested = true; // stops itself: finish once it suspends
        else Finish(*st);
        return;
    }
}

void RoutineScheduler::StopAllOf(Component& owner) {
    auto list = owner._routines; // Finish edits the owner's list
    for (auto* st : list) {
        if (st->Running) st->StopRequested = true;
        else Finish(*st);
    }
}

bool RoutineScheduler::Due(const RoutineState& st) const {
    switch (st.Wait) {
    case RoutineWait::NextFrame: return _time.FrameCount() > st.Frame;
    case RoutineWait::GameSeconds: return _time.FrameCount() > st.Frame && _time.GameTime() + TIME_EPSILON >= st.Until;
    case RoutineWait::RealSeconds:
        return _time.FrameCount() > st.Frame && _time.UnscaledTime() + TIME_EPSILON >= st.Until;
    case RoutineWait::Until: return st.Condition && st.Condition();
    case RoutineWait::Task: return st.TaskReady;
    default: return false;
    }
}

void RoutineScheduler::RunFrame() {
    auto* previous = g_current;
    g_current = this;
    // Index loop over the size at the start: routines started during the pass
    // have run to their first wait already and wait for the next pass.
    std::size_t n = _routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& st = *_routines[i];
        if (!st.Top || st.Running) continue;
        bool due = false;
        try {
            due = Due(st);
        } catch (const std::exception& e) {
            Log::Error("routine condition of '{}' failed: {}", st.Owner->Owner().Path(), e.what());
            Finish(st);
            continue;
        }
        if (due) Resume(st);
    }
    g_current = previous;
    Compact();
}

void RoutineScheduler::RunFixedStep() {
    auto* previous = g_current;
    g_current = this;
    ++_fixedSteps;
    std::size_t n = _routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& st = *_routines[i];
        if (st.Top && !st.Running && st.Wait == RoutineWait::FixedStep && _fixedSteps > st.FixedStepCount) Resume(st);
    }
    g_current = previous;
}

void RoutineScheduler::RunEndOfFrame() {
    auto* previous = g_current;
    g_current = this;
    std::size_t n = _routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& st = *_routines[i];
        // One visit per routine: a routine that waits for the end of frame again
        // from inside this pass is behind the loop index and waits for the next.
        if (st.Top && !st.Running && st.Wait == RoutineWait::EndOfFrame) Resume(st);
    }
    g_current = previous;
    Compact();
}

void RoutineScheduler::Compact() {
    if (!_needsCompact) return;
    _needsCompact = false;
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](auto& st) { return !st->Top; }),
                    _routines.end());
}

} // namespace engine
