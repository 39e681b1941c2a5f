#pragma once
// The game clock: the server's time, anchored once at sign-in and carried
// forward by the time this process has been running, so the game never has to
// ask the server again. Whole seconds only, as the server counts.

#include <chrono>
#include <cstdint>
#include <functional>

namespace tambrell {

class GameTime {
public:
    /// A UTC point in time, to the millisecond.
    using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;
    /// Seconds since the process started.
    using ProcessClock = std::function<double()>;

    /// `serverTimeMs`: the server's time now, in milliseconds since 1970-01-01 UTC.
    explicit GameTime(std::int64_t serverTimeMs);

    /// The server's time when this process started (to the whole second of run time).
    TimePoint ServerLoginTime() const { return _serverLoginTime; }
    /// The server's time now.
    TimePoint CurrentTime() const;

    /// Whole days of current - past, truncated toward zero (47 h is 1).
    static int DayElapse(TimePoint current, TimePoint past);
    static int DayElapse(std::int64_t currentMs, std::int64_t pastMs);
    /// Days between the UTC calendar dates, ignoring the time of day
    /// (23:00 to 01:00 of the next day is 1).
    static int DayElapseWithoutDate(TimePoint current, TimePoint past);
    static int DayElapseWithoutDate(std::int64_t currentMs, std::int64_t pastMs);
    /// Total seconds / minutes of current - past, truncated toward zero.
    static int SecondElapse(TimePoint current, TimePoint past);
    static int MinuteElapse(TimePoint current, TimePoint past);

    static TimePoint FromMilliseconds(std::int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }

    /// Seconds since the process started, from the process clock.
    static double SecondsSinceStart();
    /// Replaces the process clock (tests, or the engine's own start time);
    /// an empty function restores the default, a steady clock read at start-up.
    static void SetProcessClock(ProcessClock clock);

private:
    TimePoint _serverLoginTime;
};

} // namespace tambrell
