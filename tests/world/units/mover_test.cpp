// Ground movers: the dipper's run, dip and animation; the straight
// mover's altitude; the bouncer's bounces, gun and tumbling; the course
// pacer's lag, its item and a mission without a course.
#include "world/units/mover.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/world/flight_fixture.h"
#include "tests/world/units/ground_fixture.h"
#include "world/types/objtype.h"

namespace {

// Type numbers that go into the defs and pick the handler from the type table.
constexpr int32_t TYPE_DIPPER = 31;
constexpr int32_t TYPE_STRAIGHT = 17;
constexpr int32_t TYPE_BOUNCER = 43;
constexpr int32_t TYPE_PACER = 46;

// Joins the test framework's fixture with the ground world. The flag chooses between flat ground
// and hills and is settled at construction, before anything is spawned.
class Movers : public ::testing::Test, public GroundUnits {
protected:
    explicit Movers(bool hill = false) : GroundUnits(hill) {}
    // A dipper heading +z whose dip point is (4, h, 6).
    Dipper* dipper(Fixed speed_x64, Fixed run_up, Fixed height = ONE / 2, Fixed dip_speed_x64 = ONE, int32_t cycle = 64,
                   int32_t model = MODEL_STILL) {
        // The speed words are 64 times the movement per tick. The 10 is the hit points, and the
        // height is measured up from the ground at the dip point.
        return spawn<Dipper>(TYPE_DIPPER, {4 * ONE, 0, 6 * ONE},
                             {speed_x64, dip_speed_x64, height, 10, cycle, run_up, 0}, model);
    }
};

class MoversOnHills : public Movers {
protected:
    MoversOnHills() : Movers(true) {}
};

// A wrong entry in the table would still let the tests that call a mover's functions directly
// pass, so the link is checked on its own.
TEST_F(Movers, TheTypeTableNamesTheFourHandlers) {
    EXPECT_EQ(objtype_handler_for(TYPE_DIPPER), objtype_handle_dipper);
    EXPECT_EQ(objtype_handler_for(TYPE_STRAIGHT), objtype_handle_straight_mover);
    EXPECT_EQ(objtype_handler_for(TYPE_BOUNCER), objtype_handle_bouncer);
    EXPECT_EQ(objtype_handler_for(TYPE_PACER), objtype_handle_course_pacer);
}

TEST_F(Movers, ADipperStartsItsRunUpBeforeTheDipPointAndCarriesItsDef) {
    Dipper* d = dipper(0x4000, 2 * ONE);
    ASSERT_NE(d, nullptr);
    const Fixed ground = ground_at(4 * ONE, 6 * ONE);
    EXPECT_EQ(d->dip_point.y, ground + ONE / 2);
    // The dip point is at z = 6 and the run-up is 2.0 along +z, so it starts at z = 4. The speed
    // word 0x4000 over 64 is 0x100.
    EXPECT_EQ(d->position.z, 4 * ONE);
    EXPECT_EQ(d->position.x, 4 * ONE);
    EXPECT_EQ(d->speed, 0x100);
    EXPECT_EQ(d->actor.hit_points, 10);
    EXPECT_EQ(d->frame_count, 0);
    EXPECT_EQ(d->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
}

TEST_F(Movers, ADipperDipsToTheGroundRisesAndRunsOn) {
    // 256 steps of 0x100 make exactly 1.0, so it lands on the dip point.
    Dipper* d = dipper(0x4000, ONE);  // 1/256 a tick: it reaches the dip point
    const Fixed top = d->dip_point.y;
    const Fixed ground = top - ONE / 2;
    int states_seen = 0;
    Fixed lowest = top;
    for (int i = 0; i < 2000 && d->state != DIPPER_RUNNING_ON; ++i) {
        update(d);
        // One bit for each state seen after an update; 0b1111 below shows that none of the four
        // was skipped.
        states_seen |= 1 << d->state;
        if (d->position.y < lowest) lowest = d->position.y;
    }
    EXPECT_EQ(states_seen, 0b1111);
    EXPECT_LE(lowest, ground);
    // The dip moves 1/64 a tick, so it may pass the ground by less than two such steps.
    EXPECT_GT(lowest, ground - 2 * (ONE >> 6));
    const Fixed z = d->position.z;
    update(d, 4);
    // Back at its top height it moves on by plain speed: 4 ticks of 0x100.
    EXPECT_EQ(d->position.z, z + 4 * 0x100);
    EXPECT_EQ(d->position.y, top);
    EXPECT_EQ(d->state, DIPPER_RUNNING_ON);
}

TEST_F(Movers, ADipperThatStepsOverItsDipPointNeverDips) {
    // 1/16 a tick, the dip point half a step off the grid of its steps.
    struct Case {
        Fixed run_up;
        bool dips;
    } cases[] = {{ONE, true}, {ONE + 0x800, false}};
    // A step is 0x40000 / 64 = 0x1000. A run-up of 1.0 is 16 whole steps and meets the point; 1.0
    // + 0x800 is 16.5 steps, so it is half a step short and then half a step past.
    for (const Case& c : cases) {
        Dipper* d = dipper(0x40000, c.run_up);
        bool dipped = false;
        for (int i = 0; i < 40; ++i) {
            update(d);
            // Collected over all updates, since a dip could begin and end before the loop is over.
            dipped |= d->state != DIPPER_APPROACHING;
        }
        EXPECT_EQ(dipped, c.dips) << c.run_up;
        // The case's dipper is taken out so that the next one starts in an empty world.
        obj_remove(&d->actor.head);
        obj_purge_dead();
    }
}

TEST_F(Movers, ADipperChangesFrameAtMostOnceAnUpdate) {
    // Speed 0 holds it before its dip point, so only the animation runs.
    Dipper* d = dipper(0, ONE, ONE / 2, ONE, 64, MODEL_ANIMATED);
    ASSERT_EQ(d->frame_count, 4);
    EXPECT_EQ(d->ticks_per_frame, 8);
    std::vector<int> changes;
    for (int tick = 1; tick <= 40; ++tick) {
        const int32_t before = d->frame;
        update(d);
        if (d->frame != before) changes.push_back(tick);
    }
    // A frame of 8 ticks ends when the timer goes past 8, hence the first change at tick 9; after
    // that they come 8 apart.
    EXPECT_EQ(changes, (std::vector<int>{9, 17, 25, 33}));
    EXPECT_EQ(d->frame, 0);  // four changes: round once
    for (int i = 0; i < 5; ++i) {
        const int32_t before = d->frame;
        // 12 ticks are more than a frame's 8, yet each update may move on one frame only.
        update(d, 12);
        EXPECT_EQ(d->frame, (before + 1) % 4);
    }
}

TEST_F(Movers, ADipperWithNoTicksAFrameStillEndsItsFrameTimer) {
    // Cycles of zero, below zero or too short for a tick per frame are held to 1 tick. A 0 would
    // leave nothing to take off the frame timer.
    for (int32_t cycle : {0, 7, -64, INT_MIN}) {
        Dipper* d = dipper(0, ONE, ONE / 2, ONE, cycle, MODEL_ANIMATED);
        EXPECT_EQ(d->ticks_per_frame, 1) << cycle;
        // Each update brings 12 ticks but may change only one frame of 1 tick. The timer must not
        // keep the surplus, or it would grow for as long as the dipper lives.
        for (int i = 0; i < 1000; ++i) update(d, 12);
        EXPECT_LE(d->frame_timer, d->ticks_per_frame) << cycle;
        obj_remove(&d->actor.head);
        obj_purge_dead();
    }
}

TEST_F(MoversOnHills, AStraightMoverKeepsItsAltitudeOverHillsAndValleys) {
    // Heading +x (yaw 0x400), over the hill that starts at line 8.
    auto* s = spawn<StraightMover>(TYPE_STRAIGHT, {2 * ONE, 0, 5 * ONE}, {0, 0xC000, 0, 0, 4, 3 * ONE, 0, 0, 0x400});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->actor.hit_points, 4);
    EXPECT_EQ(s->speed, 0x300);
    for (int i = 0; i < 100; ++i) {
        // 1000 ticks at 0x300 cover about 11.7, from x = 2 to beyond 13, which takes it over the
        // hill.
        update(s, 10);
        // The altitude of 3.0 is an absolute height, so it is compared with no ground height
        // added, both in the object and in its drawn matrix.
        EXPECT_EQ(s->position.y, 3 * ONE);
        EXPECT_EQ(s->actor.instance.object_to_world.position.y, 3 * ONE);
    }
    EXPECT_GT(s->position.x, 13 * ONE);
    EXPECT_NEAR(s->position.z, 5 * ONE, ONE / 64);
    // Proves the ground really rises by more than half a unit on the way; on flat ground the
    // altitude check would mean nothing.
    EXPECT_GT(ground_at(12 * ONE, 5 * ONE), ground_at(4 * ONE, 5 * ONE) + ONE / 2);
}

// Fall 0.5 a tick per tick (x64), the height 2.0 above the ground.
Bouncer* bouncer_at(Movers& m, const Vec3& at, int32_t period, int32_t tumble = 16, int32_t fall = 0x800,
                    int32_t start = 2 * ONE) {
    // Takes the fixture by reference as it stands outside the class. The start word is a height
    // above the ground, and 20 is the hit points.
    return m.spawn<Bouncer>(TYPE_BOUNCER, at, {fall, 0, 4 * ONE, period, 20, start, 0, tumble});
}

TEST_F(Movers, ABouncersPeriodIsAtLeast20AndAHitQuickensOnlyALongerOne) {
    struct Case {
        // The floor of 20 holds for the def's word only: a period of 21 drops to 21 - 5 = 16 after
        // a hit. A hit that shortens the period also raises the tumble by half, from 16 to 24.
        int32_t def_period, period, after_hit, tumble_after_hit;
    } cases[] = {{10, 20, 20, 16}, {20, 20, 20, 16}, {100, 100, 75, 24}, {21, 21, 16, 24}};
    for (const Case& c : cases) {
        Bouncer* b = bouncer_at(*this, {4 * ONE, 0, 4 * ONE}, c.def_period);
        EXPECT_EQ(b->gun.period, c.period) << c.def_period;
        EXPECT_EQ(b->gun.range, 5 * ONE);
        damage(b);
        EXPECT_EQ(b->gun.period, c.after_hit) << c.def_period;
        EXPECT_EQ(b->tumble_speed, c.tumble_after_hit) << c.def_period;
        obj_remove(&b->actor.head);
        obj_purge_dead();
    }
}

TEST_F(Movers, ABouncerFiresInItsFirstUpdateThenEvery20Ticks) {
    // The def asks for 10 but the floor makes it 20, so 45 ticks hold shots at 1, 21 and 41.
    Bouncer* b = bouncer_at(*this, {4 * ONE, 0, 4 * ONE}, 10);
    std::vector<int> fired;
    for (int tick = 1; tick <= 45; ++tick) {
        const int before = shots();
        update(b);
        if (shots() > before) fired.push_back(tick);
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 21, 41}));
}

