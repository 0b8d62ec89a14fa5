// The sound clock: how many bytes of the ring's sound have played, from
// the looping buffer's play cursor, each wrap of the cursor counted as a
// lap. Readings more than half a lap apart (the program was held up) take
// the number of whole laps from the time between them, so a long hold-up
// does not lose a lap.
//
// A device that stops or never plays leaves the cursor standing; after
// MOVIE_CURSOR_STALL_MS without a move the clock goes on at the sound's
// rate from the last move (the steady clock), so the pictures keep their
// time. Meanwhile each reading asks for the standing cursor to be put
// where the clock is (movie_clock_take_seek; the sound that misses its
// time is dropped), and at the first reading that finds it moved the
// clock follows the cursor again: sound and pictures are together again,
// and the device never plays ring bytes that the writer, kept ahead of
// the clock, has overwritten meanwhile.
//
// Without a device at all the steady clock runs from the start.
#pragma once

#include <cstdint>

constexpr uint32_t MOVIE_CURSOR_STALL_MS = 250;

struct MovieClock {
    uint32_t ring_bytes = 0;
    uint32_t bytes_per_second = 0;
    uint32_t frame_bytes = 1;  // the cursor moves by whole sample frames
    bool no_device = false;    // the steady clock for good
    bool running = false;      // the buffer has been started and is not paused
    bool steady = false;
    uint64_t played = 0;  // bytes at the last reading
    uint32_t last_cursor = 0;
    uint32_t last_read_ms = 0;
    uint32_t last_move_ms = 0;
    uint64_t steady_bytes = 0;  // the steady clock's reading at steady_ms
    uint32_t steady_ms = 0;
    bool seek = false;  // the cursor is to be moved to seek_offset
    uint32_t seek_offset = 0;
};

void movie_clock_init(MovieClock* clock, uint32_t ring_bytes, uint32_t bytes_per_second, uint32_t frame_bytes);
// No device: the clock is the steady one from its start on.
void movie_clock_without_device(MovieClock* clock);
// The buffer starts or resumes playing / stops playing at now_ms.
void movie_clock_run(MovieClock* clock, uint32_t now_ms);
void movie_clock_pause(MovieClock* clock, uint32_t now_ms);
// One reading at now_ms with the play cursor (have_cursor false: it could
// not be read). Returns the bytes played; never goes back.
uint64_t movie_clock_read(MovieClock* clock, bool have_cursor, uint32_t cursor, uint32_t now_ms);
// After a reading of the steady clock: true once, with the ring offset (a
// whole sample frame) the play cursor is to be moved to. The clock already
// counts the cursor's moves from there.
bool movie_clock_take_seek(MovieClock* clock, uint32_t* offset);
// The cursor could not be moved and stays at cursor: the clock counts its
// moves from there.
void movie_clock_seek_failed(MovieClock* clock, uint32_t cursor);
