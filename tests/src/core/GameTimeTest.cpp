// The game clock: anchoring on server time and the elapsed-time measures.

#include "core/GameTime.h"

#include <gtest/gtest.h>

namespace tambrell {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class GameTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameTime::SetProcessClock([this] { return _runSeconds; });
    }
    void TearDown() override { GameTime::SetProcessClock({}); }

    double _runSeconds = 0.0;
};

TEST_F(GameTimeTest, AnchorsOnServerTimeAndFollowsWholeSecondsOfRunTime) {
    const std::int64_t serverMs = 1'710'111'600'250; // 2024-03-10 23:00:00.250 UTC
    const auto server = GameTime::FromMilliseconds(serverMs);

    _runSeconds = 30.7;
    GameTime clock(serverMs);
    EXPECT_EQ(clock.ServerLoginTime(), server - 30s);
    EXPECT_EQ(clock.CurrentTime(), server);

    _runSeconds = 30.7 + 10.2;
    EXPECT_EQ(clock.CurrentTime(), server - 30s + 40s);
    EXPECT_EQ(clock.ServerLoginTime(), server - 30s);
}

TEST_F(GameTimeTest, DefaultProcessClockRunsFromStart) {
    GameTime::SetProcessClock({});
    double first = GameTime::SecondsSinceStart();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 3600.0);
    EXPECT_GE(GameTime::SecondsSinceStart(), first);
}

TEST(GameTimeDaysTest, WholeDaysAndCalendarDays) {
    const auto lateEvening = sys_days{2024y / March / 10} + 23h;  // 23:00 UTC
    const auto earlyMorning = sys_days{2024y / March / 10} + 30min; // 00:30 UTC
    struct Case {
        const char* what;
        GameTime::TimePoint current, past;
        int days, calendarDays;
    };
    const Case cases[] = {
        {"23:00 to 01:00 next day", lateEvening + 2h, lateEvening, 0, 1},
        {"23 h within one day", earlyMorning + 23h, earlyMorning, 0, 0},
        {"23 h across midnight", lateEvening + 23h, lateEvening, 0, 1},
        {"47 h", earlyMorning + 47h, earlyMorning, 1, 1},
        {"47 h across two midnights", lateEvening + 47h, lateEvening, 1, 2},
        {"backwards 47 h", lateEvening, lateEvening + 47h, -1, -2},
        {"one millisecond before 1970", GameTime::FromMilliseconds(0), GameTime::FromMilliseconds(-1), 0, 1},
        {"same instant", lateEvening, lateEvening, 0, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(GameTime::DayElapse(c.current, c.past), c.days) << c.what;
        EXPECT_EQ(GameTime::DayElapseWithoutDate(c.current, c.past), c.calendarDays) << c.what;
        auto currentMs = c.current.time_since_epoch().count();
        auto pastMs = c.past.time_since_epoch().count();
        EXPECT_EQ(GameTime::DayElapse(currentMs, pastMs), c.days) << c.what;
        EXPECT_EQ(GameTime::DayElapseWithoutDate(currentMs, pastMs), c.calendarDays) << c.what;
    }
}

TEST(GameTimeDaysTest, SecondsAndMinutesTruncateTowardZero) {
    const auto t = sys_days{2024y / March / 10} + 12h;
    struct Case { milliseconds difference; int seconds, minutes; };
    for (auto c : {Case{59'900ms, 59, 0}, Case{61'000ms, 61, 1}, Case{-90'500ms, -90, -1},
                   Case{3'600'000ms * 30, 108'000, 1'800}}) {
        EXPECT_EQ(GameTime::SecondElapse(t + c.difference, t), c.seconds) << c.difference.count();
        EXPECT_EQ(GameTime::MinuteElapse(t + c.difference, t), c.minutes) << c.difference.count();
    }
}

} // namespace
} // namespace tambrell
