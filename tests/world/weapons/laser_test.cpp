// Laser bolts: the guns in turn, ageing on the tick, the hit when a bolt
// has flown as far as the target, and the end of bolts that ran past the
// laser image (never past the nine-entry offset table).
#include "world/weapons/laser.h"

#include <gtest/gtest.h>

#include "engine/build/build_settings.h"
#include "render/colour/colour.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/screen_canvas.h"
#include "tests/world/weapons/weapons_fixture.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/radar.h"

namespace {

class Lasers : public ::testing::Test {
protected:
    void SetUp() override { weapons_reset(); }
    void TearDown() override { weapons_teardown(); }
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
        {1, 3, 0x8000, true, 1, LASER_BOLT_IDLE},                // right 1.125 > 0.5; left 0.375 is not
        {1, 3, 0x6000, true, 1, LASER_BOLT_IDLE},                // 1.125 > 0.375; 0.375 is not above it
        {2, 3, 0x6000, true, LASER_BOLT_IDLE, LASER_BOLT_IDLE},  // both have passed: both used up
        {1, 1, 0x6000, false, 1, 1},                             // exactly as far: not yet
        {4, LASER_BOLT_IDLE, 0x18000, false, 4, LASER_BOLT_IDLE},
        {5, LASER_BOLT_IDLE, 0x18000, true, LASER_BOLT_IDLE, LASER_BOLT_IDLE},
        {0, 0, -FIX_ONE, false, 0, 0},  // a bolt of age 0 has not left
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

// --- drawing --------------------------------------------------------------------

// Bolts of age k are 6 x 3 rectangles, the left one (sub-image 0) in
// 0x0100 + k, the right one (sub-image 1) in 0x0200 + k.
constexpr uint16_t LEFT_BOLT = 0x0100, RIGHT_BOLT = 0x0200;
constexpr uint16_t CROSSHAIR_FREE = 0x0300, CROSSHAIR_LOCKED = 0x0400;

Bytes bolt_payload() {
    Bytes p = ccb_item(48, 24);
    const Bytes a = anim_item(LASER_BOLT_AGES);
    p.insert(p.end(), a.begin(), a.end());
    for (int age = 0; age < LASER_BOLT_AGES; ++age) {
        const Bytes pdat = image_item("PDAT", sprite_bytes({{6, 3, static_cast<uint16_t>(LEFT_BOLT + age)},
                                                            {6, 3, static_cast<uint16_t>(RIGHT_BOLT + age)}}));
        p.insert(p.end(), pdat.begin(), pdat.end());
    }
    return p;
}

struct Pixel {
    int x = -1, y = -1;
    int count = 0;
};

// The first pixel of a colour in reading order (a rectangle's top-left
// corner) and how many there are.
Pixel find(const ScreenCanvas& screen, uint16_t colour) {
    Pixel p;
    for (int y = 0; y < build->screen_height; ++y) {
        for (int x = 0; x < build->screen_width; ++x) {
            if (screen.at(x, y) != colour) continue;
            if (p.count++ == 0) p.x = x, p.y = y;
        }
    }
    return p;
}

struct DrawBuild {
    int index;
    int aim_x, aim_y;  // the crosshair's centre
    int shift;         // the 320-wide programs halve the bolt offsets
};
constexpr DrawBuild DRAW_BUILDS[] = {{0, 320, 120, 0}, {1, 160, 60, 1}};

class LaserDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        weapons_reset();
        display_rgb565 = 0;  // colours as they are
        radar_jam_counter = 0;
    }
    void TearDown() override {
        hud_release_images();
        radar_jam_counter = 0;
        weapons_teardown();
    }
};

