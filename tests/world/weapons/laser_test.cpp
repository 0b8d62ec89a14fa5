// Laser bolts: the guns in turn, ageing on the tick, the hit when a bolt
// has flown as far as the target, and the end of bolts that ran past the
// laser image (never past the nine-entry offset table).
#include "world/weapons/laser.h"

#include <gtest/gtest.h>

#include "tests/world/weapons/weapons_fixture.h"
#include "world/cockpit/hud.h"

namespace {

class Lasers : public ::testing::Test {
protected:
    void SetUp() override { weapons_reset(); }
};

TEST_F(Lasers, GunsFireInTurnFromTheLeftWithTheirSound) {
    SoundRecorder sound;
    const std::vector<std::string> shot = sound.of_laser();
    ASSERT_FALSE(shot.empty());
    hud_fire_laser();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], 0);
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], LASER_BOLT_IDLE);
    EXPECT_EQ(sound.take(), shot);
    hud_advance_bolts();
    hud_fire_laser();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], 1);
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], 0);
    EXPECT_EQ(sound.take(), shot);
    hud_fire_laser();  // the left gun again, its bolt starting over
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], 0);
    EXPECT_EQ(laser_gun_side, 0);
}

TEST_F(Lasers, OnlyLiveBoltsAgeAndAgesDoNotWrap) {
    laser_bolt_age[LASER_BOLT_LEFT] = LASER_BOLT_IDLE;
    laser_bolt_age[LASER_BOLT_RIGHT] = 4;
    hud_advance_bolts();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], LASER_BOLT_IDLE);
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], 5);
    laser_bolt_age[LASER_BOLT_RIGHT] = INT32_MAX;
    hud_advance_bolts();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], INT32_MAX);
}

TEST_F(Lasers, ABoltHitsOnceItHasFlownFartherThanTheTarget) {
    struct Case {
        int32_t left, right;
        Fixed distance;
        bool hit;
        int32_t left_after, right_after;
    };
    const Case cases[] = {
        {1, 3, 0x8000, true, 1, LASER_BOLT_IDLE},               // right 1.125 > 0.5; left 0.375 is not
        {1, 3, 0x6000, true, 1, LASER_BOLT_IDLE},               // 1.125 > 0.375; 0.375 is not above it
        {2, 3, 0x6000, true, LASER_BOLT_IDLE, LASER_BOLT_IDLE}, // both have passed: both used up
        {1, 1, 0x6000, false, 1, 1},                            // exactly as far: not yet
        {4, LASER_BOLT_IDLE, 0x18000, false, 4, LASER_BOLT_IDLE},
        {5, LASER_BOLT_IDLE, 0x18000, true, LASER_BOLT_IDLE, LASER_BOLT_IDLE},
        {0, 0, -FIX_ONE, false, 0, 0},                          // a bolt of age 0 has not left
        {LASER_BOLT_IDLE, LASER_BOLT_IDLE, INT32_MIN, false, LASER_BOLT_IDLE, LASER_BOLT_IDLE},
        {INT32_MAX, LASER_BOLT_IDLE, INT32_MAX, true, LASER_BOLT_IDLE, LASER_BOLT_IDLE},
    };
    for (const Case& c : cases) {
        laser_bolt_age[LASER_BOLT_LEFT] = c.left;
        laser_bolt_age[LASER_BOLT_RIGHT] = c.right;
        EXPECT_EQ(hud_test_bolt_hit(c.distance), c.hit) << c.left << " " << c.right << " " << c.distance;
        EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], c.left_after) << c.left << " " << c.distance;
        EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], c.right_after) << c.right << " " << c.distance;
    }
}

// Frames of 3 ticks: a bolt's age jumps 0, 3, 6, 9, 12 between the
// frames' checks, so it can pass the frame count unseen; the check ends it
// at the first frame where it is at or past min(frame count, 9), so no age
// of 9 or more is ever drawn. No image (0 frames) keeps the nine ticks of
// flight so the shot still hits.
TEST_F(Lasers, BoltsEndAtTheImageFramesOrTheTableWhicheverIsFewer) {
    struct Case {
        int32_t frame_count;
        int32_t end_age;
        int32_t last_drawn_age;  // with 3 ticks a frame
    };
    const Case cases[] = {{0, 9, 6}, {1, 1, 0}, {9, 9, 6}, {12, 9, 6}, {4, 4, 3}, {-5, 9, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(laser_bolt_end_age(c.frame_count), c.end_age) << c.frame_count;
        lasers_reset();
        hud_fire_laser();
        int32_t last_drawn = LASER_BOLT_IDLE;
        for (int frame = 0; frame < 10; ++frame) {
            hud_end_bolts(c.frame_count);
            const int32_t age = laser_bolt_age[LASER_BOLT_LEFT];
            if (age == LASER_BOLT_IDLE) break;
            EXPECT_LT(age, LASER_BOLT_AGES);
            last_drawn = age;
            for (int tick = 0; tick < 3; ++tick) hud_advance_bolts();
        }
        EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], LASER_BOLT_IDLE) << c.frame_count;
        EXPECT_EQ(last_drawn, c.last_drawn_age) << c.frame_count;
    }
}

// The frame's bolt pass without a laser or crosshair image: nothing to
// draw, yet the bolts still end at the table's nine ages (so a shot keeps
// its flight time and cannot hit long after).
TEST_F(Lasers, WithoutTheImagesTheFrameStillEndsBoltsAtTheTable) {
    hud_forget_images();
    hud_fire_laser();
    hud_fire_laser();
    for (int tick = 0; tick < 8; ++tick) hud_advance_bolts();
    laser_bolt_age[LASER_BOLT_RIGHT] = 9;
    hud_draw_bolts();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], 8);
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], LASER_BOLT_IDLE);
    hud_advance_bolts();
    hud_draw_bolts();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], LASER_BOLT_IDLE);
}

}  // namespace
