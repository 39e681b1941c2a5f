#pragma once
// Frame routines: coroutines owned by a component that wait between steps.
//
//   Routine Blink(Image& img) {
//       while (true) {
//           img.color.a = 1 - img.color.a;
//           co_await WaitSeconds{0.5};      // game time: stands still at time scale 0
//       }
//   }
//   handle = StartRoutine(Blink(img));
//
// Waits: NextFrame, WaitSeconds (game time), WaitRealSeconds (unscaled),
// WaitUntil (a condition checked once per frame), EndOfFrame (after render),
// WaitFixedStep (after the next fixed step), another Routine (runs it as a
// sub-routine) and a Task (resumes in the routine pass after it completes).
// A routine stops when stopped by handle, when it returns, or when its
// component's object is deactivated or destroyed; stopping destroys its frame,
// so locals are destroyed and nothing after the wait runs.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

class Component;

struct RoutineState;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineState* State = nullptr;
        std::coroutine_handle<> Continuation;
        std::exception_ptr Error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }
    };

    /// Awaiting a routine inside a routine runs it to its end as part of the
    /// caller (same owner, same stop).
    struct SubAwaiter {
        Handle Child;
        bool await_ready() const noexcept { return !Child || Child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume();
    };

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); _h = std::exchange(o._h, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    SubAwaiter operator co_await() && noexcept { return SubAwaiter{_h}; }

    /// Gives up ownership of the frame (the scheduler takes it).
    Handle Release() { return std::exchange(_h, {}); }
    explicit operator bool() const { return static_cast<bool>(_h); }

private:
    void Reset() {
        if (_h) _h.destroy();
        _h = {};
    }
    Handle _h;
};

/// What a suspended routine waits for.
enum class RoutineWait { None, NextFrame, GameSeconds, RealSeconds, Until, EndOfFrame, FixedStep, Task, Done };

/// The scheduler's record of one started routine.
struct RoutineState {
    std::uint64_t Id = 0;
    Component* Owner = nullptr;
    std::coroutine_handle<> Top;
    std::coroutine_handle<> Leaf;
    RoutineWait Wait = RoutineWait::None;
    double Until = 0;          ///< for the timed waits, in that wait's clock
    std::uint64_t Frame = 0;   ///< frame in which the wait began
    std::uint64_t FixedStepCount = 0;
    std::function<bool()> Condition;
    bool TaskReady = false;
    bool Running = false;
    bool StopRequested = false;
    /// Cleared when the record goes away, so a task completing late finds it gone.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// --- waits --------------------------------------------------------------------

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double Seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    double Seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// g++ 12 can destroy a temporary written inside a co_await expression twice
/// when it has a destructor that does something (a std::function owning a
/// capture, a lambda capturing a vector or a shared pointer by value). This
/// awaiter is trivially destructible itself (it points at the condition,
/// which the routine's state takes over when it suspends), and it refuses a
/// temporary condition that is not, so the failing form does not compile:
///
///   co_await WaitUntil{[&] { return done; }};        // fine: captures by reference
///   auto ready = [big, held] { return check(big); };
///   co_await WaitUntil{ready};                       // fine: named first
///   co_await WaitUntil{[big] { return check(big); }}; // refused at compile time
class WaitUntil {
public:
    template <class F>
        requires std::is_invocable_r_v<bool, F&> &&
                 (std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>)
    WaitUntil(F&& condition) : _condition(new std::function<bool()>(condition)) {}

    bool await_ready();
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}

private:
    std::function<bool()>* _condition;
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

} // namespace engine
