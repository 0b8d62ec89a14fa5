// The course: its copy and count, the point walk, the start placement,
// course control, the corridor test, the closing behind the player, the
// points left and the finish.
#include "world/course/course.h"

#include <gtest/gtest.h>

#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/script/var.h"
#include "tests/support/effects_heard.h"
#include "tests/support/mission_fixture.h"
#include "tests/world/flight_fixture.h"
#include "world/cockpit/radar.h"
#include "world/cockpit/text.h"
#include "world/effects/effects.h"

namespace {

// Runs the course code on straight test courses whose points lie one FIX_ONE apart along z, so
// expected positions can be worked out by hand. A course position holds the point number in whole
// FIX_ONE units and the way past that point in the fraction. Tests install a course with
// course_set, place a player, then read the globals the course code leaves behind: current course,
// start, finish and window. The derived Corridor fixture adds a 40-point course and a frame step
// that runs progress before the corridor test. Resetting the fixture comes before installing a
// course.
class CourseTest : public ::testing::Test {
protected:
    void SetUp() override { flight_fixture_reset(); }
    void TearDown() override { flight_fixture_teardown(); }

    // A record with this payload, in the arena like a dispatched one.
    static StreamRecord* control_record(const std::vector<uint8_t>& payload) {
        auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord) + 16, MEM_MODE_ARENA));
        *r = {};
        // The record borrows the bytes, so the caller's vector must stay alive and unchanged for
        // as long as the record is read.
        r->payload = payload.data();
        r->payload_length = static_cast<uint32_t>(payload.size());
        return r;
    }

    static void control(std::vector<int32_t> words, size_t bytes) {
        std::vector<uint8_t> payload;
        for (int32_t w : words) put_le32(payload, w);
        // Cuts the payload, or pads it with zeros, to the exact byte count. Three words cut to 5
        // bytes leave the first word whole and one byte of the second.
        payload.resize(bytes);
        StreamRecord* r = control_record(payload);
        course_control_load(r);
        // Loading leaves the record with its caller, so it is given back here, while the payload
        // it points to still exists.
        mem_free(r);
    }

    // The player at (x, z) with its course position found from the hint.
    static PlayerRecord& at(Fixed x, Fixed z, CoursePosition hint) {
        // An existing player is kept with the rest of its state; a new one is made only when there
        // is none.
        PlayerRecord& p = the_player ? player_record : flight_fixture_player();
        p.position = {x, 0, z};
        p.course_position = course_locate_player(p.position, hint);
        return p;
    }
};

TEST_F(CourseTest, TheWalkFindsTheLastPlaneCrossed) {
    // Twenty points, half width 1.0, with point 0 numbered 100. That offset shows whether
    // positions and plain indexes are kept apart: z = 5.0 is index 5 but position 105.0.
    TestCourse c(20, FIX_ONE, 100 * FIX_ONE);
    course_set(c.record);
    ASSERT_NE(course_current, nullptr);
    struct Case {
        Fixed z;
        int hint;
        int index;
        Fixed fraction;
    };
    // The index stays between 1 and 19, and the fraction takes up whatever lies beyond. At z = -40
    // the index is 1 and the fraction -40 - 1 = -41; at z = 90 it is 19 and 90 - 19 = 71.
    const Case cases[] = {
        {5 * FIX_ONE, 5, 5, 0},                // on the plane: past it
        {5 * FIX_ONE - 1, 5, 4, FIX_ONE - 1},  // walks back one
        {12 * FIX_ONE + 300, 3, 12, 300},      // walks forward
        {2 * FIX_ONE, 15, 2, 0},
        {-40 * FIX_ONE, 10, 1, -41 * FIX_ONE},  // clamped at 1
        {90 * FIX_ONE, 10, 19, 71 * FIX_ONE},   // clamped at count - 1
        {7 * FIX_ONE, -1000, 7, 0},             // a hint far off the course
        {7 * FIX_ONE, 100000, 7, 0},
    };
    for (const Case& k : cases) {
        const PlayerRecord& p = at(0, k.z, (100 + k.hint) * FIX_ONE);
        EXPECT_EQ(p.course_position, (100 + k.index) * FIX_ONE) << k.z;
        EXPECT_EQ(player_course_fraction, k.fraction) << k.z;
        // The two lookups report the same place differently: the player's gives the whole point
        // and leaves the fraction in a global, while this one returns their sum.
        EXPECT_EQ(course_locate({0, 0, k.z}, (100 + k.hint) * FIX_ONE), (100 + k.index) * FIX_ONE + k.fraction);
    }
}

