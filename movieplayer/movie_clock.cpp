#include "movieplayer/movie_clock.h"

namespace {

constexpr uint64_t MS_PER_SECOND = 1000;

uint64_t steady_reading(const MovieClock* c, uint32_t now_ms) {
    return c->steady_bytes +
           uint64_t{static_cast<uint32_t>(now_ms - c->steady_ms)} * c->bytes_per_second / MS_PER_SECOND;
}

uint64_t whole_frames_up(const MovieClock* c, uint64_t bytes) {
    const uint64_t frame = c->frame_bytes;
    return (bytes + frame - 1) / frame * frame;
}

// The cursor is to be at this place in the ring; the clock counts its
// moves from there.
void ask_seek(MovieClock* c, uint64_t played) {
    c->seek = true;
    c->seek_offset = static_cast<uint32_t>(whole_frames_up(c, played) % c->ring_bytes);
    c->last_cursor = c->seek_offset;
}

// Steady: the stalled cursor is kept at the clock, so that the device,
// when it plays again, plays what is due; at the first reading that sees
// it move, the clock follows it again (from the clock's own time: what
// the device played since it was last put there is dropped).
uint64_t read_steady(MovieClock* c, bool moved, uint32_t now_ms) {
    c->played = steady_reading(c, now_ms);
    if (c->no_device) return c->played;
    if (moved) {
        c->played = whole_frames_up(c, c->played);
        c->steady = false;
        c->last_move_ms = now_ms;
    }
    ask_seek(c, c->played);
    return c->played;
}

}  // namespace

void movie_clock_init(MovieClock* clock, uint32_t ring_bytes, uint32_t bytes_per_second, uint32_t frame_bytes) {
    *clock = MovieClock{};
    clock->ring_bytes = ring_bytes;
    clock->bytes_per_second = bytes_per_second;
    clock->frame_bytes = frame_bytes > 0 ? frame_bytes : 1;
}

void movie_clock_without_device(MovieClock* clock) {
    clock->no_device = true;
    clock->steady = true;
    clock->steady_bytes = clock->played;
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
    const bool moved = have_cursor && cursor < clock->ring_bytes && cursor != clock->last_cursor;
    const uint32_t since_read = now_ms - clock->last_read_ms;
    clock->last_read_ms = now_ms;
    if (clock->steady) return read_steady(clock, moved, now_ms);
    if (moved) {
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
        return read_steady(clock, false, now_ms);
    }
    return clock->played;
}

bool movie_clock_take_seek(MovieClock* clock, uint32_t* offset) {
    if (!clock->seek) return false;
    clock->seek = false;
    if (offset) *offset = clock->seek_offset;
    return true;
}

void movie_clock_seek_failed(MovieClock* clock, uint32_t cursor) {
    if (cursor < clock->ring_bytes) clock->last_cursor = cursor;
}
