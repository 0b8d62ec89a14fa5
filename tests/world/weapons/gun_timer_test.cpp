// Gun timers as tables of ticks: plain periods, the range hold, bursts.
#include "world/weapons/gun_timer.h"

#include <gtest/gtest.h>

#include "engine/maths/rng.h"
#include "world/objects/actordef.h"

namespace {

constexpr Fixed NEAR = FIX_ONE;
constexpr Fixed FAR = 4 * FIX_ONE;
constexpr Fixed RANGE = 2 * FIX_ONE;

struct Step {
    int32_t ticks;
    Fixed distance;
    bool fires;
    int32_t countdown;
};

GunDef gun(int32_t period, int32_t shots = 0, int32_t pause = 0) {
    return {RANGE, 0x20000, 3 * FIX_ONE, period, shots, pause};
}

TEST(GunTimer, InitDrawsThePhaseThenTheDamage) {
    rng_seed(12345);
    const int32_t r1 = rng_next(), r2 = rng_next();
    rng_seed(12345);
    GunTimer t;
    int projectile_stand_in = 0;
    StreamRecord* projectile = reinterpret_cast<StreamRecord*>(&projectile_stand_in);
    gun_timer_init(gun(20), &t, AIM_HOMING, projectile);
    EXPECT_EQ(t.barrel_phase, r1 & 1);
    EXPECT_EQ(t.damage, 5 + (r2 & 3));
    EXPECT_EQ(t.projectile, projectile);
    EXPECT_EQ(t.aim_mode, AIM_HOMING);
    EXPECT_EQ(t.range, RANGE);
    EXPECT_EQ(t.shot_speed, 0x20000);
    EXPECT_EQ(t.shot_travel, 3 * FIX_ONE);
    EXPECT_EQ(t.period, 20);
    EXPECT_EQ(t.countdown, 20);
}

// A definition may carry any word as its aim mode; the shots know two.
TEST(GunTimer, AnyAimModeButZeroIsHoming) {
    GunTimer t;
    for (auto [mode, want] :
         {std::pair{0, AIM_STRAIGHT}, {1, AIM_HOMING}, {2, AIM_HOMING}, {-1, AIM_HOMING}, {0x10001, AIM_HOMING}}) {
        gun_timer_init(gun(20), &t, mode, nullptr);
        EXPECT_EQ(t.aim_mode, want) << mode;
    }
}

TEST(GunTimer, PlainPeriod) {
    GunTimer t;
    gun_timer_init(gun(20), &t, AIM_STRAIGHT, nullptr);
    t.countdown = 5;
    const int32_t phase = t.barrel_phase;
    const Step steps[] = {
        {3, FAR, false, 2},   {3, FAR, true, 19},  // the distance does not matter
        {12, NEAR, false, 7}, {7, NEAR, false, 0}, {1, NEAR, true, 19}, {0, NEAR, false, 19},
    };
    int shots = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(gun_timer_tick(&t, s.ticks), s.fires) << s.ticks;
        EXPECT_EQ(t.countdown, s.countdown);
        shots += s.fires;
        EXPECT_EQ(t.barrel_phase, (phase + shots) & 1);
    }
}

TEST(GunTimer, RangeTestedGunWaitsReadyForTheTarget) {
    GunTimer t;
    gun_timer_init(gun(20), &t, AIM_STRAIGHT, nullptr);
    t.countdown = 2;
    const Step steps[] = {
        {3, FAR, false, 0},                                               // due, but out of range: holds at 0
        {5, FAR, false, 0},   {3, RANGE, false, 0},                       // at the range is still out of it
        {1, NEAR, true, 19},                                              // the first tick in range fires
        {12, NEAR, false, 7}, {12, FAR, false, 0},  {0, NEAR, false, 0},  // 0 is not yet below 0
        {1, NEAR, true, 19},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(gun_timer_tick_in_range(&t, s.ticks, s.distance), s.fires) << s.ticks << " " << s.distance;
        EXPECT_EQ(t.countdown, s.countdown);
    }
}

