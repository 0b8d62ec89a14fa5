// The gauges (warnings, empties, scaling, refills, restores, burn, bars)
// and the effects of hits and deaths.
#include "world/gauges/gauges.h"

#include <gtest/gtest.h>

#include "engine/build/build_settings.h"
#include "engine/maths/rng.h"
#include "platform/sound.h"
#include "render/raster/cliprect.h"
#include "tests/support/effects_heard.h"
#include "tests/world/flight_fixture.h"
#include "world/cockpit/hud.h"
#include "world/effects/effects.h"

namespace {

// The tests start from full gauges of 300 shields, 240 thrust and 400 lasers, with the supply at 0
// of 300. No player is loaded, so the tests that hurt or kill one call flight_fixture_player
// first.
class Gauges : public ::testing::Test {
protected:
    void SetUp() override { flight_fixture_reset(); }
    void TearDown() override { flight_fixture_teardown(); }
};

TEST_F(Gauges, ConsumptionWarnsOnceBelowTheLevelAndEmptiesToTheMinimum) {
    // One consumption with its return value, the level left and whether the warning latch is set
    // afterwards. The steps run in order on one gauge, so each starts from the level and latch the
    // step before it left.
    struct Step {
        int32_t amount;
        bool ok;
        int32_t after;
        bool latched;
    };
    gauges[GAUGE_SHIELDS].current = 100;  // the warning level
    const Step steps[] = {
        {1, true, 99, false},                        // judged before: 100 is not below
        {1, true, 98, true},                         // the warning sounds now
        {1, true, 97, true},                         // and not again
        {20, true, 77, true}, {90, false, 0, true},  // more than is left: empty, fails
        {1, false, 0, true},
    };
    // The level is tested before the amount is taken off, so the step from 100 to 99 leaves the
    // latch clear and the next one sets it. At 77 a request for 90 takes what there is, leaves 0
    // rather than a negative level, and returns false.
    for (const Step& s : steps) {
        EXPECT_EQ(shields_consume(s.amount), s.ok) << s.amount;
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, s.after);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].warning_latch != 0, s.latched);
    }
    // The gauge stands at 0 here, so the refill brings it to 200. The next consumption then finds
    // it above the warning level of 100.
    gauges_refill(0, 200, 0, 0);
    EXPECT_TRUE(shields_consume(1));
    EXPECT_EQ(gauges[GAUGE_SHIELDS].warning_latch, 0);  // back above: cleared
}

TEST_F(Gauges, ScalingByPercentages) {
    struct Case {
        int32_t percent;
        int32_t max, warning, scale;
    };
    // The maximum and the warning level grow with the percentage while the bar scale shrinks by
    // it, so a full gauge still draws nearly the same bar. At 160 percent, 240 becomes 384, 80
    // becomes 128 and 12015 / 1.6 gives 7509. At INT32_MAX percent the maximum is held at
    // INT32_MAX, while the warning level, 80 x INT32_MAX / 100, still fits.
    const Case cases[] = {
        {85, 204, 68, 14135},  {160, 384, 128, 7509},
        {100, 240, 80, 12015}, {0, 240, 80, 12015},                    // 0 or less counts as 100
        {-50, 240, 80, 12015}, {INT32_MAX, INT32_MAX, 1717986917, 0},  // saturates, no overflow
    };
    for (const Case& c : cases) {
        gauges_reset();
        gauge_scale(c.percent, GAUGE_THRUST);
        const Gauge& g = gauges[GAUGE_THRUST];
        EXPECT_EQ(g.max, c.max) << c.percent;
        EXPECT_EQ(g.current, c.max) << c.percent;
        EXPECT_EQ(g.warning_level, c.warning) << c.percent;
        EXPECT_EQ(g.bar_scale, c.scale) << c.percent;
    }
    gauges_reset();
    gauges_scale_all(85);
    // Rounding the scale down can cost a full bar its last pixel: 204 x 14135 >> 15 is 87, where
    // the unscaled 240 x 12015 >> 15 is 88. The product is taken in 64 bits because a large
    // maximum could overflow 32.
    EXPECT_EQ((int64_t{gauges[GAUGE_THRUST].max} * gauges[GAUGE_THRUST].bar_scale) >> 15, 87);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].max, 255);
    EXPECT_EQ(gauges[GAUGE_SUPPLY].current, 0);
}

