// Whole flights on a straight course over flat ground (the frames and
// ticks as the game main runs them): with no input the craft holds the
// course to the finish; turned away, it leaves the corridor and dies.
#include "world/flight/flight.h"

#include <gtest/gtest.h>

#include "engine/frame/frame.h"
#include "render/terrain/terrain.h"
#include "render/view/camera.h"
#include "tests/support/terrain_payloads.h"
#include "tests/world/flight_fixture.h"
#include "world/cockpit/text.h"
#include "world/effects/effects.h"
#include "world/flight/control.h"
#include "world/player/player.h"

namespace {

constexpr int TICKS_PER_FRAME = 2;

class Flight : public ::testing::Test {
protected:
    TestCourse course_{60};
    TestRecords records_;

    void SetUp() override {
        flight_fixture_reset();
        // Flat ground under the course (a map hands its own course over, so
        // it comes first).
        terrain_init();
        TestMap ground = TestMap::from(
            80, 16, [](int, int) { return 0; }, [](int, int) { return 1; });
        ground.origin[0] = ground.origin[2] = -8 * FIX_ONE;
        terrain_load_map(records_.make("Cptc", 0, ground.payload()));
        course_set(course_.record);
        course_start = 0;
        course_finish = 16 * FIX_ONE;
        flight_fixture_player();
        player_place_at_start(PLAYER_MISSILE_RELOAD);
        player_start_maneuver(MANEUVER_START);
        game_clock = 0;
    }
    void TearDown() override {
        terrain_shutdown();
        flight_fixture_teardown();
    }

    // One frame: its ticks, then the flight and the gauges.
    static void frame() {
        for (int t = 0; t < TICKS_PER_FRAME; ++t) {
            control_collect_flags();
            control_steer_tick();
            control_apply_flags();
            ++game_clock;
        }
        frame_ticks = TICKS_PER_FRAME;
        player_fly_frame();
        gauges_frame(frame_ticks);
        if (death_ticks) death_ticks += frame_ticks;
    }

