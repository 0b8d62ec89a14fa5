/*
 * Runs one callback periodically on its own thread and reads the steady clock. Start and stop
 * share the timer's state under one mutex, and the thread sleeps on the condition variable so that
 * a stop can cut the wait short.
 */
#include "platform/sdl/sdl_timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/common/faults.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Further behind than this, the timer drops the missed periods.
constexpr auto MAX_TIMER_LAG = std::chrono::milliseconds(250);

std::mutex timer_mutex;
std::condition_variable timer_cv;
std::thread timer_thread;
bool timer_running = false;
uint64_t timer_generation = 0;  // each stop ends the thread of its generation
std::atomic<uint32_t> ticks_delivered{0};

void timer_thread_main(std::chrono::milliseconds period, TimerCallback callback, uint64_t generation) {
    Clock::time_point deadline = Clock::now() + period;
    std::unique_lock<std::mutex> lock(timer_mutex);
    for (;;) {
        if (timer_cv.wait_until(lock, deadline, [generation] { return timer_generation != generation; })) return;
        // Unlocked so that a slow callback does not block a stop from raising the generation,
        // which the next wait then sees.
        lock.unlock();
        callback();
        ticks_delivered.fetch_add(1);
        lock.lock();
        deadline += period;
        const Clock::time_point now = Clock::now();
        // With a 10 ms period, a callback that takes 300 ms leaves the new deadline about 290 ms
        // behind, so it becomes now; smaller lags are caught up by firing back to back.
        if (now - deadline > MAX_TIMER_LAG) deadline = now;
    }
}

}  // namespace

uint32_t sdl_time_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

void sdl_sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool sdl_timer_start(int period_ms, TimerCallback callback) {
    if (period_ms < 1 || !callback) return false;
    std::lock_guard<std::mutex> lock(timer_mutex);
    if (timer_running) return false;
    timer_running = true;
    ticks_delivered = 0;
    if (!fault_set("no_ticks")) {
        timer_thread = std::thread(timer_thread_main, std::chrono::milliseconds(period_ms), callback, timer_generation);
    }
    return true;
}

void sdl_timer_stop() {
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(timer_mutex);
        if (!timer_running) return;
        timer_running = false;
        ++timer_generation;
        timer_cv.notify_all();
        // Joined only after the lock is released, since the thread must retake the mutex to see
        // the new generation and return.
        t = std::move(timer_thread);
    }
    // Not joinable when "no_ticks" kept the thread from being made.
    if (t.joinable()) t.join();
}

uint32_t sdl_timer_ticks() { return ticks_delivered.load(); }

}  // namespace plat