TEST_F(Gauges, RefillAndRestoreStayInRange) {
    gauges[GAUGE_THRUST].current = 10;
    gauges[GAUGE_LASERS].current = 390;
    // Amounts are added to what is there and capped at the maximum: lasers 390 + 50 stop at 400,
    // while thrust 10 + 20 gives a plain 30.
    gauges_refill(500, 1, 50, 20);  // supply, shields, lasers, thrust
    EXPECT_EQ(gauges[GAUGE_SUPPLY].current, 300);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
    EXPECT_EQ(gauges[GAUGE_LASERS].current, 400);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 30);
    // Thrust holds 30, so a plain 32-bit sum with INT32_MAX would overflow. The cap has to hold
    // without forming that sum.
    gauges_refill(0, 0, 0, INT32_MAX);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 240);

    // A restore replaces the levels instead of adding to them, and clamps each to the range from 0
    // to its maximum. Its arguments run shields, thrust, lasers, unlike those of gauges_refill.
    struct Case {
        int32_t shields, thrust, lasers;
        int32_t want_shields, want_thrust, want_lasers;
    };
    const Case cases[] = {
        {150, 77, 3, 150, 77, 3},                                        // in range: exact
        {300, 240, 400, 300, 240, 400}, {200, 128, 130, 200, 128, 130},  // a bar over 127 stays positive
        {-5, INT32_MIN, -1, 0, 0, 0},   {301, INT32_MAX, 100000, 300, 240, 400},
    };
    for (const Case& c : cases) {
        gauges_restore(c.shields, c.thrust, c.lasers);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, c.want_shields);
        EXPECT_EQ(gauges[GAUGE_THRUST].current, c.want_thrust);
        EXPECT_EQ(gauges[GAUGE_LASERS].current, c.want_lasers);
    }
    int32_t s = 0, t = 0, l = 0;
    gauges_get_max(&s, &t, &l);
    EXPECT_EQ(s, 300);
    EXPECT_EQ(t, 240);
    EXPECT_EQ(l, 400);
}

TEST_F(Gauges, TheBurnTakesOneThrustUnitAtATime) {
    ASSERT_TRUE(thrust_set_burn(SPEED_NORMAL));
    EXPECT_EQ(thrust_burn_rate, 512);
    // At 512 a tick, 128 ticks add up to exactly 0x10000, and a unit is taken only once the sum is
    // above that. The 129th tick takes it.
    for (int frame = 0; frame < 128; ++frame) gauges_frame(1);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 240);  // 0x10000 is not above 0x10000
    gauges_frame(1);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 239);
    // These 24 ticks add 12288, well short of another unit, so the level stays at 239.
    gauges_frame(12);
    gauges_frame(12);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 239);
    gauges[GAUGE_THRUST].current = 0;
    // With no thrust left the call returns false, yet the new burn rate is still set.
    EXPECT_FALSE(thrust_set_burn(SPEED_BOOST));
    EXPECT_EQ(thrust_burn_rate, 1365);
}

TEST_F(Gauges, UnlimitedGaugesAreNeverConsumed) {
    gauges_set_unlimited(1);
    EXPECT_TRUE(thrust_set_burn(SPEED_BOOST));
    EXPECT_EQ(thrust_burn_rate, 1365);
    // 200 frames of 12 ticks at 1365 add up to 3276000, almost 50 units of 0x10000, so a gauge
    // that was still being consumed would clearly show it.
    for (int frame = 0; frame < 200; ++frame) gauges_frame(12);
    EXPECT_EQ(gauges[GAUGE_THRUST].current, 240);
    EXPECT_TRUE(shields_consume(1000));
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
    // Even an empty gauge allows the boost while the gauges are unlimited, unlike in the limited
    // case, where zero thrust makes the same call return false.
    gauges[GAUGE_THRUST].current = 0;
    EXPECT_TRUE(thrust_set_burn(SPEED_BOOST));
}