TEST_F(CourseTest, TheCountIsTheSmallestOfHeaderAndItemsAndTwoAtLeast) {
    struct Case {
        int points;
        uint32_t header;
        int32_t edge_bytes_cut;
        uint32_t count;  // 0: no course
    };
    // Cutting 30 bytes from the edges leaves enough for 8 points, which beats the header's 10. A
    // huge header count is held to the 10 points present, and a result below two gives no course
    // at all.
    const Case cases[] = {
        {10, 10, 0, 10}, {10, 50, 0, 10}, {10, 4, 0, 4}, {10, 10, 30, 8},
        {10, 1, 0, 0},   {1, 1, 0, 0},    {10, 0, 0, 0}, {10, UINT32_MAX - 1, 0, 10},
    };
    for (const Case& k : cases) {
        TestCourse c(k.points, FIX_ONE, 0, k.header);
        c.record.edge_bytes -= static_cast<uint32_t>(k.edge_bytes_cut);
        course_set(c.record);
        if (k.count == 0) {
            EXPECT_EQ(course_current, nullptr) << k.header;
            // Without a course the hint is ignored and the position is 0.
            EXPECT_EQ(course_locate_player(flight_fixture_player().position, 5 * FIX_ONE), 0);
            continue;
        }
        ASSERT_NE(course_current, nullptr) << k.header;
        EXPECT_EQ(course_current->count, k.count);
        // z = 50 lies past the end of every course in the table, so the walk stops at the last
        // point and shows the count it really used.
        const PlayerRecord& p = at(0, 50 * FIX_ONE, 0);
        EXPECT_EQ(p.course_position, static_cast<int32_t>(k.count - 1) * FIX_ONE);
    }
    TestCourse none(5);
    // Missing points also give no course, and the one installed by the last case above does not
    // stay behind.
    none.record.points = nullptr;
    course_set(none.record);
    EXPECT_EQ(course_current, nullptr);
}

// The course's native copy takes no arena block (the map record's items
// are the course); a new course replaces it, the shut-down gives it back.
TEST_F(CourseTest, TheCourseTakesNoArenaBlock) {
    const int blocks = allocated_blocks();
    const int views = native_views_held();
    TestCourse first(12), second(30);
    course_set(first.record);
    course_set(second.record);
    ASSERT_NE(course_current, nullptr);
    EXPECT_EQ(course_current->count, 30u);
    EXPECT_EQ(allocated_blocks(), blocks);
    // One view more than before, not two: installing the second course released the copy of the
    // first.
    EXPECT_EQ(native_views_held(), views + 1);
    course_shutdown();
    EXPECT_EQ(native_views_held(), views);
}

TEST_F(CourseTest, EveryIndexIsClampedToTheCourse) {
    TestCourse c(12);
    course_set(c.record);
    PlayerRecord& p = flight_fixture_player();
    // The course has points 0 to 11. Starts beyond them, up to both ends of the integer range,
    // must end up on one of these points in every function called below.
    for (CoursePosition start : {0, 5 * FIX_ONE, 100 * FIX_ONE, INT32_MAX, INT32_MIN}) {
        course_start = start;
        CoursePosition position = 0;
        // A value the placement has to overwrite, so that a yaw left untouched would fail the
        // check.
        Angle yaw = 99;
        course_place_player(&p.position, &position, &yaw);
        EXPECT_LE(p.position.z, 11 * FIX_ONE + 16) << start;
        EXPECT_GE(p.position.z, 16) << start;
        EXPECT_EQ(yaw, 0);  // facing +z
        Vec2 centre, side;
        course_point_at(start, &centre, &side);
        EXPECT_EQ(side.x, 0);
        EXPECT_EQ(side.y, FIX_ONE);
        course_close_behind(start);
        EXPECT_GE(course_window_first, 0);
        EXPECT_LE(course_window_end, 12);
        // Nothing is compared for the radar plot or for the margin below. They are run to index
        // the course with the window and position that an extreme start produces.
        radar_plot_course();
        p.course_position = start;
        (void)course_margin(p.position, p.course_position);
    }
    EXPECT_EQ(course_index(-5 * FIX_ONE), 0);
    EXPECT_EQ(course_index(400 * FIX_ONE), 11);
}

