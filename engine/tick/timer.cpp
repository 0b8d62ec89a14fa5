// The periodic timer's tick, serialised onto the game thread.
//
// The timer thread samples the devices into a small queue and does nothing
// else; the game thread runs one game_tick per queued sample at its fixed
// drain points. If the game thread falls so far behind that the queue is
// full, the tick still counts: it runs later with the newest sample.
#include "engine/tick/timer.h"

#include <atomic>
#include <mutex>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "platform/process.h"

namespace {

std::mutex queue_mutex;
TickSample queue[TICK_QUEUE_CAPACITY];
int queue_head = 0;
int queue_count = 0;
int ticks_overflowed = 0;
TickSample newest{};
TickSample current{};  // the sample game_tick is running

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
    input_sample_devices(&s);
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
    input_update_pointer();
    while (queue_pop(&current)) game_tick();
    key_state_age_presses();
}

void game_tick() {
    if (game_state == GAME_STATE_PAUSED) return;
    input_tick(current);
    engine_hooks.tick_work();
    ++game_clock;
}
