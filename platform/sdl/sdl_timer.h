// The real clock and the periodic timer of the SDL backend. Neither needs
// SDL: the timer is a thread of our own that sleeps to absolute deadlines.
#pragma once

#include <cstdint>

#include "platform/time.h"

namespace plat {

// Milliseconds of the steady clock (wraps like the classic 32-bit count).
uint32_t sdl_time_ms();
void sdl_sleep_ms(int ms);

// One periodic timer at a time: false when one runs already. Each deadline
// is the previous one plus the period, so lateness does not accumulate; a
// timer that has fallen far behind (the process was stopped) picks up from
// now instead of firing a burst. Fault "no_ticks": starts but never fires.
bool sdl_timer_start(int period_ms, TimerCallback callback);
// Returns once the callback is no longer running and never will again.
void sdl_timer_stop();
uint32_t sdl_timer_ticks();

}  // namespace plat
