// The sound clock: how many bytes of the ring's sound have played, from
// the looping buffer's play cursor, each wrap of the cursor counted as a
// lap. Readings more than half a lap apart (the program was held up) take
// the number of whole laps from the time between them, so a long hold-up
// does not lose a lap. A device that stops or never plays leaves the
// cursor standing; after
// MOVIE_CURSOR_STALL_MS without a move the clock goes on at the sound's
// rate from the last move (the steady clock) for the rest of the movie, so
// the pictures keep their time.
#pragma once

#include <cstdint>

constexpr uint32_t MOVIE_CURSOR_STALL_MS = 250;

struct MovieClock {
    uint32_t ring_bytes = 0;
    uint32_t bytes_per_second = 0;
    bool running = false;  // the buffer has been started and is not paused
    bool steady = false;
    uint64_t played = 0;  // bytes at the last reading
    uint32_t last_cursor = 0;
    uint32_t last_read_ms = 0;
    uint32_t last_move_ms = 0;
    uint64_t steady_bytes = 0;  // the steady clock's reading at steady_ms
    uint32_t steady_ms = 0;
};

void movie_clock_init(MovieClock* clock, uint32_t ring_bytes, uint32_t bytes_per_second);
// The buffer starts or resumes playing / stops playing at now_ms.
void movie_clock_run(MovieClock* clock, uint32_t now_ms);
void movie_clock_pause(MovieClock* clock, uint32_t now_ms);
// One reading at now_ms with the play cursor (have_cursor false: it could
// not be read). Returns the bytes played; never goes back.
uint64_t movie_clock_read(MovieClock* clock, bool have_cursor, uint32_t cursor, uint32_t now_ms);
