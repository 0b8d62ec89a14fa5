// The sound clock: the looping cursor's laps (also across readings laps
// apart), the steady clock a stalled device falls back to and the cursor
// it follows again once the device plays on, no device at all, and
// pausing.
#include "movieplayer/movie_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t RING = 88200;  // one second a lap
constexpr uint32_t RATE = 88200;  // 88.2 bytes a millisecond
constexpr uint32_t FRAME = 4;

uint64_t ms_bytes(uint64_t ms) { return ms * RATE / 1000; }

class Clock : public ::testing::Test {
protected:
    void SetUp() override { movie_clock_init(&c_, RING, RATE, FRAME); }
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
    EXPECT_FALSE(movie_clock_take_seek(&c_, nullptr));
    // 250 ms without a move: the clock goes on at the sound's rate from the
    // last move, and the standing cursor is to be put where the clock is
    // (a whole frame up) and kept there.
    EXPECT_EQ(read(8820, 1350), 8820u + ms_bytes(250));
    EXPECT_TRUE(c_.steady);
    uint32_t offset = 0;
    ASSERT_TRUE(movie_clock_take_seek(&c_, &offset));
    EXPECT_EQ(offset, 30872u);
    EXPECT_EQ(read(offset, 1400), 8820u + ms_bytes(300));
    ASSERT_TRUE(movie_clock_take_seek(&c_, &offset));
    EXPECT_EQ(offset, 35280u);
    EXPECT_FALSE(movie_clock_take_seek(&c_, &offset));
    EXPECT_TRUE(c_.steady);
}

// The device plays again after the stall, from where it was put: the clock
// keeps its time, the cursor is to be moved up to it (a whole sample frame
// on, within the ring), and from there the clock counts the cursor's moves.
TEST_F(Clock, ACursorThatMovesAgainIsMovedUpToTheClockAndFollowed) {
    const struct Case {
        uint32_t resume_ms;  // the first reading that sees the cursor move
        uint64_t clock;      // the steady reading then, up to a whole frame
        uint32_t offset;     // where the cursor is to go
    } cases[] = {
        {1400, 8820 + 26460, 35280},                      // 300 ms on from the last move
        {1405, 8820 + 26904, 35724},                      // 26901 bytes, up to a frame
        {3100, 8820 + 176400, 8820 + 176400 - 2 * RING},  // laps of the ring on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resume_ms);
        movie_clock_init(&c_, RING, RATE, FRAME);
        movie_clock_run(&c_, 1000);
        EXPECT_EQ(read(8820, 1100), 8820u);
        EXPECT_EQ(read(8820, 1350), 8820u + ms_bytes(250));
        ASSERT_TRUE(c_.steady);
        uint32_t offset = 0;
        ASSERT_TRUE(movie_clock_take_seek(&c_, &offset));
        EXPECT_EQ(read(offset + 882, c.resume_ms), c.clock);
        ASSERT_TRUE(movie_clock_take_seek(&c_, &offset));
        EXPECT_EQ(offset, c.offset);
        EXPECT_FALSE(c_.steady);
        // The cursor was moved: its moves count from there, laps included.
        EXPECT_EQ(read(c.offset, c.resume_ms + 5), c.clock);
        EXPECT_EQ(read((c.offset + 882) % RING, c.resume_ms + 15), c.clock + 882);
        EXPECT_EQ(read((c.offset + 882 + 60000) % RING, c.resume_ms + 700), c.clock + 60882);
        EXPECT_EQ(read((c.offset + 882 + 120000) % RING, c.resume_ms + 1380), c.clock + 120882);
        EXPECT_FALSE(movie_clock_take_seek(&c_, &offset));
    }
}

TEST_F(Clock, ACursorThatCouldNotBeMovedIsFollowedFromWhereItIs) {
    movie_clock_run(&c_, 1000);
    EXPECT_EQ(read(8820, 1100), 8820u);
    EXPECT_EQ(read(8820, 1350), 8820u + ms_bytes(250));
    ASSERT_TRUE(movie_clock_take_seek(&c_, nullptr));
    movie_clock_seek_failed(&c_, 8820);  // it stays where it stood
    EXPECT_EQ(read(8820, 1390), 8820u + ms_bytes(290));
    EXPECT_EQ(read(9702, 1400), 8820u + ms_bytes(300));
    ASSERT_TRUE(movie_clock_take_seek(&c_, nullptr));
    movie_clock_seek_failed(&c_, 9702);
    EXPECT_EQ(read(9702 + 882, 1410), 8820u + ms_bytes(300) + 882);
}

TEST_F(Clock, WithoutADeviceTheSteadyClockRunsFromTheStart) {
    movie_clock_without_device(&c_);
    EXPECT_EQ(read(0, 100, false), 0u);
    movie_clock_run(&c_, 200);
    EXPECT_EQ(read(0, 300, false), ms_bytes(100));
    EXPECT_EQ(read(4, 1200, true), 88200u);  // a cursor, had there been one, would not count
    EXPECT_FALSE(movie_clock_take_seek(&c_, nullptr));
    movie_clock_pause(&c_, 1300);
    EXPECT_EQ(read(0, 5000, false), ms_bytes(1100));
    movie_clock_run(&c_, 5000);
    EXPECT_EQ(read(0, 5100, false), ms_bytes(1200));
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
    uint32_t held = 0;  // where the standing cursor was put
    ASSERT_TRUE(movie_clock_take_seek(&c_, &held));
    movie_clock_pause(&c_, 5560);
    const uint64_t at_pause = 1764u + ms_bytes(350);
    EXPECT_EQ(read(held, 9000), at_pause);
    movie_clock_run(&c_, 9000);
    EXPECT_EQ(read(held, 9100), at_pause + ms_bytes(100));
}

}  // namespace
