#include "engine/tick/timer.h"

#include <gtest/gtest.h>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "platform/headless.h"

namespace {

class FirstTick : public ::testing::Test {
protected:
    void SetUp() override {
        tick_seen.store(0);
        tick_work_enabled.store(0);
        no_interrupts.store(0);
        quit_requested.store(0);
    }
    void TearDown() override {
        tick_seen.store(0);
        tick_work_enabled.store(0);
        no_interrupts.store(0);
        quit_requested.store(0);
    }
};

TEST_F(FirstTick, NoTickWithin180PollsMeansNoInterrupts) {
    const uint64_t before = plat::headless::clock_ms();
    timer_wait_first_tick();
    EXPECT_EQ(plat::headless::clock_ms() - before, uint64_t{FIRST_TICK_POLLS} * TICK_MS);
    EXPECT_EQ(no_interrupts.load(), 1);
    EXPECT_EQ(tick_work_enabled.load(), 1);
    timer_disable_tick_work();
    EXPECT_EQ(tick_work_enabled.load(), 0);
}

TEST_F(FirstTick, ATickSeenEndsTheWaitAtOnce) {
    tick_seen.store(1);
    const uint64_t before = plat::headless::clock_ms();
    timer_wait_first_tick();
    EXPECT_EQ(plat::headless::clock_ms(), before);
    EXPECT_EQ(no_interrupts.load(), 0);
    EXPECT_EQ(tick_work_enabled.load(), 1);
}

TEST_F(FirstTick, AQuitEndsTheWaitWithoutBlamingTheTimer) {
    quit_requested.store(1);
    const uint64_t before = plat::headless::clock_ms();
    timer_wait_first_tick();
    EXPECT_EQ(plat::headless::clock_ms(), before);
    EXPECT_EQ(no_interrupts.load(), 0);
    EXPECT_EQ(tick_work_enabled.load(), 1);
}

using TickQueue = FirstTick;  // the same flags, reset around each test

// The tick's work reads the devices as the timer thread sampled them, one
// sample per tick in order, not as they are when the game thread drains the
// queue.
TEST_F(TickQueue, EachTickReadsTheSampleTheTimerTook) {
    game_state = GAME_STATE_PAUSED;  // empties the queue without tick work
    timer_drain_ticks();
    input_reset();
    control_device = CONTROL_MOUSE;
    game_state = GAME_STATE_PLAYING;
    tick_work_enabled.store(1);
    const int32_t clock_before = game_clock;
    mouse_buttons.store(MOUSE_BUTTON_LEFT);
    timer_callback();
    mouse_buttons.store(MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT);
    timer_callback();
    mouse_buttons.store(0);  // both released before the drain
    timer_drain_ticks();
    EXPECT_EQ(game_clock - clock_before, 2);
    EXPECT_EQ(control_counters[CONTROL_FIRE], 2);     // down in both samples
    EXPECT_EQ(control_counters[CONTROL_MISSILE], 0);  // up, then down
    input_release_pointer();
    control_device = CONTROL_KEYBOARD;
    game_state = GAME_STATE_NONE;
}

}  // namespace
