// The lead aim: a shot fired along its answer meets a target that keeps
// its speed and heading, far better than one fired at where the target
// was; a motionless target is aimed at directly; far targets do not wrap.
#include "world/weapons/aim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Flight {
    Vec3 muzzle, target, forward;
    Fixed shot_speed, target_speed, travel;
};

double to_units(Fixed f) { return f / 65536.0; }

// The closest the shot (moving speed / 64 a tick along dir) comes to the
// target (moving speed / 64 a tick along the horizontal forward axis)
// before it has flown its travel.
double closest_approach(const Flight& f, const Vec3& dir) {
    const double shot_step = to_units(f.shot_speed) / 64, target_step = to_units(f.target_speed) / 64;
    double best = 1e9;
    for (int tick = 0; tick * shot_step <= to_units(f.travel); ++tick) {
        const double sx = to_units(f.muzzle.x) + to_units(dir.x) * shot_step * tick;
        const double sy = to_units(f.muzzle.y) + to_units(dir.y) * shot_step * tick;
        const double sz = to_units(f.muzzle.z) + to_units(dir.z) * shot_step * tick;
        const double tx = to_units(f.target.x) + to_units(f.forward.x) * target_step * tick;
        const double ty = to_units(f.target.y);
        const double tz = to_units(f.target.z) + to_units(f.forward.z) * target_step * tick;
        best = std::min(best, std::hypot(sx - tx, sy - ty, sz - tz));
    }
    return best;
}

TEST(LeadAim, AMotionlessTargetIsAimedAtDirectly) {
    const Vec3 m = {FIX_ONE, FIX_ONE / 2, 0}, p = {3 * FIX_ONE, 0, 2 * FIX_ONE};
    Vec3 out, direct = {p.x - m.x, p.y - m.y, p.z - m.z};
    vec3_normalise(&direct);
    aim_lead_target(m, &out, 0x20000, p, {0, 0, FIX_ONE}, 0, 6 * FIX_ONE);
    EXPECT_EQ(out.x, direct.x);
    EXPECT_EQ(out.y, direct.y);
    EXPECT_EQ(out.z, direct.z);
}

TEST(LeadAim, TheShotMeetsATargetMovingSteadily) {
    const Fixed s = 0x20000;  // the shot: 2.0 x64, 1/32 a tick
    const Fixed v = 0x6000;   // the target at the player's normal speed
    const Vec3 across = {FIX_ONE, 0, 0}, slanting = {46341, 0, 46341};
    const Flight flights[] = {
        {{0, 0, 0}, {0, 0, 2 * FIX_ONE}, across, s, v, 4 * FIX_ONE},
        {{0, 0, 0}, {-FIX_ONE, FIX_ONE / 4, 3 * FIX_ONE}, slanting, s, v, 5 * FIX_ONE},
        {{FIX_ONE, 0, FIX_ONE}, {FIX_ONE, 0, 3 * FIX_ONE}, across, 0x30000, 0x10000, 5 * FIX_ONE},
        {{0, FIX_ONE, 0}, {2 * FIX_ONE, 0, FIX_ONE}, {0, 0, -FIX_ONE}, s, v, 5 * FIX_ONE},
    };
    for (const Flight& f : flights) {
        Vec3 led, at = {f.target.x - f.muzzle.x, f.target.y - f.muzzle.y, f.target.z - f.muzzle.z};
        vec3_normalise(&at);
        aim_lead_target(f.muzzle, &led, f.shot_speed, f.target, f.forward, f.target_speed, f.travel);
        const double led_miss = closest_approach(f, led), plain_miss = closest_approach(f, at);
        EXPECT_LT(led_miss, 0.09375) << f.target.x << " " << f.target.z;  // within a shot's reach
        EXPECT_LT(led_miss, plain_miss / 2) << f.target.x << " " << f.target.z;
    }
}

// Muzzle and target 60000 units apart along x: a 32-bit difference would
// wrap and point the shot the other way.
TEST(LeadAim, FarTargetsKeepTheirDirection) {
    const Vec3 m = {-30000 * FIX_ONE, 0, 0}, p = {30000 * FIX_ONE, 0, 0};
    Vec3 out;
    aim_lead_target(m, &out, INT32_MAX, p, {0, 0, FIX_ONE}, 0x8000, INT32_MAX);
    EXPECT_GT(out.x, 0xFF00);
    EXPECT_EQ(out.y, 0);
    aim_lead_target(p, &out, 0x20000, m, {FIX_ONE, 0, 0}, 0x8000, 6 * FIX_ONE);
    EXPECT_LT(out.x, -0xFF00);
    // Six rounds of the fastest shot and target stay inside 64 bits.
    aim_lead_target(m, &out, INT32_MAX, p, {FIX_ONE, 0, 0}, INT32_MAX, INT32_MAX);
    EXPECT_GT(out.x, 0xFE00);
}

}  // namespace