TEST_F(CourseTest, PlacementIsTenPointsOnFacingAlongTheCourse) {
    TestCourse c(30, FIX_ONE, 0);
    course_set(c.record);
    // Kind 2 with start 4 and finish 25. The player goes ten points further on, to 4 + 10 = 14,
    // and 16 raw units past that point's plane.
    control({2, 4, 0, 25}, 16);
    PlayerRecord& p = flight_fixture_player();
    player_place_at_start(PLAYER_MISSILE_RELOAD);
    EXPECT_EQ(p.course_position, 14 * FIX_ONE);
    EXPECT_EQ(p.position.z, 14 * FIX_ONE + 16);
    EXPECT_EQ(p.position.x, 16);
    EXPECT_EQ(p.position.y, FIX_ONE / 4);
    EXPECT_EQ(p.yaw, 0);
    EXPECT_EQ(p.camera_pitch_offset, 120);
}

TEST_F(CourseTest, CourseControlKindsAndShortPayloads) {
    struct Case {
        std::vector<int32_t> words;
        size_t bytes;
        CoursePosition start, finish;
    };
    // Kind 1 finishes five points before b, 40 - 5 = 35, while kind 2 finishes at c. Other kinds
    // give start 0 and no finish. A word that is not wholly inside the payload reads as 0, which
    // is how kind 1 can finish at -5.
    const Case cases[] = {
        {{1, 3, 40, 99}, 16, 3 * FIX_ONE, 35 * FIX_ONE},
        {{2, 3, 40, 99}, 16, 3 * FIX_ONE, 99 * FIX_ONE},
        {{0, 3, 40, 99}, 16, 0, COURSE_FINISH_NONE},
        {{7, 3, 40, 99}, 16, 0, COURSE_FINISH_NONE},
        {{2, 3, 40, 99}, 12, 3 * FIX_ONE, 0},                        // c missing: 0
        {{1, 3}, 8, 3 * FIX_ONE, -5 * FIX_ONE},                      // b missing: 0 - 5
        {{1, 3, 40}, 5, 0, -5 * FIX_ONE},                            // a cut short
        {{}, 0, 0, COURSE_FINISH_NONE},                              // kind 0
        {{2, 0x7FFFFFFF, 0, 0x7FFFFFFF}, 16, INT32_MAX, INT32_MAX},  // saturates
    };
    for (const Case& k : cases) {
        control(k.words, k.bytes);
        EXPECT_EQ(course_start, k.start) << k.bytes;
        EXPECT_EQ(course_finish, k.finish) << k.bytes;
    }
    // With a restart position stored, the payload's own start of 3 no longer counts.
    var_set(VAR_RESTART_POSITION, 50 * FIX_ONE);
    control({1, 3, 40, 0}, 16);
    EXPECT_EQ(course_start, 40 * FIX_ONE);
}

// The corridor of half width 1.0 round a straight course.
class Corridor : public CourseTest {
protected:
    // Held by the fixture so that its record lasts the whole test and can be installed again after
    // a reset inside a loop.
    TestCourse course_{40};
    // Reset, course, player, in this order. The table tests below repeat the same three steps for
    // each case.
    void SetUp() override {
        CourseTest::SetUp();
        course_set(course_.record);
        flight_fixture_player();
    }
    // One frame of the test with the player at x, z (the previous
    // position one tick behind it).
    static void frame(Fixed x, Fixed z, int n = 1) {
        // The previous position is set by hand because no flight code runs here. It differs from
        // the present one in z, so a craft that is held back shows a changed z.
        previous_player_position = {x, 0, z - FIX_ONE / 64};
        player_record.position = player_position = {x, 0, z};
        course_progress(&player_record);
        course_corridor_test(&player_record, n);
    }
};

