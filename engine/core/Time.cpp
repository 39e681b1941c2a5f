#include "engine/core/Time.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Time::SetTimeScale(double scale) {
    if (!std::isfinite(scale) || scale < 0) {
        Log::Warning("time scale {} refused; keeping {}", scale, _timeScale);
        return;
    }
    _timeScale = scale;
}

void Time::SetFixedDeltaTime(double step) {
    if (!std::isfinite(step) || step <= 0) {
        _fixedDelta = 0;
        return;
    }
    _fixedDelta = step;
    _lastPositiveFixed = step;
}

void Time::BeginFrame(double unscaledDelta) {
    unscaledDelta = std::clamp(std::isfinite(unscaledDelta) ? unscaledDelta : 0.0, 0.0, MAX_FRAME);
    ++_frame;
    _unscaledDelta = unscaledDelta;
    _unscaledTime += unscaledDelta;
    _delta = _paused ? 0.0 : unscaledDelta * _timeScale;
    _gameTime += _delta;
}

int Time::FixedStepsDue() {
    // No steps while paused or while the game asks for none; nothing divides
    // by a zero step, and the backlog does not grow meanwhile.
    if (_fixedDelta <= 0 || _timeScale <= 0 || _paused) return 0;
    _accumulator += _delta;
    // Tolerance so that 0.1 accumulated from five 0.02 s frames still counts
    // as five steps despite rounding.
    const double eps = _fixedDelta * 1e-6;
    int steps = static_cast<int>(std::floor((_accumulator + eps) / _fixedDelta));
    if (steps > MAX_FIXED_STEPS_PER_FRAME) {
        _accumulator = 0;
        return MAX_FIXED_STEPS_PER_FRAME;
    }
    _accumulator = std::max(0.0, _accumulator - steps * _fixedDelta);
    return steps;
}

void Time::BeginFixedStep() {
    _inFixedStep = true;
    _fixedTime += _fixedDelta;
}

void Time::EndFixedStep() { _inFixedStep = false; }

} // namespace engine
