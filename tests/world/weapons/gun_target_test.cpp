// The auto-target's frame state and the laser's damage by distance.
#include "world/weapons/gun_target.h"

#include <gtest/gtest.h>

#include "tests/world/weapons/weapons_fixture.h"

namespace {

class GunTarget : public ::testing::Test {
protected:
    void SetUp() override { weapons_reset(); }
    void TearDown() override { weapons_teardown(); }
};

TEST_F(GunTarget, LaserDamageFallsFromFullPowerToNothingAtSix) {
    struct Case {
        Fixed distance;
        int32_t power;
        int32_t damage;
    };
    const Case cases[] = {
        {0x58000, 4, 3},  // 5.5: c = 0.5, (0.5 + 0.25) x 4 = 3
        {0x50000, 4, 4},  // 5.0: 6 capped at the power
        {0x55555, 4, 4},  // 5.33: just full
        {0x5A000, 4, 2},  // 5.625: 0.5625 x 4 = 2.25
        {0x5E666, 4, 0},  // 5.9: 0.6, below one
        {0x60000, 4, 0},  // 6.0
        {0x70000, 4, 0},
        {0, 4, 4},
        {0x58000, 6, 4},  // 4.5 at power 6
        {0x58000, 0, 0},
        {0x50000, -3, 0},  // never negative
        {-FIX_ONE, 4, 4},
        {INT32_MIN, 4, 4},  // no overflow
        {INT32_MAX, 4, 0},
        {0, INT32_MAX, INT32_MAX},
        {0x5F000, INT32_MAX, 201326591},  // 0.09375 x 2^31 - 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gun_laser_damage(c.distance, c.power), c.damage) << c.distance << " power " << c.power;
    }
}

TEST_F(GunTarget, EachFrameStartsWithNoTargetWithinTen) {
    gun_target_distance = 0x30000;
    gun_target_nearest = 9;
    gun_target_lockable = 1;
    gun_target = 9;
    gun_target_begin_frame();
    EXPECT_EQ(gun_target_distance, 10 * FIX_ONE);
    EXPECT_EQ(gun_target_nearest, 0u);
    EXPECT_EQ(gun_target_lockable, 0);
    EXPECT_EQ(gun_target, 9u);  // the last frame's choice stays until the next resolve
    EXPECT_EQ(gun_power, GUN_POWER_NORMAL);
    gun_set_power(GUN_POWER_EASY);
    EXPECT_EQ(gun_power, 6);
}

}  // namespace