TEST_F(Movers, ABouncerRisesBackToItsStartHeight) {
    struct Case {
        Vec3 at;
        const char* where;
    } cases[] = {{{4 * ONE, 0, 4 * ONE}, "flat ground"}, {{-40 * ONE, 0, -40 * ONE}, "off the map"}};
    for (const Case& c : cases) {
        // The long period leaves just the opening shot to disturb the run of 600 updates.
        Bouncer* b = bouncer_at(*this, c.at, 1000);
        const Fixed top = b->top_height;
        int bounces = 0;
        Fixed highest_after = INT_MIN;
        bool was_falling = false;
        for (int i = 0; i < 600; ++i) {
            update(b);
            const bool falling = b->velocity.y < 0;
            // A bounce is counted where the vertical speed turns from negative to zero or more;
            // passing the top goes the other way and is not counted.
            if (was_falling && !falling) ++bounces;
            was_falling = falling;
            // Heights before the first bounce are left out, since the start height would pass the
            // check by itself.
            if (bounces > 0 && b->position.y > highest_after) highest_after = b->position.y;
        }
        EXPECT_GE(bounces, 2) << c.where;
        EXPECT_NEAR(highest_after, top, ONE / 8) << c.where;
        obj_remove(&b->actor.head);
        obj_purge_dead();
    }
}