TEST(GunTimer, BurstOfThreeOnePeriodApartThenThePause) {
    GunBurstTimer t;
    gun_burst_init(gun(10, 3, 100), &t, AIM_STRAIGHT, nullptr);
    EXPECT_EQ(t.pause_countdown, 0);
    EXPECT_EQ(t.shots_left, 0);
    // Ticks of 1; the pause countdown starts at 0, so the first tick ends it.
    std::vector<int> fired_at;
    for (int tick = 1; tick <= 260; ++tick) {
        if (gun_burst_tick(&t, 1, NEAR)) fired_at.push_back(tick);
    }
    // The pause runs out at tick 1; the first shot comes one period and a
    // tick later (the countdown must drop below 0), the next two a period
    // apart. The pause (-1 + 100) runs only once the burst is over.
    const std::vector<int> expected = {12, 22, 32, 143, 153, 163};
    EXPECT_EQ(fired_at, expected);
}

TEST(GunTimer, BurstWaitsOutOfRangeAndKeepsShootingOnceStarted) {
    GunBurstTimer t;
    gun_burst_init(gun(4, 2, 6), &t, AIM_STRAIGHT, nullptr);
    const Step steps[] = {
        {1, FAR, false, 4},                        // pause over but out of range: pause held at 0
        {3, FAR, false, 4},  {1, NEAR, false, 4},  // in range: the burst starts, its first shot a period on
        {3, FAR, false, 1},                        // a started burst ignores the range
        {2, FAR, true, 3},   {4, FAR, true, 3},    // second and last shot
        {2, NEAR, false, 3},                       // the pause
    };
    for (const Step& s : steps) {
        EXPECT_EQ(gun_burst_tick(&t, s.ticks, s.distance), s.fires) << s.ticks << " " << s.distance;
        EXPECT_EQ(t.countdown, s.countdown);
    }
    EXPECT_EQ(t.shots_left, 0);
    EXPECT_EQ(t.pause_countdown, 6 - 1 - 2);
}

// Periods come from mission data: extreme ones saturate instead of
// wrapping (no undefined arithmetic under the sanitizers).
TEST(GunTimer, ExtremePeriodsSaturate) {
    GunTimer t;
    gun_timer_init(gun(INT32_MAX), &t, AIM_STRAIGHT, nullptr);
    t.countdown = -1;
    EXPECT_TRUE(gun_timer_tick(&t, 12));
    EXPECT_EQ(t.countdown, INT32_MAX - 13);
    gun_timer_init(gun(INT32_MIN), &t, AIM_STRAIGHT, nullptr);
    EXPECT_TRUE(gun_timer_tick(&t, 12));
    EXPECT_EQ(t.countdown, INT32_MIN);
    EXPECT_TRUE(gun_timer_tick(&t, 12));
    EXPECT_EQ(t.countdown, INT32_MIN);
}

// The words of a type's definition at its offset; a "tACT" that stops
// short reads 0 for the rest.
TEST(GunTimer, DefinitionWordsFromAnActorDef) {
    std::vector<uint8_t> bytes(0x50, 0);
    const int32_t words[] = {0x30000, 0x18000, 5 * FIX_ONE, 40, 3};
    for (size_t k = 0; k < 5; ++k) {
        for (int b = 0; b < 4; ++b)
            bytes[0x3c + 4 * k + b] = static_cast<uint8_t>(static_cast<uint32_t>(words[k]) >> (8 * b));
    }
    ActorDef def;
    ASSERT_TRUE(actordef_load(&def, bytes.data(), static_cast<uint32_t>(bytes.size()), 0x54));
    const GunDef plain = gun_def_read(&def, 0x3c, false);
    EXPECT_EQ(plain.range, 0x30000);
    EXPECT_EQ(plain.shot_speed, 0x18000);
    EXPECT_EQ(plain.shot_travel, 5 * FIX_ONE);
    EXPECT_EQ(plain.period, 40);
    EXPECT_EQ(plain.shots_per_burst, 0);
    const GunDef burst = gun_def_read(&def, 0x3c, true);
    EXPECT_EQ(burst.shots_per_burst, 3);
    EXPECT_EQ(burst.pause, 0);  // past the bytes the record held
}

}  // namespace