    // Frames until the mission ends or the player dies (bounded).
    static int fly(int max_frames) {
        for (int f = 1; f <= max_frames; ++f) {
            frame();
            if (end_fade_ticks || death_ticks) return f;
        }
        return -1;
    }
};

TEST_F(Flight, WithoutInputTheCraftHoldsTheCourseToTheFinish) {
    EXPECT_EQ(player_course_position(), 10 * FIX_ONE);
    const int frames = fly(2000);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(end_fade_ticks, 1);
    EXPECT_EQ(death_ticks, 0);
    EXPECT_EQ(player_course_position(), 16 * FIX_ONE);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
    EXPECT_EQ(pending_status_word, 0);  // never off the path
    // Six points at 1/170 of a point a tick, give or take the nose coming up.
    EXPECT_NEAR(frames * TICKS_PER_FRAME, 6 * 170, 60);
    EXPECT_EQ(player_position.x, 16);
    EXPECT_NEAR(player_position.y, PLAYER_CLEARANCE, 1);  // no map: height 0 or -1
    Vec3 camera;
    camera_get_position(&camera);
    EXPECT_EQ(camera.z, player_position.z);
    EXPECT_GT(view_forward.z, FIX_ONE / 2);
}

TEST_F(Flight, BoostShortensTheFlightButNotOffTheCorridor) {
    control_counters[CONTROL_BOOST] = 1;
    const int frames = fly(2000);
    ASSERT_GT(frames, 0);
    EXPECT_EQ(end_fade_ticks, 1);
    EXPECT_LT(frames * TICKS_PER_FRAME, 6 * 90);
}

TEST_F(Flight, TurnedAwayTheCraftLeavesTheCorridorAndDies) {
    for (int f = 0; f < 30; ++f) {
        control_axes.x = 120;  // bank until the course is well to one side
        frame();
    }
    control_axes.x = 0;
    const int frames = fly(3000);
    ASSERT_GT(frames, 0);
    EXPECT_NE(death_ticks, 0);
    EXPECT_EQ(end_fade_ticks, 0);
    EXPECT_EQ(pending_status_word, -27);
    EXPECT_LT(gauges[GAUGE_SHIELDS].current, 300);
    EXPECT_GT(offcourse_ticks, 0);
    EXPECT_EQ(maneuver_kind, MANEUVER_DEATH_TUMBLE);
    // After the death the flight goes on, tumbling, without a fault.
    for (int f = 0; f < 200; ++f) frame();
}

TEST_F(Flight, TheCameraLooksAboveTheNoseByThePlacementsOffset) {
    ASSERT_EQ(player_record.camera_pitch_offset, 120);
    struct Case {
        Angle yaw, pitch, roll;
    };
    const Case cases[] = {{0, -400, 0}, {300, -250, 40}, {-1800, 0, -510}, {2048, 700, 5}};
    for (const Case& c : cases) {
        player_record.yaw = c.yaw;
        player_record.pitch = c.pitch;
        player_record.roll = c.roll;
        frame_ticks = 1;
        player_fly_frame();
        Angle yaw = 0, pitch = 0, roll = 0;
        camera_get_angles(&yaw, &pitch, &roll);
        EXPECT_EQ(yaw, c.yaw) << c.pitch;
        EXPECT_EQ(pitch, c.pitch + 120) << c.pitch;
        EXPECT_EQ(roll, c.roll) << c.pitch;
        EXPECT_EQ(player_record.pitch, c.pitch);  // the craft's own pitch is not moved
    }
}

TEST_F(Flight, OffPathShowsAgainOnlyOnceItsCooldownIsBelowZero) {
    // Standing just outside the border (within the 0.5 that costs shields):
    // each frame is off the path; the word comes back only when the
    // cooldown of 240, counted down by the frame's ticks, has gone below 0.
    struct Case {
        int ticks;
        int frames_between;  // frames after the first showing until the next
    };
    const Case cases[] = {{1, 241}, {2, 121}, {7, 35}, {8, 31}, {12, 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        corridor_reset();
        player_record.speed = 0;  // stays where it is
        player_record.position = {FIX_ONE + FIX_ONE / 4, 0, 12 * FIX_ONE + FIX_ONE / 2};
        player_record.yaw = player_record.pitch = player_record.roll = 0;
        frame_ticks = c.ticks;
        pending_status_word = 0;
        player_fly_frame();
        ASSERT_EQ(pending_status_word, -27);
        EXPECT_EQ(offpath_cooldown, 240);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
        int shown_after = 0;
        for (int f = 1; f <= 300 && shown_after == 0; ++f) {
            pending_status_word = 0;
            player_fly_frame();
            if (pending_status_word == -27) {
                shown_after = f;
                EXPECT_EQ(offpath_cooldown, 240);
            } else {
                ASSERT_EQ(offpath_cooldown, 240 - f * c.ticks) << f;
            }
        }
        EXPECT_EQ(shown_after, c.frames_between);
    }
    // Back inside the corridor the countdown stops once it is below 0.
    frame_ticks = 7;
    player_record.position.x = 0;
    for (int f = 0; f < 40; ++f) player_fly_frame();
    EXPECT_EQ(offpath_cooldown, 240 - 35 * 7);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
}

TEST_F(Flight, RailFlightSteersTheCameraOffThePathAndAimsIt) {
    // The path stand-in keeps the rail point at the origin with level angles.
    struct Case {
        Angle pitch, roll;
        Angle rail_pitch, rail_yaw;
    };
    const Case cases[] = {{100, -5, 100, 3}, {1500, 5, 1023, -3}, {-1500, 0, -1023, 0}, {3000, 0, -1023, 0}};
    flight_mode = FLIGHT_RAIL;
    for (const Case& c : cases) {
        player_record.pitch = c.pitch;
        player_record.roll = c.roll;
        frame_ticks = 2;
        player_rail_frame();
        EXPECT_EQ(rail_pitch, c.rail_pitch) << c.pitch;
        EXPECT_EQ(rail_yaw, c.rail_yaw) << c.roll;
        Angle y, p, r;
        player_get_angles(&y, &p, &r);
        EXPECT_EQ(p, rail_pitch);
        // Sideways and up by -16 x the roll and the pitch.
        EXPECT_EQ(viewer_position.x != 0 || viewer_position.y != 0, c.pitch != 0 || c.roll != 0);
        EXPECT_NEAR(player_position.y, PLAYER_CLEARANCE, 1);
    }
}

}  // namespace
