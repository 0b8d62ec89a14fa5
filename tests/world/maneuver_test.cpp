// The manoeuvre programs: how long each takes, where it leaves the angle,
// which kinds may replace a running one, and the wrap of the written angle.
#include "world/maneuver/maneuver.h"

#include <gtest/gtest.h>

#include "engine/maths/rng.h"
#include "tests/world/flight_fixture.h"

namespace {

// SetUp runs once per test, not once per table row, so the tests that loop over cases call
// maneuver_reset themselves.
class Maneuver : public ::testing::Test {
protected:
    void SetUp() override { flight_fixture_reset(); }
    void TearDown() override { flight_fixture_teardown(); }
};

// One tick as the steering runs it: the check, then roll, yaw and pitch.
void tick(PlayerRecord& p) {
    maneuver_check_done();
    maneuver_step_axis(MANEUVER_AXIS_ROLL, &p.roll);
    maneuver_step_axis(MANEUVER_AXIS_YAW, &p.yaw);
    maneuver_step_axis(MANEUVER_AXIS_PITCH, &p.pitch);
}

// Ticks until the axis's animator stops (bounded).
int ticks_until_done(PlayerRecord& p, int axis) {
    // Counting starts at 1 and the animator is looked at after the tick, so the tick that stops it
    // is included and an axis that stays idle gives 1. The bound turns an animator that does not
    // stop into -1, which no expected count matches.
    for (int n = 1; n <= 2000; ++n) {
        tick(p);
        if (!angle_animators[axis].active) return n;
    }
    return -1;
}

// A seed whose first draw has these low six bits.
void seed_for_jolt(int32_t low_bits) {
    // Tries seeds in turn, then seeds again with the match, because the trial draw has already
    // moved the generator on and the manoeuvre must receive that same draw as its first.
    for (int32_t s = 1; s < 100000; ++s) {
        rng_seed(s);
        if ((rng_next() & 63) == low_bits) {
            rng_seed(s);
            return;
        }
    }
    FAIL() << "no seed";
}

// The three angles are the player's start. The axis picks both the animator that is timed and the
// angle compared with end_angle.
struct DurationCase {
    int kind;
    Angle yaw, pitch, roll;
    int axis;
    int ticks;
    Angle end_angle;
};

TEST_F(Maneuver, DurationsAndEndAngles) {
    const DurationCase cases[] = {
        {MANEUVER_ROLL_LEFT, 100, 0, 0, MANEUVER_AXIS_ROLL, 119, 0},
        {MANEUVER_ROLL_RIGHT, 100, 0, 0, MANEUVER_AXIS_ROLL, 119, 0},
        {MANEUVER_START, 0, -400, 0, MANEUVER_AXIS_PITCH, 44, 0},
        {MANEUVER_END, 0, 0, 0, MANEUVER_AXIS_PITCH, 84, -800},
        {MANEUVER_END, 0, 0, 300, MANEUVER_AXIS_ROLL, 34, 0},
        {MANEUVER_END, 0, 0, -300, MANEUVER_AXIS_ROLL, 34, 0},
        {MANEUVER_END, 0, 0, 0, MANEUVER_AXIS_ROLL, 1, 0},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " roll " << c.roll);
        // A row may leave other axes turning: the end manoeuvre levels a roll of 300 in 34 ticks
        // while its pitch needs 84. The reset keeps that rest out of the next row.
        maneuver_reset();
        PlayerRecord& p = flight_fixture_player();
        p.yaw = c.yaw;
        p.pitch = c.pitch;
        p.roll = c.roll;
        ASSERT_TRUE(player_start_maneuver(c.kind));
        EXPECT_EQ(ticks_until_done(p, c.axis), c.ticks);
        // Indexed by axis, so the constants must number yaw, pitch and roll as 0, 1 and 2.
        const Angle* angles[3] = {&p.yaw, &p.pitch, &p.roll};
        EXPECT_EQ(*angles[c.axis], c.end_angle);
        EXPECT_EQ(p.yaw, c.yaw);  // none of these turns the yaw
    }
}

TEST_F(Maneuver, RollsTurnOppositeWaysAndHoldTheYawUntilTheyEnd) {
    for (int kind : {MANEUVER_ROLL_LEFT, MANEUVER_ROLL_RIGHT}) {
        maneuver_reset();
        PlayerRecord& p = flight_fixture_player();
        p.yaw = 300;
        ASSERT_TRUE(player_start_maneuver(kind));
        tick(p);
        tick(p);
        EXPECT_EQ(kind == MANEUVER_ROLL_LEFT ? p.roll > 0 : p.roll < 0, true) << kind;
        // Two ticks are done and this adds 116, which makes 118. The single tick after the checks
        // is the 119th, the duration given in the table above.
        for (int n = 2; n < 118; ++n) tick(p);
        EXPECT_EQ(maneuver_kind, kind);
        EXPECT_TRUE(angle_animators[MANEUVER_AXIS_YAW].active);  // the yaw is held
        tick(p);
        EXPECT_EQ(maneuver_kind, MANEUVER_NONE);
        EXPECT_FALSE(angle_animators[MANEUVER_AXIS_YAW].active);
        EXPECT_EQ(p.roll, 0);
        EXPECT_EQ(p.yaw, 300);
    }
}