TEST_F(Gauges, BarsAreSentWhenTheirWholeLengthChanges) {
    gauges_frame(0);
    EXPECT_EQ(gauges[GAUGE_THRUST].bar_last, 44);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].bar_last, 44);
    // bar_last counts at half the scale of an 88 pixel bar. For 100 units 100 x 12015 >> 15 is 36,
    // and for 101 it is 37; halved, both give 18, so the second change does not alter it.
    gauges[GAUGE_THRUST].current = 100;
    gauges_frame(0);
    EXPECT_EQ(gauges[GAUGE_THRUST].bar_last, 18);
    gauges[GAUGE_THRUST].current = 101;  // the same whole length
    gauges_frame(0);
    EXPECT_EQ(gauges[GAUGE_THRUST].bar_last, 18);
}

TEST_F(Gauges, EachGaugeSoundsItsWarningOnceAndItsEmptyOnce) {
    // Thrust, lasers and shields each have their own sound for both.
    struct Case {
        int gauge;
        SoundEffectId sound;
    };
    const Case cases[] = {{GAUGE_THRUST, 8}, {GAUGE_LASERS, 6}, {GAUGE_SHIELDS, 7}};
    EffectsHeard heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        gauges_reset();
        // A reference into the shared gauges, so the levels set through g are the ones
        // gauge_consume works on.
        Gauge& g = gauges[c.gauge];
        g.current = g.warning_level;
        EXPECT_TRUE(gauge_consume(c.gauge, 1));  // judged before: at the level is not below it
        EXPECT_EQ(heard.take(), std::vector<int>{});
        EXPECT_TRUE(gauge_consume(c.gauge, 1));
        EXPECT_EQ(heard.take(), std::vector<int>{c.sound});
        EXPECT_TRUE(gauge_consume(c.gauge, 1));
        EXPECT_EQ(heard.take(), std::vector<int>{});
        // The warning has already sounded and its latch is still set, so emptying the gauge from
        // here gives a single sound.
        g.current = 3;
        EXPECT_FALSE(gauge_consume(c.gauge, 5));  // more than is left: empty
        EXPECT_EQ(heard.take(), std::vector<int>{c.sound});
        EXPECT_FALSE(gauge_consume(c.gauge, 1));  // already empty: silent
        EXPECT_EQ(heard.take(), std::vector<int>{});
        // Back at the level the warning is rearmed; falling below and
        // emptying in one consumption sounds both.
        g.current = g.warning_level;
        EXPECT_TRUE(gauge_consume(c.gauge, 2));
        // Setting the level directly skips the warning that a consumption would have given. The
        // next call finds 2 below the level and sounds the warning, then finds 9 more than 2 and
        // sounds the empty, both with the same id.
        g.current = 2;
        EXPECT_FALSE(gauge_consume(c.gauge, 9));
        EXPECT_EQ(heard.take(), (std::vector<int>{c.sound, c.sound}));
    }
}