TEST_F(Movers, ABouncersExtremeWordsStayInRange) {
    // A fall of INT_MIN, the largest tumble and a start far above the ground.
    Bouncer* b = bouncer_at(*this, {4 * ONE, 0, 4 * ONE}, 100, INT_MAX, INT_MIN, 0x7FFF0000);
    // INT_MIN has no positive counterpart in 32 bits, so the strength must be held at INT_MAX, and
    // the acceleration is a 64th of that.
    EXPECT_EQ(b->bounce_strength, INT_MAX);
    EXPECT_EQ(b->acceleration.y, INT_MAX >> 6);
    for (int i = 0; i < 50; ++i) {
        update(b, 12);
        // The largest tumble over 12 ticks is far more than a turn, and each angle must still come
        // out within one.
        for (Angle a : {b->yaw, b->pitch, b->roll}) {
            EXPECT_GE(a, 0);
            EXPECT_LT(a, ANGLE_FULL_TURN);
        }
    }
    damage(b);
    // Half as much again does not fit in 32 bits, so the tumble stays at its maximum.
    EXPECT_EQ(b->tumble_speed, INT_MAX);
    b->position.y = INT_MIN / 2;  // far below the top: the widest root
    // It has to be falling for the ground contact to turn into a rise. The move is then called
    // directly, with no other step of the update around it.
    b->velocity.y = -1;
    objtype_move_bouncer(b, 1);
    // A drop of about 3.2 billion units does not fit in 32 signed bits; a wrapped one could give a
    // rise that points down.
    EXPECT_GE(b->velocity.y, 0);
}

