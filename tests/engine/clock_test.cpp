/*
 * Checks the tick clock, stopwatch and frame timer against a millisecond counter that the tests
 * move by hand, so the expected microseconds are exact. FakeClock installs the counter as the time
 * source and removes it when the test's scope ends. It does not rewind fake_ms, so a test sets its
 * own start value.
 */
#include "engine/tick/clock.h"

#include <gtest/gtest.h>

namespace {

uint32_t fake_ms = 0;
uint32_t fake_source() { return fake_ms; }

struct FakeClock {
    FakeClock() { clock_set_source(fake_source); }
    ~FakeClock() { clock_set_source(nullptr); }
};

TEST(Clock, DifferenceCountsWholeSecondsOnlyWhenPositive) {
    struct Case {
        ClockStamp a, b;
        int us;
    };
    const Case cases[] = {
        {{1, 900000}, {2, 100000}, 200000}, {{5, 0}, {5, 250000}, 250000},
        {{5, 250000}, {5, 0}, -250000},     {{6, 0}, {5, 999000}, 999000},  // a negative second difference counts as 0
        {{0, 0}, {3, 1000}, 3001000},
    };
    for (const Case& c : cases) EXPECT_EQ(clock_difference_us(c.a, c.b), c.us);
}

TEST(Clock, ResetGivesTheMicrosecondPartAndStopwatchMeasures) {
    FakeClock fc;
    fake_ms = 12345;
    EXPECT_EQ(clock_reset(), 345000);
    stopwatch_start();
    fake_ms += 2;
    EXPECT_EQ(stopwatch_elapsed_us(), 2000);
}

TEST(Clock, FrameTimerIsCappedAndReturnsThePreviousFrame) {
    FakeClock fc;
    fake_ms = 1000;
    frame_timer_start();
    fake_ms += 40;
    EXPECT_EQ(frame_timer_stop(), 40000);
    // Starting the next frame hands back the length stored by the last stop.
    EXPECT_EQ(frame_timer_start(), 40000);
    fake_ms += 5000;
    EXPECT_EQ(frame_timer_stop(), FRAME_TIME_CAP_US);
    EXPECT_EQ(last_frame_us, FRAME_TIME_CAP_US);
}

}  // namespace
