#include "engine/routine/Routine.h"

#include "engine/core/Time.h"
#include "engine/routine/Scheduler.h"
#include "engine/routine/Task.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

RoutineState& StateOf(Routine::Handle h) { return *h.promise().State; }

RoutineScheduler& Sched() {
    auto* s = RoutineScheduler::Current();
    if (!s) throw std::logic_error("a routine waited outside a running engine");
    return *s;
}

void Suspend(Routine::Handle h, RoutineWait wait) {
    auto& st = StateOf(h);
    auto& sched = Sched();
    st.Leaf = h;
    st.Wait = wait;
    st.Frame = sched.GetTime().FrameCount();
    st.FixedStepCount = sched.FixedSteps();
}

} // namespace

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.Continuation) {
        p.State->Leaf = p.Continuation;
        return p.Continuation;
    }
    if (p.State) p.State->Wait = RoutineWait::Done;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::SubAwaiter::await_suspend(Handle parent) noexcept {
    Child.promise().State = parent.promise().State;
    Child.promise().Continuation = parent;
    parent.promise().State->Leaf = Child;
    return Child;
}

void Routine::SubAwaiter::await_resume() {
    if (Child && Child.promise().Error) std::rethrow_exception(Child.promise().Error);
}

void NextFrame::await_suspend(Routine::Handle h) const { Suspend(h, RoutineWait::NextFrame); }

void WaitSeconds::await_suspend(Routine::Handle h) const {
    Suspend(h, RoutineWait::GameSeconds);
    StateOf(h).Until = Sched().GetTime().GameTime() + Seconds;
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    Suspend(h, RoutineWait::RealSeconds);
    StateOf(h).Until = Sched().GetTime().UnscaledTime() + Seconds;
}

bool WaitUntil::await_ready() {
    if (!*_condition || !(*_condition)()) return false;
    delete _condition;
    _condition = nullptr;
    return true;
}

void WaitUntil::await_suspend(Routine::Handle h) {
    Suspend(h, RoutineWait::Until);
    StateOf(h).Condition = std::move(*_condition);
    delete _condition;
    _condition = nullptr;
}

void EndOfFrame::await_suspend(Routine::Handle h) const { Suspend(h, RoutineWait::EndOfFrame); }

void WaitFixedStep::await_suspend(Routine::Handle h) const { Suspend(h, RoutineWait::FixedStep); }

namespace detail {

void SuspendRoutineOnTask(Routine::Handle h) {
    Suspend(h, RoutineWait::Task);
    StateOf(h).TaskReady = false;
}

void WakeRoutine(const std::weak_ptr<bool>& alive, RoutineState* state) {
    auto a = alive.lock();
    if (!a || !*a) return;
    state->TaskReady = true;
}

std::string DescribeException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

void LogUnobservedTaskFailure(const std::exception_ptr& error) {
    Log::Error("a task failed and nobody awaited it: {}", DescribeException(error));
}

} // namespace detail
} // namespace engine
