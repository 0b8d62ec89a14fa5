/*
 * Passes clock and timer calls on to the backend, after turning away periods below 1 ms and a
 * missing callback.
 */
#include "platform/time.h"

#include "platform/common/backend.h"
#include "platform/common/faults.h"

namespace plat {

uint32_t time_get_ms() { return backend_ops().time_ms(); }

bool time_begin_period(int ms) {
    // No period is stored, so time_end_period has nothing to undo.
    if (ms < 1 || fault_hit("time_period")) return false;
    return true;
}

void time_end_period(int) {}

bool timer_start_periodic(int period_ms, TimerCallback callback) {
    if (period_ms < 1 || !callback) return false;
    return backend_ops().timer_start(period_ms, callback);
}

void timer_stop() { backend_ops().timer_stop(); }

uint32_t timer_ticks_delivered() { return backend_ops().timer_ticks(); }

}  // namespace plat