// Each live bolt's sprite of its age: the left one's left edge at
// aim x - left x, the right one's at aim x + right x, both at aim y + y.
TEST_F(LaserDrawing, BoltsAreDrawnAtTheOffsetsOfTheirAge) {
    struct Offset {
        int right_x, left_x, y;
    };
    const Offset offsets[LASER_BOLT_AGES] = {{128, 256, 96}, {128, 256, 96}, {64, 130, 48}, {32, 66, 24}, {16, 34, 12},
                                             {8, 18, 6},     {4, 10, 2},     {2, 6, 0},     {0, 4, 0}};
    for (const DrawBuild& b : DRAW_BUILDS) {
        build_select_index(b.index);
        hud_release_images();
        hud_load_laser_frames(make_record("2laz", 0, 0, "", bolt_payload()));
        ASSERT_EQ(laser_image.frame_count, LASER_BOLT_AGES);
        for (int age = 0; age < LASER_BOLT_AGES; ++age) {
            ScreenCanvas screen;
            laser_bolt_age[LASER_BOLT_LEFT] = laser_bolt_age[LASER_BOLT_RIGHT] = age;
            hud_draw_bolts();
            const Offset& o = offsets[age];
            const Pixel left = find(screen, static_cast<uint16_t>(LEFT_BOLT + age));
            const Pixel right = find(screen, static_cast<uint16_t>(RIGHT_BOLT + age));
            EXPECT_EQ(left.x, b.aim_x - (o.left_x >> b.shift)) << b.index << " age " << age;
            EXPECT_EQ(left.y, b.aim_y + (o.y >> b.shift)) << b.index << " age " << age;
            EXPECT_EQ(right.x, b.aim_x + (o.right_x >> b.shift)) << b.index << " age " << age;
            EXPECT_EQ(right.y, b.aim_y + (o.y >> b.shift)) << b.index << " age " << age;
            EXPECT_EQ(right.count, 18) << b.index << " age " << age;  // drawn last, whole
            // Nothing of another age or of the crosshair.
            EXPECT_EQ(screen.count_not(0, 0, build->screen_width, build->screen_height, 0), left.count + right.count);
            EXPECT_TRUE(screen.guards_intact());
            EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT], age);  // still flying
        }
    }
}

TEST_F(LaserDrawing, OnlyLiveBoltsAreDrawn) {
    hud_load_laser_frames(make_record("2laz", 0, 0, "", bolt_payload()));
    ScreenCanvas screen;
    laser_bolt_age[LASER_BOLT_LEFT] = LASER_BOLT_IDLE;
    laser_bolt_age[LASER_BOLT_RIGHT] = 3;
    hud_draw_bolts();
    EXPECT_EQ(find(screen, RIGHT_BOLT + 3).count, 18);
    EXPECT_EQ(screen.count_not(0, 0, build->screen_width, build->screen_height, 0), 18);
}

// The crosshair, centred on the aim point, shows sub-image 1 while the
// lock light is on (a lockable target and the radar not jammed), else 0.
TEST_F(LaserDrawing, TheCrosshairShowsTheLockWhileTheLockLightIsOn) {
    struct Case {
        uint8_t lockable;
        int32_t jam_counter;
        uint16_t colour;
    };
    const Case cases[] = {
        {0, 0, CROSSHAIR_FREE},  {1, 0, CROSSHAIR_LOCKED}, {1, 25, CROSSHAIR_LOCKED},  // clear between jams
        {1, -1, CROSSHAIR_FREE},                                                       // jammed: no lock light
        {0, 25, CROSSHAIR_FREE},
    };
    for (const DrawBuild& b : DRAW_BUILDS) {
        build_select_index(b.index);
        hud_release_images();
        hud_load_crosshair(
            make_record("2sig", 0, 0, "", sprite_payload(8, 8, {{8, 8, CROSSHAIR_FREE}, {8, 8, CROSSHAIR_LOCKED}})));
        for (const Case& c : cases) {
            ScreenCanvas screen;
            gun_target_lockable = c.lockable;
            radar_jam_counter = c.jam_counter;
            hud_draw_bolts();
            const Pixel p = find(screen, c.colour);
            EXPECT_EQ(p.x, b.aim_x - 4) << b.index << " " << int{c.lockable} << " " << c.jam_counter;
            EXPECT_EQ(p.y, b.aim_y - 4) << b.index << " " << int{c.lockable} << " " << c.jam_counter;
            EXPECT_EQ(p.count, 64) << b.index << " " << int{c.lockable} << " " << c.jam_counter;
            EXPECT_TRUE(screen.guards_intact());
        }
    }
}

}  // namespace
