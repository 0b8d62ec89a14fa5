// Time services: the millisecond system clock, the timer resolution call
// and the periodic timer.
//
// Headless, every clock is virtual: it advances only when a thread sleeps
// through sleep_ms or when a frame is flipped (by BL_FRAME_MS, default 33),
// and each 16 ms period crossed delivers its scripted input and then runs
// the periodic callback before the advancing thread goes on. The same
// inputs therefore give the same frames, as fast as the machine allows.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds since some fixed point (timeGetTime).
uint32_t time_get_ms();

// The 1 ms timer resolution request; can fail (fault "time_period").
bool time_begin_period(int ms);
void time_end_period(int ms);

// Starts the periodic callback on a thread of its own, every period_ms,
// without drift (each deadline is the previous one plus the period).
// Only one periodic timer exists. stop waits until the callback is no
// longer running. Fault "no_ticks": the timer starts but never fires.
using TimerCallback = void (*)();
bool timer_start_periodic(int period_ms, TimerCallback callback);
void timer_stop();

// Ticks delivered since the timer started (the index scripted input uses).
uint32_t timer_ticks_delivered();

}  // namespace plat
