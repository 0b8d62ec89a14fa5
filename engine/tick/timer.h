// The periodic timer and the tick.
//
// The timer thread only samples the devices: every 16 ms, while the program
// is active and tick work is enabled, it queues one TickSample. The game
// thread drains the queue at fixed points (top of each frame, the idle
// frame, each loading pass, the fades, the first-tick wait, the pause loop)
// and runs game_tick once per sample, in order.
#pragma once

constexpr int FIRST_TICK_POLLS = 180;
constexpr int TICK_QUEUE_CAPACITY = 64;

void timer_callback();
void timer_wait_first_tick();
void timer_disable_tick_work();

// Runs game_tick for every queued sample (game thread).
void timer_drain_ticks();

// One tick's work (game thread, from timer_drain_ticks): the devices and
// controls (input_tick, with the tick's own sample), then the game's tick
// work (engine_hooks), then the clock; nothing while paused.
void game_tick();