TEST_F(Corridor, WarningDamageHoldBackAndDeathBySideDistance) {
    // The side distance is the table length (about 1/64 accurate), so the
    // damage may be one unit more than the exact figure.
    struct Case {
        Fixed x;
        int32_t shields_lost;  // on the first frame
        bool damaged, held_back, killed, off_path;
    };
    // The damage grows with the distance outside the half width, less a free 0.5, at 32 per unit.
    // At x = 1.75 that is (0.75 - 0.5) * 32 = 8, and at 3.25 it is (2.25 - 0.5) * 32 = 56. The
    // craft is held back at 2.25 outside but not at 1.9, and killed at 3.25 outside.
    const Case cases[] = {
        {FIX_ONE / 2, 0, false, false, false, false},
        {FIX_ONE + FIX_ONE / 4, 0, false, false, false, true},  // outside, within 0.5: the word only
        {FIX_ONE + 3 * FIX_ONE / 4, 8, true, false, false, true},
        {3 * FIX_ONE - FIX_ONE / 10, 44, true, false, false, true},
        {3 * FIX_ONE + FIX_ONE / 4, 56, true, true, false, true},
        {4 * FIX_ONE + FIX_ONE / 4, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // A full reset for each case, because the cooldown, the damage countdown and a death would
        // otherwise carry over into the next one.
        flight_fixture_reset();
        course_set(course_.record);
        flight_fixture_player();
        frame(c.x, 20 * FIX_ONE);
        // The loss given for the deadly case is a filler and is not compared.
        if (!c.killed) {
            EXPECT_NEAR(300 - gauges[GAUGE_SHIELDS].current, c.shields_lost, 1);
        }
        EXPECT_EQ(player_record.position.z != 20 * FIX_ONE, c.held_back);
        EXPECT_EQ(death_ticks != 0, c.killed);
        EXPECT_EQ(pending_status_word == -27, c.off_path);
        EXPECT_EQ(offpath_cooldown, c.off_path ? OFFPATH_COOLDOWN : -1);
        // Counts frames with damage range reached, so the strip within 0.5 of the edge raises the
        // word but leaves this at 0.
        EXPECT_EQ(offcourse_ticks, c.damaged ? 1 : 0);
    }
}

TEST_F(Corridor, TheDamageCountdownRunsBetweenHits) {
    frame(FIX_ONE + 3 * FIX_ONE / 4, 20 * FIX_ONE);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 292);
    // The wait is not one fixed number, so the test accepts its range and then uses the value
    // actually drawn.
    EXPECT_GE(offcourse_damage_countdown, 25);
    EXPECT_LE(offcourse_damage_countdown, 40);
    const int32_t wait = offcourse_damage_countdown;
    // These frames use up the wait without harm, and the one after them hits for 8 again. Every
    // frame outside counts, hits or not: 1 + wait + 1.
    for (int k = 0; k < wait; ++k) frame(FIX_ONE + 3 * FIX_ONE / 4, 20 * FIX_ONE);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 292);
    frame(FIX_ONE + 3 * FIX_ONE / 4, 20 * FIX_ONE);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 284);
    EXPECT_EQ(offcourse_ticks, wait + 2);
    frame(0, 20 * FIX_ONE);  // back inside
    // Clearing the wait inside the corridor means that the next time out hurts at once.
    EXPECT_EQ(offcourse_damage_countdown, 0);
}

TEST_F(Corridor, FlyingBackBehindTheBestProgressIsLeavingTheCorridor) {
    // x stays at 0 throughout, so the side distance cannot cause any of this. Five points back are
    // allowed, and what exceeds them is treated like distance outside the corridor.
    frame(0, 30 * FIX_ONE);
    EXPECT_EQ(best_course_position, 30 * FIX_ONE);
    frame(0, 25 * FIX_ONE + FIX_ONE / 4);  // 4.75 points back: inside
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
    frame(0, 24 * FIX_ONE + FIX_ONE / 4);  // 5.75 points back: m = -0.75
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 292);
    // Ten points back is 5 over the allowance, well past the distance that kills.
    frame(0, 20 * FIX_ONE);
    EXPECT_NE(death_ticks, 0);
}

TEST_F(Corridor, DistancesFarOffTheMapDoNotWrap) {
    // A distance that wrapped could come out small and pass for the middle of the corridor. Both
    // ends of the range have to count as far outside, which kills.
    for (Fixed x : {INT32_MAX, INT32_MIN}) {
        frame(x, INT32_MIN);
        EXPECT_NE(death_ticks, 0);
        frame(x, INT32_MAX);
    }
}

TEST_F(Corridor, TheCorridorClosesBehindTheBestProgress) {
    // Best progress 20 closes the corridor five points back, behind point 15, so point 14 is the
    // first affected. Its edges move from -1.0 and 1.0 to the centre line.
    frame(0, 20 * FIX_ONE);
    // Width 2.0: one point closes by 1.0 on each side.
    // The unit step is vec3_normalise's, a little short of 1.0.
    EXPECT_NEAR(course_current->edges[14].first.x, 0, FIX_ONE / 32);
    EXPECT_NEAR(course_current->edges[14].second.x, 0, FIX_ONE / 32);
    EXPECT_EQ(course_current->edges[13].first.x, -FIX_ONE);  // beyond the half width: untouched
    // The window begins at the closed point, so that the closed end is part of it.
    EXPECT_EQ(course_window_first, 14);
    EXPECT_EQ(course_window_end, 14 + 23);
    // The window follows the position passed in, even back toward the start after a close further
    // on.
    course_close_behind(FIX_ONE);
    EXPECT_EQ(course_window_first, 1);
    EXPECT_EQ(course_window_end, 25);
}

