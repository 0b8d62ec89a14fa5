// The periodic timer's tick, serialised onto the game thread.
//
// The timer thread samples the devices into a small queue and does nothing
// else; the game thread runs one game_tick per queued sample at its fixed
// drain points. If the game thread falls so far behind that the queue is
// full, the tick still counts: it runs later with the newest sample.
#include "engine/shell/timer.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/shell/engine_hooks.h"
#include "engine/shell/game_shell.h"
#include "platform/input.h"
#include "platform/process.h"

namespace {

constexpr int VIRTUAL_KEYS = 256;

std::mutex queue_mutex;
TickSample queue[TICK_QUEUE_CAPACITY];
int queue_head = 0;
int queue_count = 0;
int ticks_overflowed = 0;
TickSample newest{};
TickSample current{};
bool in_tick = false;

}  // namespace

void timer_sample_devices(TickSample* s) {
    std::memset(s, 0, sizeof *s);
    plat::mouse_position(&s->mouse_x, &s->mouse_y);
    s->mouse_buttons = mouse_buttons.load();
    plat::JoyPos pos;
    s->joy_ok = plat::joystick_position(&pos);
    if (s->joy_ok) {
        s->joy_x = pos.x;
        s->joy_y = pos.y;
        s->joy_z = pos.z;
        s->joy_buttons = pos.buttons;
        s->joy_connection = pos.connection;
    }
    for (int vk = 0; vk < VIRTUAL_KEYS; ++vk) {
        if (plat::key_async_down(vk)) s->keys_down[vk >> 3] |= static_cast<uint8_t>(1u << (vk & 7));
    }
}

namespace {

bool queue_pop(TickSample* out) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    if (queue_count > 0) {
        *out = queue[queue_head];
        queue_head = (queue_head + 1) % TICK_QUEUE_CAPACITY;
        --queue_count;
        return true;
    }
    if (ticks_overflowed > 0) {
        --ticks_overflowed;
        *out = newest;
        return true;
    }
    return false;
}

}  // namespace

void timer_callback() {
    tick_seen.store(1);
    if (!app_active.load() || !tick_work_enabled.load()) return;
    TickSample s;
    timer_sample_devices(&s);
    std::lock_guard<std::mutex> lock(queue_mutex);
    newest = s;
    if (queue_count == TICK_QUEUE_CAPACITY) {
        ++ticks_overflowed;
        return;
    }
    queue[(queue_head + queue_count) % TICK_QUEUE_CAPACITY] = s;
    ++queue_count;
}

void timer_wait_first_tick() {
    for (int polls = 0; !tick_seen.load() && !quit_requested.load() && polls < FIRST_TICK_POLLS; ++polls) {
        plat::sleep_ms(TICK_MS);
    }
    // A close during the wait is no proof that the timer is dead.
    if (!tick_seen.load() && !quit_requested.load()) no_interrupts.store(1);
    tick_work_enabled.store(1);
}

void timer_disable_tick_work() { tick_work_enabled.store(0); }

void timer_drain_ticks() {
    while (queue_pop(&current)) {
        in_tick = true;
        game_tick();
        in_tick = false;
    }
    input_update_pointer_confine();
}

void timer_with_sample(const TickSample& sample, void (*fn)()) {
    current = sample;
    in_tick = true;
    fn();
    in_tick = false;
}

bool timer_in_tick() { return in_tick; }

const TickSample& timer_current_sample() { return current; }

bool tick_sample_key_down(const TickSample& sample, int vk) {
    if (vk < 0 || vk >= VIRTUAL_KEYS) return false;
    return (sample.keys_down[vk >> 3] >> (vk & 7)) & 1;
}

void game_tick() {
    if (game_state == GAME_STATE_PAUSED) return;
    input_tick();
    engine_hooks.tick_work();
    ++game_clock;
}
