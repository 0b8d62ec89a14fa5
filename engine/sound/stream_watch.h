// Whether the stream buffer still plays: its play cursor, read at every
// pump, against the game clock.
//
// The monitor video advances one sound block per stream block refilled,
// and blocks are refilled only as the cursor leaves them, so a device that
// stops, or a buffer that never started, would hold the clip, and the
// records behind it, for ever. A cursor that has stood for
// STREAM_STALL_TICKS while a clip waits for its sound is given up: from
// then on the clip goes on by the game clock, its sound dropped. At the
// first reading that finds the cursor moved, the stream follows it again.
//
// The bound is two seconds: the cursor normally moves at every pump (the
// devices play in pieces of tens of milliseconds), and a device held up
// for a moment only delays the clip, which then plays on with nothing
// lost; one still standing after almost two laps of the 1.07 s ring has
// stopped, and the mission must not wait for it.
#pragma once

#include <cstdint>

constexpr int32_t STREAM_STALL_TICKS = 125;  // 2 s

struct StreamWatch {
    uint32_t cursor;      // at the last reading
    int32_t clock;        // the game clock at the last reading
    int32_t stood_ticks;  // since the cursor last moved, at most the bound
    bool given_up;        // the clip goes on by the clock
    uint64_t owed;        // given up: sound due by the clock, in bytes x 1000
};

// The cursor at 0 at game clock `clock`, playing.
void stream_watch_reset(StreamWatch* watch, int32_t clock);
// One reading at game clock `clock` (have_cursor false: the cursor could
// not be read); clip_waiting: a clip waits for its sound. While given up,
// returns the sound blocks the clock has brought since the last reading
// (at most one ring less a block, as the cursor could), else 0. A clock
// that went back counts as standing still.
int stream_watch_read(StreamWatch* watch, bool have_cursor, uint32_t cursor, int32_t clock, bool clip_waiting);
