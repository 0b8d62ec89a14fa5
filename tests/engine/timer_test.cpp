#include "engine/shell/timer.h"

#include <gtest/gtest.h>

#include "engine/shell/game_shell.h"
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

}  // namespace
