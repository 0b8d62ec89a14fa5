// The SDL backend's real clock and periodic timer (no display needed).
#include "platform/sdl/sdl_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/common/faults.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int PERIOD_MS = 16;

std::atomic<int> calls{0};
std::atomic<int> inside{0};
std::atomic<int> work_ms{0};

void count_call() {
    inside.store(1);
    calls.fetch_add(1);
    const int ms = work_ms.load();
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    inside.store(0);
}

class SdlTimer : public ::testing::Test {
protected:
    void SetUp() override {
        calls = 0;
        inside = 0;
        work_ms = 0;
        plat::faults_set("");
    }
    void TearDown() override {
        plat::sdl_timer_stop();
        plat::faults_set("");
    }
};

double elapsed_ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TEST_F(SdlTimer, TicksEveryPeriodWithoutDriftEvenWhenTheCallbackTakesTime) {
    // A callback that takes a third of the period must not stretch the
    // period: deadlines are absolute.
    work_ms = 5;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(plat::sdl_timer_start(PERIOD_MS, count_call));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The count is bracketed by two clock readings, so a test thread held
    // off between them on a loaded machine cannot make it look short.
    const double ms_before = elapsed_ms(start);
    const int n = calls.load();
    const double ms_after = elapsed_ms(start);
    plat::sdl_timer_stop();
    EXPECT_LE(n, static_cast<int>(ms_after / PERIOD_MS) + 1);
    EXPECT_GE(n, static_cast<int>(ms_before / PERIOD_MS) - 4)
        << "a relative sleep would give about " << static_cast<int>(ms_before / (PERIOD_MS + 5));
    EXPECT_EQ(plat::sdl_timer_ticks(), static_cast<uint32_t>(calls.load()));
}

TEST_F(SdlTimer, StopWaitsForTheCallbackAndNothingRunsAfterIt) {
    work_ms = 30;  // stop arrives while a callback is running
    ASSERT_TRUE(plat::sdl_timer_start(PERIOD_MS, count_call));
    while (calls.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    plat::sdl_timer_stop();
    EXPECT_EQ(inside.load(), 0);
    const int after_stop = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * PERIOD_MS));
    EXPECT_EQ(calls.load(), after_stop);
    plat::sdl_timer_stop();  // a second stop is harmless
}

TEST_F(SdlTimer, OnlyOneTimerAndItCanStartAgainAfterStop) {
    ASSERT_TRUE(plat::sdl_timer_start(PERIOD_MS, count_call));
    EXPECT_FALSE(plat::sdl_timer_start(PERIOD_MS, count_call));
    plat::sdl_timer_stop();
    calls = 0;
    ASSERT_TRUE(plat::sdl_timer_start(PERIOD_MS, count_call));
    std::this_thread::sleep_for(std::chrono::milliseconds(6 * PERIOD_MS));
    EXPECT_GT(calls.load(), 0);
}

TEST_F(SdlTimer, RejectsABadPeriodOrNoCallback) {
    EXPECT_FALSE(plat::sdl_timer_start(0, count_call));
    EXPECT_FALSE(plat::sdl_timer_start(-16, count_call));
    EXPECT_FALSE(plat::sdl_timer_start(PERIOD_MS, nullptr));
}

TEST_F(SdlTimer, NoTicksFaultStartsButNeverCalls) {
    plat::faults_set("no_ticks");
    ASSERT_TRUE(plat::sdl_timer_start(PERIOD_MS, count_call));
    std::this_thread::sleep_for(std::chrono::milliseconds(8 * PERIOD_MS));
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(plat::sdl_timer_ticks(), 0u);
    EXPECT_FALSE(plat::sdl_timer_start(PERIOD_MS, count_call));  // it still counts as running
}

TEST_F(SdlTimer, ClockFollowsRealSleeps) {
    const uint32_t t0 = plat::sdl_time_ms();
    plat::sdl_sleep_ms(40);
    const uint32_t t1 = plat::sdl_time_ms();
    EXPECT_GE(t1 - t0, 39u);  // millisecond rounding of the two readings
    EXPECT_LT(t1 - t0, 2000u);
    plat::sdl_sleep_ms(0);
}

}  // namespace