TEST_F(Corridor, ANarrowCorridorClosesNothing) {
    TestCourse narrow(40, FIX_ONE / 2);
    course_set(narrow.record);  // replaces the course and closes it again at the last close
    course_close_behind(20 * FIX_ONE);
    // Point 19 is the nearest behind the closing position and would be the first to move, yet it
    // keeps its edge at -0.5. With nothing closed, the window starts at point 20 itself.
    EXPECT_EQ(course_current->edges[19].first.x, -FIX_ONE / 2);
    EXPECT_EQ(course_window_first, 20);
    // The window would reach to 43, but it is cut to the 40 points of the course.
    EXPECT_EQ(course_window_end, 43 > 40 ? 40 : 43);
}

TEST_F(Corridor, OffThePathSoundsItsWarningOnceACooldown) {
    // Sound 1 with the word, whether or not the craft is also damaged or
    // held back; the next frame outside is silent.
    struct Case {
        Fixed x;
        bool heard;
    };
    const Case cases[] = {
        {FIX_ONE / 2, false},
        {FIX_ONE + FIX_ONE / 4, true},
        {FIX_ONE + 3 * FIX_ONE / 4, true},
        {3 * FIX_ONE + FIX_ONE / 4, true},
    };
    EffectsHeard heard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        flight_fixture_reset();
        course_set(course_.record);
        flight_fixture_player();
        // Drops anything sounded during the set-up, so that the list holds this frame's sounds
        // alone.
        heard.take();
        frame(c.x, 20 * FIX_ONE);
        EXPECT_EQ(heard.take(), c.heard ? std::vector<int>{1} : std::vector<int>{});
        // The same place again, one frame later: the cooldown started by the first frame keeps the
        // warning quiet.
        frame(c.x, 20 * FIX_ONE);
        EXPECT_EQ(heard.take(), std::vector<int>{});
    }
}

TEST_F(Corridor, ANewCourseIsClosedAgainWhereTheLastWasClosed) {
    frame(0, 20 * FIX_ONE);  // closes behind point 15
    ASSERT_NEAR(course_current->edges[14].first.x, 0, FIX_ONE / 32);
    TestCourse next(40);
    // The new course arrives with open edges, and the last close is repeated on it at once. Point
    // 14 is closed, while its neighbours 13 and 15 keep their full width.
    course_set(next.record);
    EXPECT_NEAR(course_current->edges[14].first.x, 0, FIX_ONE / 32);
    EXPECT_NEAR(course_current->edges[14].second.x, 0, FIX_ONE / 32);
    EXPECT_EQ(course_current->edges[13].first.x, -FIX_ONE);
    EXPECT_EQ(course_current->edges[15].first.x, -FIX_ONE);
    EXPECT_EQ(course_window_first, 14);
    EXPECT_EQ(course_window_end, 14 + 23);
}

TEST_F(Corridor, TheRemainingPointsShowInTheNumberFieldInTheirColour) {
    course_finish = 30 * FIX_ONE;
    // At 20.5 the index is 20, and the half point does not count: 30 - 20 = 10.
    frame(0, 20 * FIX_ONE + FIX_ONE / 2);
    EXPECT_STREQ(number_field.text, "10");
    FontPalette want{};
    text_make_palette(&want, 0x2BF0);
    for (int k = 0; k < FONT_PALETTE_SHADES; ++k) EXPECT_EQ(number_field.palette.entry[k], want.entry[k]) << k;
}

TEST_F(Corridor, RemainingPointsAreShownOnChangeAndTheFinishEndsTheMission) {
    course_finish = 30 * FIX_ONE;
    // One raw unit short of the finish plane still counts as a point left, and the mission goes
    // on.
    frame(0, 30 * FIX_ONE - 1);  // index 29: one point left
    EXPECT_EQ(points_left_shown, 1);
    EXPECT_EQ(end_fade_ticks, 0);
    // Reaching the plane is enough. The count drops to 0, and the fade and the end manoeuvre both
    // start in this same frame.
    frame(0, 30 * FIX_ONE);
    EXPECT_EQ(points_left_shown, 0);
    EXPECT_EQ(end_fade_ticks, 1);
    EXPECT_EQ(maneuver_kind, MANEUVER_END);
}

}  // namespace
