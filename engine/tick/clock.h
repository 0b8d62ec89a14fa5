// The clocks the engine measures time with: a millisecond system clock
// split into seconds and microseconds, a stopwatch and the frame timer.
#pragma once

#include <cstdint>

struct ClockStamp {
    int32_t seconds;
    int32_t microseconds;
};

constexpr int32_t FRAME_TIME_CAP_US = 100000;

extern int32_t last_frame_us;

// Fills the latest stamp from the millisecond clock.
void clock_read();
// Sets the origin to now; returns the microsecond part of now.
int clock_reset();
void stopwatch_start();
int stopwatch_elapsed_us();
// Marks the start of a frame; returns the last measured frame's duration.
int frame_timer_start();
// Measures the frame since frame_timer_start, capped at FRAME_TIME_CAP_US.
int frame_timer_stop();

// Microseconds from earlier to later: whole seconds count only when the
// second difference is positive.
int clock_difference_us(const ClockStamp& earlier, const ClockStamp& later);

// The millisecond source (the platform clock unless a test sets another;
// null restores the platform clock).
using ClockSource = uint32_t (*)();
void clock_set_source(ClockSource source);
