// The periodic timer and the tick.
//
// The timer thread only samples the devices: every 16 ms, while the program
// is active and tick work is enabled, it queues one TickSample. The game
// thread drains the queue at fixed points (top of each frame, the idle
// frame, each loading pass, the fades, the first-tick wait, the pause loop)
// and runs game_tick once per sample, in order.
#pragma once

#include <cstdint>

// The device readings of one tick.
struct TickSample {
    int32_t mouse_x, mouse_y;      // screen position of the cursor
    uint32_t mouse_buttons;        // MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT
    uint32_t joy_x, joy_y, joy_z;  // joystick 1 position
    uint32_t joy_buttons;
    uint32_t joy_connection;  // which stick the position is of
    bool joy_ok;              // the position could be read
    uint8_t keys_down[32];    // bit per virtual key
};

constexpr int FIRST_TICK_POLLS = 180;
constexpr int TICK_QUEUE_CAPACITY = 64;

void timer_callback();
void timer_wait_first_tick();
void timer_disable_tick_work();

// Runs game_tick for every queued sample (game thread).
void timer_drain_ticks();

// The sample game_tick is running (the tick's device readings); outside a
// tick, the devices as they are now.
const TickSample& timer_current_sample();
bool timer_in_tick();
// Runs fn as a tick would, with these readings (tests and tools).
void timer_with_sample(const TickSample& sample, void (*fn)());
void timer_sample_devices(TickSample* out);
bool tick_sample_key_down(const TickSample& sample, int vk);

// One tick's work (game thread, from timer_drain_ticks): the devices and
// controls (input_tick), then the game's tick work (engine_hooks), then the
// clock; nothing while paused.
void game_tick();
