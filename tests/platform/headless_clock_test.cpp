// The headless backend's lock-step: scripted input reaches the window
// procedure before the timer callback of its tick, every run the same.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/faults.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

// Guards events, since the window procedure and the timer callback both log and need not run on
// the same thread. The test itself reads the list without the lock, but only after the timer is
// stopped and the window thread joined.
std::mutex log_mutex;
std::vector<std::string> events;
std::atomic<int> callbacks{0};

void log_event(const std::string& e) {
    std::lock_guard<std::mutex> lock(log_mutex);
    events.push_back(e);
}

// Turns the messages under test into text lines. The scan code sits in bits 16 to 23 of lparam, so
// P logs as 25, which is 0x19.
intptr_t test_proc(plat::Window* w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == plat::WM_KEYDOWN)
        log_event("keydown " + std::to_string(wparam) + " scan " + std::to_string((lparam >> 16) & 0xFF) +
                  ((lparam & plat::KEY_LPARAM_REPEAT) ? " repeat" : ""));
    if (msg == plat::WM_KEYUP) log_event("keyup " + std::to_string(wparam));
    if (msg == plat::WM_CHAR) log_event("char " + std::to_string(wparam));
    if (msg == plat::WM_LBUTTONDOWN) log_event("lbutton");
    if (msg == plat::WM_ACTIVATEAPP) log_event("activate " + std::to_string(wparam));
    // Closing destroys the window, whose WM_DESTROY posts the quit message. That ends the loop in
    // window_thread, so the thread can be joined.
    if (msg == plat::WM_CLOSE) {
        log_event("close");
        plat::window_destroy(w);
        return 0;
    }
    if (msg == plat::WM_DESTROY) plat::post_quit_message(0);
    return 0;
}

// fetch_add returns the old count, so the first callback logs as tick 1.
void on_tick() { log_event("tick " + std::to_string(callbacks.fetch_add(1) + 1)); }

// Creates the window on the thread that also pumps its messages. The flag is raised only once the
// window exists, so the test does not run the clock before there is a window to take the input.
void window_thread(std::atomic<bool>* ready) {
    plat::window_register_class("TestClass", test_proc);
    plat::Window* w = plat::window_create("TestClass", "Test", 640, 480);
    ASSERT_NE(w, nullptr);
    ready->store(true);
    plat::Message m;
    while (plat::message_get(&m)) plat::message_dispatch(m);
}

TEST(HeadlessClock, ScriptedInputIsHandledBeforeItsTick) {
    events.clear();
    callbacks = 0;
    std::string error;
    ASSERT_TRUE(plat::headless::input_script_set(
        "2 key down P\n2 key repeat P\n3 key up P\n3 mouse down left\n4 deactivate\n4 activate\n5 close\n", &error))
        << error;
    std::atomic<bool> ready{false};
    std::thread w(window_thread, &ready);
    while (!ready.load()) std::this_thread::yield();
    const uint64_t t0 = plat::headless::clock_ms();
    ASSERT_TRUE(plat::timer_start_periodic(16, on_tick));
    // Six periods end at 96 ms, and the extra 5 ms are too short for a seventh tick.
    plat::sleep_ms(16 * 6 + 5);
    plat::timer_stop();
    w.join();
    // The clock is simulated, so the time passed is exact and not merely at least this much.
    EXPECT_EQ(plat::headless::clock_ms() - t0, 16u * 6 + 5);
    // Input of tick N stands before the line "tick N". A key down and its repeat each bring a
    // character too, 112 for a lower-case p as no shift is held, while the key up brings none.
    // Tick 6 still comes after the window has closed at tick 5.
    const std::vector<std::string> expected = {"tick 1",     "keydown 80 scan 25",
                                               "char 112",   "keydown 80 scan 25 repeat",
                                               "char 112",   "tick 2",
                                               "keyup 80",   "lbutton",
                                               "tick 3",     "activate 0",
                                               "activate 1", "tick 4",
                                               "close",      "tick 5",
                                               "tick 6"};
    EXPECT_EQ(events, expected);
}

TEST(HeadlessClock, NoTicksFaultStartsATimerThatNeverCalls) {
    callbacks = 0;
    std::string error;
    // An empty script replaces the one the test before may have left.
    ASSERT_TRUE(plat::headless::input_script_set("", &error));
    plat::faults_set("no_ticks");
    ASSERT_TRUE(plat::timer_start_periodic(16, on_tick));
    // Long enough for twelve periods of 16 ms, so an ordinary timer would have called back.
    plat::sleep_ms(200);
    plat::timer_stop();
    EXPECT_EQ(callbacks.load(), 0);
    EXPECT_EQ(plat::timer_ticks_delivered(), 0u);
    // There is no fixture here to clear the fault for the tests that follow.
    plat::faults_set("");
}

TEST(HeadlessClock, MillisecondClockFollowsSleeps) {
    const uint32_t t0 = plat::time_get_ms();
    plat::sleep_ms(40);
    // Sleeps of zero and of a negative time add nothing, so only the 40 ms count.
    plat::sleep_ms(0);
    plat::sleep_ms(-5);
    EXPECT_EQ(plat::time_get_ms() - t0, 40u);
}

}  // namespace
