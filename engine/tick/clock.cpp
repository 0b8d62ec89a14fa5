/*
 * Measures elapsed time by reading a millisecond counter into one shared latest stamp, from which
 * the reset, stopwatch and frame functions copy their own marks. A start call has to precede its
 * matching elapsed or stop call, because the mark is what the later reading is compared with. The
 * frame timer also keeps its result in last_frame_us for the next start to return.
 */
#include "engine/tick/clock.h"

#include "platform/time.h"

int32_t last_frame_us = 0;

namespace {

constexpr int32_t MS_PER_SECOND = 1000;
constexpr int32_t US_PER_MS = 1000;
constexpr int32_t US_PER_SECOND = 1000000;

ClockSource clock_source = nullptr;
ClockStamp clock_origin{};
ClockStamp clock_latest{};
ClockStamp stopwatch_begin{};
ClockStamp frame_begin{};

ClockStamp clock_now() {
    const uint32_t ms = clock_source ? clock_source() : plat::time_get_ms();
    // 2345 ms becomes 2 s and 345000 us.
    return ClockStamp{static_cast<int32_t>(ms / MS_PER_SECOND), static_cast<int32_t>((ms % MS_PER_SECOND) * US_PER_MS)};
}

}  // namespace

void clock_set_source(ClockSource source) { clock_source = source; }

int clock_difference_us(const ClockStamp& earlier, const ClockStamp& later) {
    const int64_t seconds = int64_t{later.seconds} - earlier.seconds;
    int64_t us = seconds > 0 ? seconds * US_PER_SECOND : 0;
    // This part can be negative and borrows from the seconds: 2 s 900000 us to 3 s 100000 us gives
    // 1000000 - 800000 = 200000.
    us += int64_t{later.microseconds} - earlier.microseconds;
    if (us > INT32_MAX) us = INT32_MAX;
    if (us < INT32_MIN) us = INT32_MIN;
    return static_cast<int>(us);
}

void clock_read() { clock_latest = clock_now(); }

int clock_reset() {
    clock_read();
    clock_origin = clock_latest;
    return clock_origin.microseconds;
}

void stopwatch_start() {
    clock_read();
    stopwatch_begin = clock_latest;
}

int stopwatch_elapsed_us() {
    clock_read();
    return clock_difference_us(stopwatch_begin, clock_latest);
}

int frame_timer_start() {
    clock_read();
    frame_begin = clock_latest;
    return last_frame_us;
}

int frame_timer_stop() {
    clock_read();
    int us = clock_difference_us(frame_begin, clock_latest);
    if (us > FRAME_TIME_CAP_US) us = FRAME_TIME_CAP_US;
    last_frame_us = us;
    return us;
}