TEST_F(Gauges, BarsAreWholePixelsOfEachBuildsWidth) {
    // Half the thrust, full lasers, a quarter of the shields: the bar of
    // the 640-wide programs is 88 pixels long, the 320-wide ones' 44.
    struct Case {
        int build;
        int32_t thrust, lasers, shields;
    };
    const Case cases[] = {
        {0, 44, 88, 22}, {1, 22, 44, 11}, {2, 44, 88, 22}, {3, 22, 44, 11}, {4, 22, 44, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        build_select_index(c.build);
        gauges_reset();
        // Builds 1, 3 and 4 expect the same lengths, so a value left by the build before could
        // pass for a new one. -1 is no valid length and shows up a bar that was not sent.
        for (StatusBar& bar : status_bars) bar.length = -1;
        gauges[GAUGE_THRUST].current = 120;
        gauges[GAUGE_SHIELDS].current = 75;
        gauges_frame(0);
        EXPECT_EQ(status_bars[BAR_THRUST].length, c.thrust);
        EXPECT_EQ(status_bars[BAR_LASERS].length, c.lasers);
        EXPECT_EQ(status_bars[BAR_SHIELDS].length, c.shields);
    }
    build_select_index(0);
}

TEST_F(Gauges, HitsShakeAndFlashUntilTheDeathSequence) {
    flight_fixture_player();
    player_damage(10, true);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 290);
    EXPECT_EQ(shake_frames, 7);
    EXPECT_EQ(view_flash_colour, HIT_FLASH_COLOUR);
    // Each step uses up one frame of the shake, and the step after the last one puts both offsets
    // back to 0.
    for (int f = 0; f < 7; ++f) view_shake_step();
    EXPECT_EQ(shake_frames, 0);
    view_shake_step();
    EXPECT_EQ(view_shake_offset_x, 0);
    EXPECT_EQ(view_shake_offset_y, 0);

    // The flash of the first hit is cleared by hand, so that the 0 checked below shows that the
    // fatal hit sets none.
    view_flash_colour = 0;
    gauges[GAUGE_SHIELDS].current = 10;
    player_damage(20, true);  // the shields fail
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 0);
    EXPECT_EQ(death_ticks, 1);
    EXPECT_EQ(view_flash_colour, 0);
    // The refill lifts the shields from 0 to 300. Both later hits of 5 are still charged, which
    // gives 290, although the death sequence keeps them off the screen.
    gauges_refill(0, 300, 0, 0);
    player_damage(5, true);  // during the death sequence: nothing on screen
    EXPECT_EQ(shake_frames, 0);
    EXPECT_EQ(view_flash_colour, 0);
    player_damage_quiet(5);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 290);
}

TEST_F(Gauges, AHitSoundsAHighExplosionAndTheDeathTheLowKindFour) {
    // Each explosion kind plays at its own pitch: kinds 0-5 from the low
    // slot (5000 Hz + 1400 a kind), 6-10 from the high one (18000 + 1750).
    EffectsHeard heard;
    flight_fixture_player();
    // Tells whether the slot's buffer is playing and hands its frequency out through hz. The
    // frequency is asked for whatever the status is, so the high slot's value has to be checked
    // before the low slot is queried.
    const auto playing = [](int slot, uint32_t* hz) {
        uint32_t status = 0;
        plat::sound_buffer_get_status(sound_slot_buffer(slot), &status);
        plat::sound_buffer_get_frequency(sound_slot_buffer(slot), hz);
        return (status & plat::DSBSTATUS_PLAYING) != 0;
    };
    uint32_t hz = 0;
    // 16807 & 3 is 3, so the hit plays kind 9: 18000 + 3 x 1750 = 23250 Hz. The death has the
    // fixed kind 4: 5000 + 4 x 1400 = 10600 Hz.
    rng_seed(1);  // the first draw is 16807: kind 6 + 3
    player_damage(10, true);
    EXPECT_TRUE(playing(SOUND_SLOT_EXPLOSION_HIGH, &hz));
    EXPECT_EQ(hz, 23250u);
    EXPECT_FALSE(playing(SOUND_SLOT_EXPLOSION_LOW, &hz));
    player_killed();
    EXPECT_TRUE(playing(SOUND_SLOT_EXPLOSION_LOW, &hz));
    EXPECT_EQ(hz, 10600u);  // kind 4
}