// The widest fall from the widest start (top height INT_MAX or near it):
// the third 12-tick update takes it below the ground, 3.2 billion units
// under its top, where strength x 2 x drop passes 63 bits. The rise is
// the widest root, and the bouncer goes up again.
TEST_F(Movers, ABouncerFallingTheWidestDropRisesAtTheWidestRoot) {
    // The root is shifted as an unsigned number, so its top bit cannot be read as a sign.
    const Fixed widest_rise = static_cast<Fixed>(static_cast<uint32_t>(fix_sqrt(INT_MAX)) >> BOUNCER_RISE_SHIFT);
    // Guards the comparison below, which a rise of 0 would make worthless.
    ASSERT_GT(widest_rise, 0);
    struct Case {
        // Off the map the ground is -1, so the top is INT_MAX - 1; on the map the start is reduced
        // by the ground height, so their sum is exactly INT_MAX.
        const char* where;
        Vec3 at;
        int32_t start;
    } cases[] = {{"off the map (ground -1)", {-4 * ONE, 0, -4 * ONE}, INT_MAX},
                 {"on the flat map", {4 * ONE, 0, 4 * ONE}, INT_MAX - ground_at(4 * ONE, 4 * ONE)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Bouncer* b = bouncer_at(*this, c.at, 100, 16, INT_MAX, c.start);
        ASSERT_NE(b, nullptr);
        EXPECT_GE(b->top_height, INT_MAX - 1);
        const Fixed ground = terrain_height(b->position);
        bool bounced = false;
        // Stops at the first update that ends below the ground plus the radius, so the velocity
        // read afterwards is the fresh rise, before the fall slows it.
        for (int i = 0; i < 3 && !bounced; ++i) {
            update(b, 12);
            // Summed in 64 bits so that the check itself cannot overflow at these heights.
            bounced = int64_t{b->position.y} < int64_t{ground} + b->actor.instance.radius;
        }
        ASSERT_TRUE(bounced);
        EXPECT_EQ(b->velocity.y, widest_rise);
        obj_remove(&b->actor.head);
        obj_purge_dead();
    }
}

// A course straight along +z at x = 0 (point i at z = i), the pacer's
// objective 5.
class Pacers : public Movers {
protected:
    // The course is set before a test can spawn a pacer, because a pacer reads its place on it
    // when created.
    Pacers() : course(20, 4 * ONE) { course_set(course.record); }
    CoursePacer* pacer(const Vec3& at, int32_t yaw_rate = 64) {
        // The gun words start at the first 2.0 and end with a period of 30, damage 7 and aim 1;
        // the last argument is the objective index.
        return spawn<CoursePacer>(TYPE_PACER, at, {8, 0, 0, yaw_rate, 0, 0, 0, 0, 2 * ONE, 0x20000, 2 * ONE, 30, 7, 1},
                                  MODEL_STILL, 0, 0, 5);
    }
    // Held by the fixture so that the record given to course_set lives as long as the test.
    TestCourse course;
};

TEST_F(Pacers, APacerStandsOnTheCourseAtItsOwnCoursePosition) {
    // Placed half a unit beside the course: its z chooses the course position and its x is dropped
    // for the centre line.
    CoursePacer* p = pacer({ONE / 2, 0, 5 * ONE});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->base_centre.x, 5 * ONE);  // z
    EXPECT_EQ(p->base_centre.y, 0);        // x
    EXPECT_EQ(p->side.x, 0);
    // The course's plane holds z in x and x in y, so a side of (0, 1.0) points along world +x.
    EXPECT_EQ(p->side.y, ONE);
    EXPECT_EQ(p->position.x, 0);
    EXPECT_EQ(p->position.y, ground_at(0, 5 * ONE));
    EXPECT_NE(p->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(p->gun.damage, 7);
    EXPECT_EQ(p->gun.aim_mode, AIM_HOMING);
}

TEST_F(Pacers, APacerClosesAnEighthOfTheGapEachUpdate) {
    CoursePacer* p = pacer({0, 0, 5 * ONE});
    // The player is at x = 1.0 on a course that runs along x = 0, so the pacer's aim is a lateral
    // of 1.0.
    player_course_fine_position = 3 * ONE;
    player_position = {ONE, ONE, 3 * ONE};
    for (int i = 0; i < 12; ++i) {
        // From a gap of 65536 the first update takes 8192 and leaves 57344, and the next takes
        // 7168. The gap shrinks without the pacer ever jumping.
        const int64_t gap = ONE - int64_t{p->lateral};
        update(p);
        // An eighth of the gap closed, to the rounding of the shift.
        EXPECT_NEAR(ONE - int64_t{p->lateral}, gap - gap / 8, 1) << i;
        EXPECT_EQ(p->position.x, p->lateral);
        // It slides sideways only; its place along the course does not follow the player.
        EXPECT_EQ(p->position.z, 5 * ONE);
    }
}

TEST_F(Pacers, APacerWhoseItemIsTakenStopsWithin30TicksAndForGood) {
    CoursePacer* p = pacer({0, 0, 5 * ONE});
    player_course_fine_position = 3 * ONE;
    player_position = {ONE, ONE, 3 * ONE};
    // Ten updates first, so that it is well into its slide when the item is taken.
    for (int i = 0; i < 10; ++i) update(p);
    var_set(VAR_LAST_ITEM, 5);
    int ticks = 0;
    while (p->active && ticks < 100) {
        update(p);
        ++ticks;
    }
    // The item is looked for when a 30-tick timer runs below 0, so up to 31 single ticks may pass.
    EXPECT_LE(ticks, 31);
    const Vec3 stopped = p->position;
    var_set(VAR_LAST_ITEM, -1);
    // The item is cleared and the player moved to the other side. A pacer that was only paused
    // would now slide back.
    player_position = {-2 * ONE, ONE, 3 * ONE};
    const Angle yaw = p->yaw;
    for (int i = 0; i < 100; ++i) update(p);
    EXPECT_EQ(p->position.x, stopped.x);
    EXPECT_EQ(p->position.z, stopped.z);
    // At 1 unit a tick, 100 ticks are far less than a turn, so the yaw cannot have come round to
    // the same value.
    EXPECT_NE(p->yaw, yaw);  // it still spins
    EXPECT_EQ(p->active, 0);
}

TEST_F(Pacers, AnotherItemLeavesThePacerSliding) {
    CoursePacer* p = pacer({0, 0, 5 * ONE});
    var_set(VAR_LAST_ITEM, 4);
    // 100 ticks leave room for several looks at the variable, and item 4 is not its 5.
    for (int i = 0; i < 100; ++i) update(p);
    EXPECT_EQ(p->active, 1);
}

// Uses the fixture that sets no course, so the pacer has no line to snap to and keeps the x and z
// of its def.
TEST_F(Movers, APacerWithoutACourseStaysWhereItWasPutSpinningAndFiring) {
    auto* p = spawn<CoursePacer>(TYPE_PACER, {3 * ONE, 0, 7 * ONE},
                                 {8, ONE / 4, 0, 64, 0, 0, 0, 0, 20 * ONE, 0x20000, 2 * ONE, 10, 7, 0});
    ASSERT_NE(p, nullptr);
    player_position = {ONE, ONE, 3 * ONE};
    // Written by hand so that the gun finds the player in range.
    p->actor.instance.distance = ONE;
    EXPECT_EQ(p->position.x, 3 * ONE);
    EXPECT_EQ(p->position.z, 7 * ONE);
    EXPECT_EQ(p->position.y, ground_at(3 * ONE, 7 * ONE) + ONE / 4);
    EXPECT_EQ(p->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    for (int i = 0; i < 40; ++i) update(p);
    EXPECT_EQ(p->position.x, 3 * ONE);
    EXPECT_EQ(p->position.z, 7 * ONE);
    // A rate word of 64 is 1 unit a tick.
    EXPECT_EQ(p->yaw, 40);
    // 40 ticks at a period of 10 leave room for at least three shots.
    EXPECT_GE(shots(), 3);
}

TEST_F(Pacers, APacersRatesTurnModuloATurn) {
    // INT_MAX x 12 needs 64 bits. Shifted right by 6 it is 402653183, which is 4095 within a turn,
    // so each update moves the yaw back by one.
    CoursePacer* p = pacer({0, 0, 5 * ONE}, INT_MAX);
    for (int i = 0; i < 20; ++i) {
        update(p, 12);
        EXPECT_GE(p->yaw, 0);
        EXPECT_LT(p->yaw, ANGLE_FULL_TURN);
    }
    const Angle before = p->yaw;
    // One more update is compared with the exact sum, because the range check alone would accept a
    // wrongly wrapped angle.
    update(p, 12);
    EXPECT_EQ(p->yaw, static_cast<Angle>((before + ((int64_t{INT_MAX} * 12) >> 6)) & ANGLE_MASK));
}

TEST_F(Movers, RadarColourAndWrecksGoOnMoving) {
    auto* s = spawn<StraightMover>(TYPE_STRAIGHT, {2 * ONE, 0, 5 * ONE}, {0, 0x8000, 0, 0, 4, ONE, 0, 0, 0, 0},
                                   MODEL_STILL, 0x7C00);
    EXPECT_NE(s->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_EQ(s->actor.radar_colour, 0x7C00);
    // The same def without a radar colour stays off the radar.
    auto* quiet = spawn<StraightMover>(TYPE_STRAIGHT, {2 * ONE, 0, 5 * ONE}, {0, 0x8000, 0, 0, 4, ONE, 0, 0, 0, 0});
    EXPECT_EQ(quiet->actor.head.flags & OBJ_FLAG_ON_RADAR, 0u);
    s->actor.head.flags |= OBJ_FLAG_DEAD;
    const Fixed z = s->position.z;
    update(s);
    // The dead flag does not stop it: 0x8000 / 64 is 0x200 for the single tick.
    EXPECT_EQ(s->position.z, z + 0x200);
}

}  // namespace
