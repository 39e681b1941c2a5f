#pragma once
// Async tasks: coroutines that produce a value (or fail) later.
//
//   Task<bool> LoadAsync() {
//       auto table = co_await store.LoadAs<JsonAsset>("StaticStage");
//       co_return table != nullptr;
//   }
//
// A task starts at once and runs until its first wait. Continuations (whoever
// awaits it) run on the main thread: work from other threads completes a task
// through the main-thread queue, never directly. A failure (an exception)
// propagates to whoever awaits the task; a failure nobody ever looks at is
// logged as an error when the last reference to the task goes away.

#include "engine/routine/Routine.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {

void LogUnobservedTaskFailure(const std::exception_ptr& error);
std::string DescribeException(const std::exception_ptr& error);
/// Marks a routine waiting on a task as ready to resume in the next pass.
void WakeRoutine(const std::weak_ptr<bool>& alive, RoutineState* state);
void SuspendRoutineOnTask(Routine::Handle h);

struct TaskStateBase {
    std::exception_ptr Error;
    bool Done = false;
    bool Observed = false;
    std::vector<std::function<void()>> Continuations;

    ~TaskStateBase() {
        if (Error && !Observed) LogUnobservedTaskFailure(Error);
    }
    void Finish() {
        Done = true;
        auto conts = std::move(Continuations);
        Continuations.clear();
        for (auto& c : conts) c();
    }
    void OnDone(std::function<void()> f) {
        if (Done) f();
        else Continuations.push_back(std::move(f));
    }
};

template <class T> struct TaskState : TaskStateBase {
    std::optional<T> Value;
};
template <> struct TaskState<void> : TaskStateBase {};

} // namespace detail

template <class T = void> class Task;

template <class T> class TaskCompletionSource;

template <class T> class Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type;

    Task() = default;
    explicit Task(std::shared_ptr<State> s) : _s(std::move(s)) {}

    bool IsValid() const { return static_cast<bool>(_s); }
    bool IsDone() const { return _s && _s->Done; }
    bool IsFailed() const { return _s && _s->Done && _s->Error; }
    /// The failure's message (empty when the task did not fail); counts as
    /// looking at the failure.
    std::string ErrorMessage() const {
        if (!IsFailed()) return {};
        _s->Observed = true;
        return detail::DescribeException(_s->Error);
    }
    /// Rethrows the failure; only valid once done.
    decltype(auto) Result() const {
        if (!IsDone()) throw std::logic_error("task result read before the task finished");
        _s->Observed = true;
        if (_s->Error) std::rethrow_exception(_s->Error);
        if constexpr (!std::is_void_v<T>) return (*_s->Value);
    }
    /// Runs `f` on completion (at once when already done).
    void OnDone(std::function<void()> f) const { _s->OnDone(std::move(f)); }

    static Task FromError(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->Error = std::move(e);
        s->Done = true;
        return Task(s);
    }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    static Task FromResult(U value) {
        auto s = std::make_shared<State>();
        s->Value = std::move(value);
        s->Done = true;
        return Task(s);
    }

    struct Awaiter {
        std::shared_ptr<State> S;
        bool await_ready() const noexcept { return !S || S->Done; }
        // Awaited from a task (or any coroutine that resumes on the main thread).
        template <class P> void await_suspend(std::coroutine_handle<P> h) {
            if constexpr (std::is_same_v<P, Routine::promise_type>) {
                RoutineState* st = h.promise().State;
                std::weak_ptr<bool> alive = st->Alive;
                detail::SuspendRoutineOnTask(h);
                S->OnDone([alive, st] { detail::WakeRoutine(alive, st); });
            } else {
                S->OnDone([h] { h.resume(); });
            }
        }
        decltype(auto) await_resume() const {
            if (!S) throw std::logic_error("awaited an empty task");
            S->Observed = true;
            if (S->Error) std::rethrow_exception(S->Error);
            if constexpr (!std::is_void_v<T>) return T(*S->Value);
        }
    };
    Awaiter operator co_await() const { return Awaiter{_s}; }

private:
    std::shared_ptr<State> _s;
};

namespace detail {
template <class T> struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> S = std::make_shared<TaskState<T>>();
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        S->Error = std::current_exception();
        S->Finish();
    }
};
} // namespace detail

template <class T> struct Task<T>::promise_type : detail::TaskPromiseBase<T> {
    Task get_return_object() { return Task(this->S); }
    template <class U> void return_value(U&& v) {
        this->S->Value.emplace(std::forward<U>(v));
        this->S->Finish();
    }
};

template <> struct Task<void>::promise_type : detail::TaskPromiseBase<void> {
    Task get_return_object() { return Task(this->S); }
    void return_void() { this->S->Finish(); }
};

/// Completes a task from outside a coroutine (on the main thread).
template <class T> class TaskCompletionSource {
public:
    TaskCompletionSource() : _s(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(_s); }
    bool IsDone() const { return _s->Done; }
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>> void SetResult(U value) {
        if (_s->Done) return;
        _s->Value.emplace(std::move(value));
        _s->Finish();
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>> void SetResult() {
        if (_s->Done) return;
        _s->Finish();
    }
    void SetError(std::exception_ptr e) {
        if (_s->Done) return;
        _s->Error = std::move(e);
        _s->Finish();
    }

private:
    std::shared_ptr<detail::TaskState<T>> _s;
};

} // namespace engine
