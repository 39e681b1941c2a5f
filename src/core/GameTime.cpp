#include "core/GameTime.h"

namespace tambrell {

namespace {

using namespace std::chrono;

// Read during static initialisation, which is as close to the process start as
// the game can observe without the engine's help.
const steady_clock::time_point PROCESS_START = steady_clock::now();

GameTime::ProcessClock& Clock() {
    static GameTime::ProcessClock clock;
    return clock;
}

seconds WholeSecondsSinceStart() {
    return seconds(static_cast<std::int64_t>(GameTime::SecondsSinceStart()));
}

} // namespace

double GameTime::SecondsSinceStart() {
    if (auto& clock = Clock()) return clock();
    return duration<double>(steady_clock::now() - PROCESS_START).count();
}

void GameTime::SetProcessClock(ProcessClock clock) { Clock() = std::move(clock); }

GameTime::GameTime(std::int64_t serverTimeMs)
    : _serverLoginTime(FromMilliseconds(serverTimeMs) - WholeSecondsSinceStart()) {}

GameTime::TimePoint GameTime::CurrentTime() const { return _serverLoginTime + WholeSecondsSinceStart(); }

int GameTime::DayElapse(TimePoint current, TimePoint past) {
    return static_cast<int>(duration_cast<days>(current - past).count());
}

int GameTime::DayElapse(std::int64_t currentMs, std::int64_t pastMs) {
    return DayElapse(FromMilliseconds(currentMs), FromMilliseconds(pastMs));
}

int GameTime::DayElapseWithoutDate(TimePoint current, TimePoint past) {
    return static_cast<int>((floor<days>(current) - floor<days>(past)).count());
}

int GameTime::DayElapseWithoutDate(std::int64_t currentMs, std::int64_t pastMs) {
    return DayElapseWithoutDate(FromMilliseconds(currentMs), FromMilliseconds(pastMs));
}

int GameTime::SecondElapse(TimePoint current, TimePoint past) {
    return static_cast<int>(duration_cast<seconds>(current - past).count());
}

int GameTime::MinuteElapse(TimePoint current, TimePoint past) {
    return static_cast<int>(duration_cast<minutes>(current - past).count());
}

} // namespace tambrell
