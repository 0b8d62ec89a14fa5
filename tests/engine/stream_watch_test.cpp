// The rule that gives up a stream whose play cursor stands: readings at
// game clock ticks, with the cursor moving or standing and a clip waiting
// or not.
#include "engine/sound/stream_watch.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/sound.h"

namespace {

struct Reading {
    int32_t clock;
    bool have_cursor;
    uint32_t cursor;
    bool clip_waiting;
    int blocks;  // what the reading returns
    bool given_up;
};

constexpr int32_t BOUND = STREAM_STALL_TICKS;
constexpr uint32_t BLOCK = STREAM_BLOCK_BYTES;

void expect_readings(const std::vector<Reading>& readings) {
    StreamWatch w;
    stream_watch_reset(&w, 0);
    for (size_t i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(stream_watch_read(&w, r.have_cursor, r.cursor, r.clock, r.clip_waiting), r.blocks);
        EXPECT_EQ(w.given_up, r.given_up);
    }
}

TEST(StreamWatch, ACursorThatMovesIsNeverGivenUp) {
    // Moves of any size, also after a long time between readings.
    expect_readings({{10, true, 5, true, 0, false},
                     {BOUND + 200, true, 6, true, 0, false},
                     {2 * BOUND + 300, true, 23519, true, 0, false},
                     {2 * BOUND + 301, true, 0, true, 0, false}});
}

TEST(StreamWatch, ACursorStandingForTheBoundWhileAClipWaitsIsGivenUp) {
    expect_readings({{1, true, 700, true, 0, false},
                     {1 + BOUND - 1, true, 700, true, 0, false},
                     {1 + BOUND, true, 700, true, 0, true}});
}

TEST(StreamWatch, WithoutAClipTheStandingCursorIsGivenUpOnlyWhenOneComes) {
    expect_readings({{0, true, 0, false, 0, false},
                     {3 * BOUND, true, 0, false, 0, false},
                     {3 * BOUND + 1, true, 0, true, 0, true}});
}

TEST(StreamWatch, AnUnreadableCursorCountsAsStanding) {
    expect_readings({{BOUND - 1, false, 0, true, 0, false}, {BOUND, false, 999, true, 0, true}});
}

TEST(StreamWatch, AClockThatWentBackCountsNoTime) {
    // The game clock is set back to 0 when play begins.
    expect_readings({{BOUND - 10, true, 0, true, 0, false},
                     {0, true, 0, true, 0, false},
                     {9, true, 0, true, 0, false},
                     {10, true, 0, true, 0, true}});
}

// 25 ticks are 400 ms, 8820 bytes of sound: 6 blocks exactly.
TEST(StreamWatch, GivenUpTheClockBringsTheBlocksOfItsTime) {
    expect_readings({{BOUND, true, 0, true, 0, true},
                     {BOUND + 25, true, 0, true, 6, true},
                     {BOUND + 29, true, 0, true, 0, true},  // 1411 bytes: not yet a block
                     {BOUND + 30, true, 0, true, 1, true},
                     {BOUND + 50, true, 0, false, 5, true}});
}

TEST(StreamWatch, AtMostOneRingLessABlockAReadingAsTheCursorCould) {
    expect_readings({{BOUND, true, 0, true, 0, true},
                     {BOUND + 10 * BOUND, true, 0, true, STREAM_BLOCKS - 1, true},
                     {BOUND + 10 * BOUND + 25, true, 0, true, 6, true}});
}

TEST(StreamWatch, ACursorThatMovesAgainIsFollowedAgain) {
    constexpr int32_t UP = 1 + BOUND;   // given up
    constexpr int32_t MOVED = UP + 27;  // the last move
    expect_readings({{1, true, 3 * BLOCK, true, 0, false},
                     {UP, true, 3 * BLOCK, true, 0, true},
                     {UP + 25, true, 3 * BLOCK, true, 6, true},
                     {UP + 26, true, 3 * BLOCK + 352, true, 0, false},
                     {MOVED, true, 3 * BLOCK + 704, true, 0, false},
                     // A second stall is timed from the last move.
                     {MOVED + BOUND - 1, true, 3 * BLOCK + 704, true, 0, false},
                     {MOVED + BOUND, true, 3 * BLOCK + 704, true, 0, true}});
}

}  // namespace
