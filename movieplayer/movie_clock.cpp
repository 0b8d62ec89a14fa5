#include "movieplayer/movie_clock.h"

namespace {

constexpr uint64_t MS_PER_SECOND = 1000;

uint64_t steady_reading(const MovieClock* c, uint32_t now_ms) {
    return c->steady_bytes +
           uint64_t{static_cast<uint32_t>(now_ms - c->steady_ms)} * c->bytes_per_second / MS_PER_SECOND;
}

}  // namespace

void movie_clock_init(MovieClock* clock, uint32_t ring_bytes, uint32_t bytes_per_second) {
    *clock = MovieClock{};
    clock->ring_bytes = ring_bytes;
    clock->bytes_per_second = bytes_per_second;
}

void movie_clock_run(MovieClock* clock, uint32_t now_ms) {
    if (clock->running) return;
    clock->running = true;
    clock->last_move_ms = now_ms;
    clock->last_read_ms = now_ms;
    clock->steady_ms = now_ms;
}

void movie_clock_pause(MovieClock* clock, uint32_t now_ms) {
    if (!clock->running) return;
    if (clock->steady) clock->steady_bytes = clock->played = steady_reading(clock, now_ms);
    clock->running = false;
}

uint64_t movie_clock_read(MovieClock* clock, bool have_cursor, uint32_t cursor, uint32_t now_ms) {
    if (!clock->running) return clock->played;
    if (clock->steady) return clock->played = steady_reading(clock, now_ms);
    const uint32_t since_read = now_ms - clock->last_read_ms;
    clock->last_read_ms = now_ms;
    if (have_cursor && cursor < clock->ring_bytes && cursor != clock->last_cursor) {
        const uint32_t ring = clock->ring_bytes;
        const uint64_t forward = (cursor + ring - clock->last_cursor) % ring;
        const uint64_t by_time = uint64_t{since_read} * clock->bytes_per_second / MS_PER_SECOND;
        const uint64_t laps = by_time > forward + ring / 2 ? (by_time - forward + ring / 2) / ring : 0;
        clock->played += laps * ring + forward;
        clock->last_cursor = cursor;
        clock->last_move_ms = now_ms;
        return clock->played;
    }
    if (static_cast<uint32_t>(now_ms - clock->last_move_ms) >= MOVIE_CURSOR_STALL_MS) {
        clock->steady = true;
        clock->steady_bytes = clock->played;
        clock->steady_ms = clock->last_move_ms;
        clock->played = steady_reading(clock, now_ms);
    }
    return clock->played;
}
