// The player record: what "Cplr" sets and what a reload keeps, the speed
// demand from the throttle and the boost, and facing the course again once
// the tunnel ends.
#include "world/player/player.h"

#include <gtest/gtest.h>

#include "engine/memory/mem.h"
#include "tests/world/flight_fixture.h"
#include "world/flight/flight.h"

namespace {

// A loaded player part-way along a straight course that never finishes.
class Player : public ::testing::Test {
protected:
    TestCourse course_{30};

    void SetUp() override {
        flight_fixture_reset();
        course_set(course_.record);
        course_finish = COURSE_FINISH_NONE;
        PlayerRecord& p = flight_fixture_player();
        p.position = {0, 0, 5 * FIX_ONE};
        p.course_position = 5 * FIX_ONE;
    }
    void TearDown() override {
        flight_fixture_teardown();
        speed_normal = SPEED_NORMAL;
        speed_boost = SPEED_BOOST;
    }
};

TEST_F(Player, TheThrottleSetsTheDemandBetweenNormalAndBoost) {
    // Fully forward (0 or less) is the boost, pulled back (256 or more)
    // the normal speed, linear between with the quotient cut toward zero.
    struct Case {
        int32_t throttle;
        Fixed normal, boost;
        Fixed demand;
    };
    const Case cases[] = {
        {-300, 0x6000, 0x10000, 0x10000},
        {-1, 0x6000, 0x10000, 0x10000},
        {0, 0x6000, 0x10000, 0x10000},
        {1, 0x6000, 0x10000, 65376},
        {64, 0x6000, 0x10000, 55296},
        {128, 0x6000, 0x10000, 45056},
        {255, 0x6000, 0x10000, 24736},
        {256, 0x6000, 0x10000, 0x6000},
        {257, 0x6000, 0x10000, 0x6000},
        {1000, 0x6000, 0x10000, 0x6000},
        // Speeds whose difference is not a multiple of 256.
        {255, 0x6001, 0x10000, 24736},  // 159.996 cut to 159
        {1, 0x6001, 0x10000, 65376},
        {257, 0x6001, 0x10000, 0x6001},
        {1, 0x10000, 0x6001, 24737},    // -40799.004 cut to -40799
        {255, 0x10000, 0x6001, 65377},  // -159.996 cut to -159
        {-5, 0x10000, 0x6001, 0x6001},
    };
    control_device = CONTROL_JOYSTICK;
    for (const Case& c : cases) {
        speed_normal = c.normal;
        speed_boost = c.boost;
        control_axes.throttle = c.throttle;
        action_flags = ACTION_FIRE | ACTION_ROLL_LEFT;
        player_speed_and_progress();
        EXPECT_EQ(player_record.speed_demand, c.demand) << c.throttle << " " << c.normal;
        EXPECT_EQ(action_flags, uint32_t{ACTION_FIRE | ACTION_ROLL_LEFT});  // left alone
    }
}

TEST_F(Player, TheBoostFlagGivesTheBoostUnlessTheOffCourseDamageRuns) {
    struct Case {
        int device;
        bool boost_flag;
        int32_t damage_countdown;
        int32_t throttle;
        Fixed demand;
    };
    const Case cases[] = {
        {CONTROL_KEYBOARD, false, 0, 0, SPEED_NORMAL},
        {CONTROL_KEYBOARD, true, 0, 0, SPEED_BOOST},
        {CONTROL_KEYBOARD, true, 17, 0, SPEED_NORMAL},
        {CONTROL_KEYBOARD, true, -3, 0, SPEED_NORMAL},
        {CONTROL_KEYBOARD, false, 0, -200, SPEED_NORMAL},  // no throttle off the joystick
        {CONTROL_MOUSE, true, 0, 200, SPEED_BOOST},
        {CONTROL_MOUSE, true, 1, 0, SPEED_NORMAL},
        // On the joystick the boost button overrides the throttle.
        {CONTROL_JOYSTICK, true, 0, 256, SPEED_BOOST},
        {CONTROL_JOYSTICK, true, 40, 0, SPEED_NORMAL},
        {CONTROL_JOYSTICK, true, 40, 128, SPEED_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.boost_flag << " " << c.damage_countdown);
        control_device = c.device;
        control_axes.throttle = c.throttle;
        offcourse_damage_countdown = c.damage_countdown;
        action_flags = ACTION_MISSILE | (c.boost_flag ? uint32_t{ACTION_BOOST} : 0u);
        player_speed_and_progress();
        EXPECT_EQ(player_record.speed_demand, c.demand);
        EXPECT_EQ(action_flags, uint32_t{ACTION_MISSILE});  // the boost is used up, the rest stays
    }
}

TEST_F(Player, CplrSetsTheLoadValuesAndAReloadKeepsTheFlight) {
    player_reset();
    ASSERT_EQ(the_player, nullptr);
    const int blocks = allocated_blocks();
    // The craft in flight: angles, place, speed and timing all set.
    player_record = {{3 * FIX_ONE, FIX_ONE / 2, 40 * FIX_ONE},
                     0x9000,
                     700,
                     55,
                     -90,
                     41 * FIX_ONE,
                     120,
                     900,
                     9,
                     4,
                     1000,
                     75,
                     0xA000,
                     0xB000};
    speed_normal = 0x1234;
    speed_boost = 0x5678;

    StreamRecord* first = make_record("Cplr", 0, 0, "", {});
    player_load(first);
    ASSERT_EQ(the_player, &player_record);
    EXPECT_EQ(player_source_record, first);
    EXPECT_EQ(speed_normal, 0x6000);
    EXPECT_EQ(speed_boost, 0x10000);

    auto expect_loaded = [] {
        const PlayerRecord& p = player_record;
        EXPECT_EQ(p.pitch, -400);
        EXPECT_EQ(p.course_position, 0);
        EXPECT_EQ(p.last_laser_tick, 0);
        EXPECT_EQ(p.laser_interval, 6);
        EXPECT_EQ(p.laser_cost, 1);
        EXPECT_EQ(p.next_missile_tick, 0);
        EXPECT_EQ(p.missile_reload, 120);
        EXPECT_EQ(p.speed_command, 0x6000);
        EXPECT_EQ(p.speed_demand, 0x6000);
    };
    auto expect_kept = [](const PlayerRecord& was) {
        const PlayerRecord& p = player_record;
        EXPECT_EQ(p.position.x, was.position.x);
        EXPECT_EQ(p.position.y, was.position.y);
        EXPECT_EQ(p.position.z, was.position.z);
        EXPECT_EQ(p.speed, was.speed);
        EXPECT_EQ(p.yaw, was.yaw);
        EXPECT_EQ(p.roll, was.roll);
        EXPECT_EQ(p.camera_pitch_offset, was.camera_pitch_offset);
    };
    {
        SCOPED_TRACE("first");
        expect_loaded();
        expect_kept({{3 * FIX_ONE, FIX_ONE / 2, 40 * FIX_ONE}, 0x9000, 700, 55, -90, 0, 120, 0, 0, 0, 0, 0, 0, 0});
    }

    // Flown on, then a second "Cplr": the first record goes back to the
    // arena, the new one is held.
    player_record.position = {-7 * FIX_ONE, 2 * FIX_ONE, 90 * FIX_ONE};
    player_record.speed = 0xE000;
    player_record.yaw = -1500;
    player_record.pitch = 333;
    player_record.roll = 510;
    player_record.course_position = 88 * FIX_ONE;
    player_record.last_laser_tick = 5000;
    player_record.next_missile_tick = 5100;
    player_record.missile_reload = 60;
    player_record.speed_command = player_record.speed_demand = SPEED_BOOST;
    speed_normal = speed_boost = 0;
    const PlayerRecord flying = player_record;
    StreamRecord* second = make_record("Cplr", 0, 0, "", {});
    ASSERT_EQ(allocated_blocks(), blocks + 2);
    player_load(second);
    EXPECT_EQ(allocated_blocks(), blocks + 1);
    EXPECT_EQ(player_source_record, second);
    EXPECT_EQ(the_player, &player_record);
    EXPECT_EQ(speed_normal, 0x6000);
    EXPECT_EQ(speed_boost, 0x10000);
    {
        SCOPED_TRACE("second");
        expect_loaded();
        expect_kept(flying);
    }

    player_shutdown();
    EXPECT_EQ(the_player, nullptr);
    EXPECT_EQ(player_source_record, nullptr);
    EXPECT_EQ(allocated_blocks(), blocks);
    EXPECT_EQ(player_course_position(), 0);
}

TEST_F(Player, FacingTheCourseTakesTheHeadingAtThePlayersPoint) {
    // Point 12's direction is rewritten in the items before the course is
    // taken; the player's course point picks it.
    struct Case {
        Fixed direction_z, direction_x;
        Angle yaw;
    };
    const Case cases[] = {
        {FIX_ONE, 0, 0},       {0, FIX_ONE, 1024},      {-FIX_ONE, 0, 2048},   {0, -FIX_ONE, -1024},
        {46341, 46341, 512},   {-46341, -46341, -1536}, {-39322, 52429, 1408},  // 64 + (0.6 x 32) / 0.8 = 88
        {52429, -39322, -384},                                                  // -(0.6 x 32) / 0.8 = -24
        {62170, 20724, 160},                                                    // 32 / 3 cut to 10
    };
    for (const Case& c : cases) {
        TestCourse bent(30);
        uint8_t* point = bent.points.data() + 1 + 12 * 20;
        for (int i = 0; i < 4; ++i) {
            point[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.direction_z) >> (8 * i));
            point[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(c.direction_x) >> (8 * i));
        }
        course_set(bent.record);
        PlayerRecord& p = flight_fixture_player();
        p.course_position = 12 * FIX_ONE + FIX_ONE / 3;
        p.yaw = 99;
        p.pitch = 250;
        p.roll = -300;
        p.position = {FIX_ONE / 4, FIX_ONE, 12 * FIX_ONE};
        player_face_course();
        EXPECT_EQ(p.yaw, c.yaw) << c.direction_z << " " << c.direction_x;
        EXPECT_EQ(p.pitch, -800);
        EXPECT_EQ(p.roll, 0);
        EXPECT_EQ(p.position.x, FIX_ONE / 4);  // only the angles change
        course_shutdown();
    }
}

}  // namespace