TEST_F(Maneuver, JoltSwingsTheYawByTheRandomDrawAgainstTheRoll) {
    struct Case {
        int32_t draw;
        Angle roll;
        int ticks;
        Angle yaw;
    };
    // The swing is 50 plus the draw: 0 gives 50 and 63 gives 113. A positive roll turns it
    // negative, while a roll of zero or below leaves it positive.
    const Case cases[] = {{0, 0, 18, 50}, {63, 0, 33, 113}, {0, 10, 18, -50}, {63, -10, 33, 113}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.draw << " " << c.roll);
        maneuver_reset();
        PlayerRecord& p = flight_fixture_player();
        p.roll = c.roll;
        seed_for_jolt(c.draw);
        ASSERT_TRUE(player_start_maneuver(MANEUVER_JOLT));
        EXPECT_EQ(ticks_until_done(p, MANEUVER_AXIS_YAW), c.ticks);
        EXPECT_EQ(p.yaw, c.yaw);
        EXPECT_EQ(maneuver_kind, MANEUVER_NONE);  // the yaw animator ends it
    }
}

TEST_F(Maneuver, TheTumbleOutlastsTheDeathSequence) {
    PlayerRecord& p = flight_fixture_player();
    ASSERT_TRUE(player_start_maneuver(MANEUVER_DEATH_TUMBLE));
    for (int n = 0; n < 700; ++n) tick(p);
    EXPECT_EQ(maneuver_kind, MANEUVER_DEATH_TUMBLE);
    EXPECT_TRUE(angle_animators[MANEUVER_AXIS_YAW].active);
    // The tumble must end between ticks 701 and 799. The lower check also catches the -1 of a
    // tumble that does not stop.
    const int rest = ticks_until_done(p, MANEUVER_AXIS_YAW);
    EXPECT_GT(rest, 0);
    EXPECT_LT(rest, 100);
    EXPECT_EQ(maneuver_kind, MANEUVER_NONE);
}

TEST_F(Maneuver, OnlyTheEndTheTumbleAndTheStartReplaceARunningManoeuvre) {
    struct Case {
        int kind;
        bool replaces;
    };
    const Case cases[] = {{MANEUVER_END, true},          {MANEUVER_ROLL_LEFT, false}, {MANEUVER_ROLL_RIGHT, false},
                          {MANEUVER_DEATH_TUMBLE, true}, {MANEUVER_JOLT, false},      {MANEUVER_START, true}};
    for (const Case& c : cases) {
        maneuver_reset();
        PlayerRecord& p = flight_fixture_player();
        ASSERT_TRUE(player_start_maneuver(MANEUVER_START));
        tick(p);
        EXPECT_EQ(player_start_maneuver(c.kind), c.replaces) << c.kind;
        // A refused start must leave the running kind alone. For the start replacing itself the
        // kind is the same either way, so there the return value is the real evidence.
        EXPECT_EQ(maneuver_kind, c.replaces ? c.kind : MANEUVER_START) << c.kind;
    }
    maneuver_reset();
    EXPECT_FALSE(player_start_maneuver(10));  // not a kind
    EXPECT_EQ(maneuver_kind, MANEUVER_NONE);
}

TEST_F(Maneuver, TheWrittenAngleWrapsIntoHalfATurn) {
    // Stepping 20 on from 2040 gives 2060, beyond the half turn of 2048, so a full turn of 4096
    // comes off and -2036 is written. The second animator mirrors this downwards. The result comes
    // from the animator's own angle, not from the value passed in.
    angle_animators[MANEUVER_AXIS_PITCH] = {1, 2040, 0, 100, 20, 0, 20, 0, 1000, 1};
    Angle a = 0;
    ASSERT_TRUE(maneuver_step_axis(MANEUVER_AXIS_PITCH, &a));
    EXPECT_EQ(a, -2036);
    angle_animators[MANEUVER_AXIS_PITCH] = {1, -2040, 0, 100, 20, 0, 20, 0, 1000, -1};
    ASSERT_TRUE(maneuver_step_axis(MANEUVER_AXIS_PITCH, &a));
    EXPECT_EQ(a, 2036);
}

TEST_F(Maneuver, AHoldKeepsTheAngleAndAnInactiveAxisIsThePilots) {
    flight_fixture_player();
    ASSERT_TRUE(player_start_maneuver(MANEUVER_ROLL_LEFT));
    Angle yaw = 77, pitch = 5;
    // True means that the manoeuvre owns the axis, even when a hold changes nothing. False leaves
    // the axis to the pilot, and an axis number out of range gets the same answer.
    EXPECT_TRUE(maneuver_step_axis(MANEUVER_AXIS_YAW, &yaw));
    EXPECT_EQ(yaw, 77);
    EXPECT_FALSE(maneuver_step_axis(MANEUVER_AXIS_PITCH, &pitch));
    EXPECT_FALSE(maneuver_step_axis(7, &pitch));
    EXPECT_FALSE(maneuver_check_done());
}

}  // namespace