TEST_F(Gauges, TheShakeDrawsYThenXWithStrongThenWeakMasks) {
    // Park-Miller from seed 1: each frame draws y first, then x; four
    // frames of masks 6 and 7, then three of 2 and 5.
    struct Frame {
        int x, y;
    };
    // In the first frame y is 16807 & 6 = 6 and x is 282475249 & 7 = 1. In the fifth, the first
    // weak one, y is 1458777923 & 2 = 2 and x is 2007237709 & 5 = 5. The last frame still draws
    // twice, and its masks happen to give 0 for both.
    const Frame frames[] = {{1, 6}, {2, 0}, {0, 2}, {6, 0}, {5, 2}, {5, 0}, {0, 0}};
    rng_seed(1);
    shake_frames = 7;
    for (int f = 0; f < 7; ++f) {
        view_shake_step();
        EXPECT_EQ(view_shake_offset_x, frames[f].x) << f;
        EXPECT_EQ(view_shake_offset_y, frames[f].y) << f;
        EXPECT_EQ(shake_frames, 6 - f);
    }
    view_shake_step();  // no shake left: no draw
    EXPECT_EQ(view_shake_offset_x, 0);
    EXPECT_EQ(view_shake_offset_y, 0);
    EXPECT_EQ(shake_frames, 0);
    // Seven frames of two draws use up 14 numbers. Getting the 15th here proves that the eighth
    // step took none, which would shift every later random choice.
    EXPECT_EQ(rng_next(), 114807987);  // the 15th draw from seed 1
}

TEST_F(Gauges, TheShakeClipsToTheViewOfEachBuild) {
    struct Case {
        int build;
        int32_t right, bottom;
    };
    const Case cases[] = {{0, 639, 335}, {1, 319, 167}, {2, 639, 335}, {3, 319, 127}, {4, 319, 167}};
    // The clip rectangle is shared by all drawing, so it is saved here and put back at the end.
    const ClipRect before = cliprect_current();
    for (const Case& c : cases) {
        // No shake, a weak one and a strong one: the clip must be set to the view in all three.
        // The odd rectangle 5, 6, 7, 8 matches no expected edge, so a step that left the clip
        // alone would fail.
        for (int shake : {0, 2, 7}) {
            build_select_index(c.build);
            canvas_set_clip(5, 6, 7, 8);
            shake_frames = shake;
            view_shake_step();
            const ClipRect clip = cliprect_current();
            EXPECT_EQ(clip.left, 0) << c.build << " " << shake;
            EXPECT_EQ(clip.top, 0) << c.build << " " << shake;
            EXPECT_EQ(clip.right, c.right) << c.build << " " << shake;
            EXPECT_EQ(clip.bottom, c.bottom) << c.build << " " << shake;
        }
    }
    build_select_index(0);
    canvas_set_clip(before.left, before.top, before.right, before.bottom);
}

TEST_F(Gauges, ADeathStartsOnceWhateverKillsThePlayerInTheSameTick) {
    PlayerRecord& p = flight_fixture_player();
    p.roll = 100;
    gauges[GAUGE_THRUST].current = 0;
    gauges[GAUGE_SHIELDS].current = 1;
    player_killed();
    // One step moves the yaw animation on from its start, so that a second start of the manoeuvre
    // could show in its offset or base.
    maneuver_step_axis(MANEUVER_AXIS_YAW, &p.yaw);
    // A copy, not a reference: it has to keep the values from before the second and third cause of
    // death.
    const AngleAnimator yaw = angle_animators[MANEUVER_AXIS_YAW];
    player_damage(50, true);  // a hit kills too
    player_killed();
    EXPECT_EQ(death_ticks, 1);
    EXPECT_EQ(angle_animators[MANEUVER_AXIS_YAW].offset, yaw.offset);  // not started again
    EXPECT_EQ(angle_animators[MANEUVER_AXIS_YAW].base, yaw.base);
}

TEST_F(Gauges, BrightnessIsCappedAndANegativeLevelOnlyAsks) {
    // The return value is the level in force after the call. Levels above 31 are cut to 31, and a
    // negative one changes nothing, so -1 reads back the 12 set before.
    EXPECT_EQ(brightness_set(12), 12);
    EXPECT_EQ(brightness_set(-1), 12);
    EXPECT_EQ(brightness_set(99), 31);
    EXPECT_EQ(gray_level, 31);
}

}  // namespace
