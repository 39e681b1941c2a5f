#pragma once
// Frame time. Game time is scaled by TimeScale (1 normal, 6 fast-forward,
// 0 paused); unscaled time follows the wall clock (windowed) or a fixed --dt
// (headless). Inside a fixed step, DeltaTime() is the fixed step.

#include <cstdint>

namespace engine {

struct Time {
    /// Longest frame the game sees; a stall (a breakpoint, a slow disk) does not
    /// turn into one huge step.
    static constexpr double MAX_FRAME = 0.1;
    /// Fixed steps taken in one frame at most; the rest of the backlog is dropped.
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 8;

    double TimeScale() const { return _timeScale; }
    /// Negative or non-finite scales are refused (kept as they were).
    void SetTimeScale(double scale);

    /// Seconds of the current frame in game time (the fixed step inside one).
    double DeltaTime() const { return _inFixedStep ? _fixedDelta : _delta; }
    double UnscaledDeltaTime() const { return _unscaledDelta; }
    /// Game seconds since start (the fixed-step clock inside a fixed step).
    double GameTime() const { return _inFixedStep ? _fixedTime : _gameTime; }
    double UnscaledTime() const { return _unscaledTime; }
    std::uint64_t FrameCount() const { return _frame; }

    /// The fixed step in game seconds. Zero (or less) means: take no fixed
    /// steps until a positive step is set again; the last positive one is
    /// remembered.
    double FixedDeltaTime() const { return _fixedDelta; }
    double LastPositiveFixedDeltaTime() const { return _lastPositiveFixed; }
    void SetFixedDeltaTime(double step);
    bool InFixedStep() const { return _inFixedStep; }

    /// Game time is frozen while the window has no focus.
    void SetPaused(bool paused) { _paused = paused; }
    bool Paused() const { return _paused; }

    // --- driven by the main loop ---
    void BeginFrame(double unscaledDelta);
    /// Number of fixed steps due this frame (already clamped).
    int FixedStepsDue();
    void BeginFixedStep();
    void EndFixedStep();

private:
    double _timeScale = 1;
    double _delta = 0;
    double _unscaledDelta = 0;
    double _gameTime = 0;
    double _unscaledTime = 0;
    double _fixedDelta = 0.02;
    double _lastPositiveFixed = 0.02;
    double _fixedTime = 0;
    double _accumulator = 0;
    std::uint64_t _frame = 0;
    bool _inFixedStep = false;
    bool _paused = false;
};

} // namespace engine
