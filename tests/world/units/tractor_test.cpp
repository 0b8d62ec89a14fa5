/*
 * Checks the tractor's pull from the bare strength formula up to spawned units that drag the
 * player. The formula cases run first and need no world; the others build a unit from definition
 * words, put the player along z from it, send it updates and read back the player's position and
 * the unit's own pull. The tractor eases its pull in over several ticks, while the gravity well
 * applies its full strength at once. Item and player state is shared between passes, so a loop
 * that spawns several units removes each one before the next.
 */
#include "world/units/tractor.h"

#include <climits>

#include "tests/world/units/standing_fixture.h"

namespace {

// Units are spawned here and the player is moved only along z from this point, so a pull shows up
// in z and leaves x at 0.
constexpr Fixed X = -12 * ONE;
constexpr Fixed Z = -12 * ONE;

struct PullCase {
    int32_t factor;
    // Both are fixed point. The depth is range minus distance, and it is 0 or less at or beyond
    // the edge.
    Fixed range, distance;
    int32_t limit;
    int32_t f;
};

// The strength is factor times depth, scaled back by ONE and held to plus or minus the limit: 100
// x (10.0 - 7.0) = 300. Both the subtraction and the product need more than 32 bits, as the rows
// with INT32_MAX and INT32_MIN show. A depth of one raw unit with factor 1 is lost in the scaling
// and gives 0.
TEST(TractorPull, IsTheFactorTimesTheDepthInsideTheRangeClamped) {
    const PullCase cases[] = {
        {100, 10 * ONE, 7 * ONE, 1000, 300},     // 3.0 inside
        {500, 10 * ONE, 7 * ONE, 1000, 1000},    // 1500 clamped
        {500, 110 * ONE, 10 * ONE, 1000, 1000},  // 100.0 inside: wraps in 32 bits, still pulls
        {-500, 110 * ONE, 10 * ONE, 1000, -1000},     {-200, 10 * ONE, 7 * ONE, 400, -400},  // the well: -600 clamped
        {100, 10 * ONE, 10 * ONE, 1000, 0},                                                  // at the range's edge
        {100, 10 * ONE, 12 * ONE, 1000, 0},           {INT32_MAX, INT32_MAX, INT32_MIN, 1000, 1000},
        {INT32_MIN, INT32_MAX, INT32_MIN, 400, -400}, {1, 10 * ONE, 10 * ONE - 1, 1000, 0},
    };
    for (const PullCase& c : cases) {
        EXPECT_EQ(tractor_pull_strength(c.factor, c.range, c.distance, c.limit), c.f) << c.factor << " " << c.range;
    }
}

class TractorTest : public StandingTest {
protected:
    // A tractor at (X, Z): hit points, height, yaw, AnimDef, GunDef, pull
    // word, range, factor (and the path tractor's speed).
    static DefWords tractor_def(int32_t type, int32_t pull_word, Fixed range, int32_t factor, Fixed speed = 0) {
        // The unit reads these words by position: the pull word is at index 9, then range, factor
        // and speed. A word added or dropped before them shifts them all.
        return def(type, X, Z, {7, 0, 0x400, 0, 0, 0, 0, 0, 1000, pull_word, range, factor, speed});
    }
    static Slots tractor_slots(int32_t path = 0) {
        Slots s = model_slots();
        s.push_back({"Cobj", 0});
        s.push_back({"Caph", path});
        return s;
    }
};

// The definition's yaw of 0x400 is a quarter turn, which the unit takes off again, so its forward
// row ends up along +z. The hum channel is claimed at spawn, before any update.
TEST_F(TractorTest, ATractorStandsFacingAQuarterTurnBackAndHumsWhileItsPullWordIsSet) {
    Tractor* t = spawn_noted<Tractor>(tractor_def(33, 1, 10 * ONE, 100), tractor_slots());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->actor.hit_points, 7);
    EXPECT_NE(t->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_NEAR(t->actor.instance.object_to_world.row[2].z, ONE, ONE / 64);  // yaw 0x400 - 0x400
    EXPECT_EQ(t->sound_channel, TRACTOR_HUM_CHANNEL);
    Tractor* quiet = spawn_noted<Tractor>(tractor_def(33, 0, 10 * ONE, 100), tractor_slots());
    EXPECT_EQ(quiet->sound_channel, TRACTOR_CHANNEL_NONE);
}

// Depth is 3.0 and the factor 100, so the target strength is 300. Eight ticks of easing must bring
// the pull to at least 270, nine tenths of it, without passing 300.
TEST_F(TractorTest, PullWordOneHumsButNeverPullsTwoPulls) {
    for (int32_t word : {1, 2}) {
        put_player({X, 0, Z - 7 * ONE});
        Tractor* t = spawn<Tractor>(tractor_def(33, word, 10 * ONE, 100));
        const Vec3 before = player_record.position;
        for (int k = 0; k < 8; ++k) update(&t->actor.head, 1);
        if (word == 1) {
            EXPECT_EQ(player_record.position.z, before.z);
        } else {
            // f = 300: eased in toward 300 / 65536 a tick, toward the tractor.
            EXPECT_GT(player_record.position.z, before.z);
            EXPECT_LE(t->pull.z, 300);
            EXPECT_GE(t->pull.z, 270);
            EXPECT_EQ(t->pull.x, 0);
            EXPECT_EQ(t->pull.y, 0);
        }
        // Removed and purged so that the first tractor cannot act on the player in the second
        // pass.
        obj_remove(&t->actor.head);
        obj_purge_dead();
    }
}

TEST_F(TractorTest, OutOfRangeThePullStops) {
    put_player({X, 0, Z - 7 * ONE});
    Tractor* t = spawn<Tractor>(tractor_def(33, 2, 10 * ONE, 500));
    for (int k = 0; k < 4; ++k) update(&t->actor.head, 1);
    EXPECT_GT(t->pull.z, 0);
    // Now 11.0 away with a range of 10.0. The pull must be exactly 0 after two ticks, so it is not
    // eased out as slowly as it was eased in.
    put_player({X, 0, Z - 11 * ONE});
    update(&t->actor.head, 1);
    update(&t->actor.head, 1);
    EXPECT_EQ(t->pull.x, 0);
    EXPECT_EQ(t->pull.z, 0);
}

// The depth is 113.0, and 500 x 113 x 65536 is about 3.7 billion, past the 32-bit signed limit. A
// wrapped product would be negative and push the player away.
TEST_F(TractorTest, ALargeFactorFarInsideStillPulls) {
    put_player({X, 0, Z - 7 * ONE});
    Tractor* t = spawn<Tractor>(tractor_def(33, 2, 120 * ONE, 500));
    for (int k = 0; k < 4; ++k) update(&t->actor.head, 1);
    EXPECT_GT(t->pull.z, 0);  // toward the tractor, at +z of the player
}

TEST_F(TractorTest, APathTractorSwitchesItsPullOnAtTheCheckAfterItsItemAndNeverChecksAgain) {
    path(70, {{ONE, 0, 100 * ONE}});
    for (int32_t word : {0, 1}) {
        put_player({X, 0, Z - 7 * ONE});
        // The speed word is 64 times the step per tick, so this one moves the unit ONE / 8 a tick.
        DefWords d = tractor_def(2, word, 20 * ONE, 100, ONE / 8 * 64);
        // The index of the item whose pick-up the path tractor waits for.
        d.objective = 4;
        PathTractor* p = spawn<PathTractor>(d, {{"Cobj", 0}, {"Caph", 70}}, MODEL_TANK);
        ASSERT_NE(p, nullptr);
        Tractor* t = &p->tractor;
        EXPECT_EQ(t->sound_channel, word ? TRACTOR_HUM_CHANNEL : TRACTOR_CHANNEL_NONE);
        update(&t->actor.head, 10);
        EXPECT_EQ(t->position.z, Z + 10 * (ONE / 8));  // walks its path
        var_set(VAR_LAST_ITEM, 4);
        // With the 10 ticks before, this makes 30, which only brings the countdown to 0. The look
        // at the item variable comes with the next update.
        update(&t->actor.head, 20);
        EXPECT_EQ(t->pull_word, word);  // the countdown is at 0
        update(&t->actor.head, 1);
        // A pull word of 0 is switched on, but a word of 1 stays as it is, so that tractor hums on
        // without pulling.
        EXPECT_EQ(t->pull_word, word ? 1 : TRACTOR_PULL_ON);
        EXPECT_EQ(t->sound_channel, TRACTOR_HUM_CHANNEL);
        EXPECT_EQ(p->check_countdown, PATH_TRACTOR_CHECK_DONE);
        const Vec3 before = player_record.position;
        for (int k = 0; k < 4; ++k) update(&t->actor.head, 1);
        EXPECT_EQ(player_record.position.z > before.z, word == 0) << word;
        EXPECT_EQ(p->check_countdown, PATH_TRACTOR_CHECK_DONE);
        obj_remove(&t->actor.head);
        obj_purge_dead();
        // The variable outlives the unit, so it is put back to keep the next pass from starting
        // with item 4 picked up.
        var_set(VAR_LAST_ITEM, -1);
    }
}

class GravityWellTest : public StandingTest {
protected:
    static DefWords well_def(int32_t flags, Fixed range, int32_t strength) {
        // The tail is hit points, flags, range and strength, in that order.
        DefWords d = def(37, X, Z, {8, flags, range, strength});
        d.radar = 0x7FFF;  // the facing yaw: never on the radar
        return d;
    }
};

TEST_F(GravityWellTest, AWellStandsOnTheGroundOffTheRadar) {
    GravityWell* w = spawn<GravityWell>(well_def(2, 10 * ONE, 100));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->actor.hit_points, 8);
    EXPECT_NE(w->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(w->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_EQ(w->position.y, ground(X, Z));
}

// Two ticks must move the player by twice the full strength, which an eased pull would not reach.
TEST_F(GravityWellTest, AnActiveWellPullsOrPushesWithinItsRangeWithoutEasing) {
    struct Case {
        int32_t flags, strength;
        int32_t moved;  // about this many z units a tick: + toward the well
    };
    // At depth 3.0, 100 gives 300, while -200 gives -600 and 500 gives 1500, both clamped near
    // 400. Flags of 0 leave the well inactive.
    const Case cases[] = {{2, 100, 300}, {2, -200, -400}, {0, 100, 0}, {2, 500, 400}};
    for (const Case& c : cases) {
        put_player({X, 0, Z - 7 * ONE});
        GravityWell* w = spawn<GravityWell>(well_def(c.flags, 10 * ONE, c.strength));
        const Fixed d = w->actor.instance.distance;
        const Fixed z0 = player_record.position.z;
        update(&w->actor.head, 2);
        EXPECT_NEAR(d, 7 * ONE, ONE / 16);
        // Worked out from the distance measured at spawn, since that is only near 7.0, and a small
        // difference in depth changes the strength.
        const int32_t f = c.flags ? tractor_pull_strength(c.strength, 10 * ONE, d, WELL_PULL_LIMIT) : 0;
        EXPECT_NEAR(f, c.moved, 20) << c.strength;
        EXPECT_NEAR(player_record.position.z - z0, 2 * f, 12) << c.strength;  // the unit vector is approximate
        obj_remove(&w->actor.head);
        obj_purge_dead();
    }
}

}  // namespace
