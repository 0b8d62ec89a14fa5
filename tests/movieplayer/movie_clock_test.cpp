// The sound clock: the looping cursor's laps (also across readings laps
// apart), the steady clock a stalled device falls back to, and pausing.
#include "movieplayer/movie_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t RING = 88200;  // one second a lap
constexpr uint32_t RATE = 88200;  // 88.2 bytes a millisecond

uint64_t ms_bytes(uint64_t ms) { return ms * RATE / 1000; }

class Clock : public ::testing::Test {
protected:
    void SetUp() override { movie_clock_init(&c_, RING, RATE); }
    uint64_t read(uint32_t cursor, uint32_t ms, bool have = true) { return movie_clock_read(&c_, have, cursor, ms); }
    MovieClock c_;
};

TEST_F(Clock, StandsAtZeroUntilStartedThenCountsLaps) {
    EXPECT_EQ(read(500, 100), 0u);
    movie_clock_run(&c_, 0);
    EXPECT_EQ(read(0, 0), 0u);
    EXPECT_EQ(read(8820, 100), 8820u);
    EXPECT_EQ(read(80000, 907), 80000u);
    EXPECT_EQ(read(8820, 1100), RING + 8820u);  // wrapped once
    EXPECT_EQ(read(4410, 2050), 2 * RING + 4410u);
    EXPECT_FALSE(c_.steady);
}

TEST_F(Clock, ReadingsLapsApartCountTheWholeLapsByTheTimeBetween) {
    movie_clock_run(&c_, 0);
    EXPECT_EQ(read(8820, 100), 8820u);
    // 5.05 s later the cursor is 4410 bytes on in its lap: five laps more.
    EXPECT_EQ(read(13230, 5150), 8820u + 5 * RING + 4410);
    // Time a little off what the cursor says still gives whole laps.
    EXPECT_EQ(read(17640, 5240), 8820u + 5 * RING + 8820);
    EXPECT_FALSE(c_.steady);
}

TEST_F(Clock, AStalledCursorGivesWayToTheSteadyClockFromItsLastMove) {
    movie_clock_run(&c_, 1000);
    EXPECT_EQ(read(8820, 1100), 8820u);
    EXPECT_EQ(read(8820, 1349), 8820u);
    EXPECT_FALSE(c_.steady);
    // 250 ms without a move: the clock goes on at the sound's rate from the
    // last move.
    EXPECT_EQ(read(8820, 1350), 8820u + ms_bytes(250));
    EXPECT_TRUE(c_.steady);
    EXPECT_EQ(read(999, 2100), 8820u + ms_bytes(1000));  // the cursor no longer counts
}

TEST_F(Clock, ADeviceThatNeverPlaysStillKeepsTime) {
    movie_clock_run(&c_, 0);
    EXPECT_EQ(read(0, 200, false), 0u);
    EXPECT_EQ(read(0, 250, false), ms_bytes(250));
    EXPECT_EQ(read(0, 1000, false), 88200u);
}

TEST_F(Clock, PausedTimeDoesNotCountInEitherClock) {
    movie_clock_run(&c_, 0);
    EXPECT_EQ(read(882, 10), 882u);
    movie_clock_pause(&c_, 20);
    EXPECT_EQ(read(882, 5000), 882u);
    movie_clock_run(&c_, 5000);
    EXPECT_EQ(read(882, 5200), 882u);  // not stalled: 200 ms since the resume
    EXPECT_FALSE(c_.steady);
    EXPECT_EQ(read(1764, 5210), 1764u);
    // Steady, then paused and resumed: it goes on from where it stood.
    EXPECT_EQ(read(1764, 5460), 1764u + ms_bytes(250));
    ASSERT_TRUE(c_.steady);
    movie_clock_pause(&c_, 5560);
    const uint64_t at_pause = 1764u + ms_bytes(350);
    EXPECT_EQ(read(0, 9000), at_pause);
    movie_clock_run(&c_, 9000);
    EXPECT_EQ(read(0, 9100), at_pause + ms_bytes(100));
}

}  // namespace
