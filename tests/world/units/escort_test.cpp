// The escort unit: its stops (sink, wait, rise) with the animation out and
// back, the path too short to stop on, its wear, and its target slot.
#include "world/units/escort.h"

#include "tests/world/units/unit_fixture.h"
#include "world/units/unit.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr int32_t ESCORT = 14;
constexpr int32_t PATH_ID = 80, SHORT_PATH_ID = 81;

class EscortTest : public UnitTest {
protected:
    void SetUp() override {
        UnitTest::SetUp();
        target_slots_clear();
        // Four sides of 1.0.
        path(PATH_ID, {{ONE, 0, ONE}, {0, ONE, ONE}, {-ONE, 0, ONE}, {0, -ONE, ONE}});
        path(SHORT_PATH_ID, {{ONE, 0, ONE}, {0, ONE, ONE}});
    }

    // hit points, speed, vertical speed, h, sunk, stop interval, wait x1024,
    // AnimDef, slot.
    EscortUnit* escort(int32_t slot = 2, int32_t interval = 2, int32_t path_id = PATH_ID,
                       int32_t model = MODEL_ANIMATED) {
        std::vector<int32_t> tail = {40, 64 * ONE / 8, 64 * ONE / 64, ONE / 8, -ONE / 8, interval, 20 * 1024, 1,
                                     0,  slot};
        return spawn<EscortUnit>(def(ESCORT, -12 * ONE, -12 * ONE, tail), {{"Caph", path_id}}, model);
    }

    // Runs until the state is reached; the ticks it took, or -1.
    static int run_until(EscortUnit* e, int32_t state, int limit = 2000) {
        for (int k = 0; k < limit; ++k) {
            if (e->state == state) return k;
            e->actor.instance.distance = ONE;
            update(&e->actor.head, 1);
        }
        return -1;
    }
};

TEST_F(EscortTest, CreationFilesItInItsSlot) {
    EscortUnit* e = escort(3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->slot, 3);
    EXPECT_EQ(target_slot_object(3), &e->actor);
    EXPECT_EQ(e->actor.hit_points, 40);
    EXPECT_EQ(e->full_hit_points, 40);
    EXPECT_EQ(e->wait, 20);
    EXPECT_EQ(e->next_stop, 2);
    EXPECT_EQ(e->position.y, ONE / 8);  // over the flat ground
    EXPECT_EQ(e->actor.flags2 & ACTOR_GROUND_STANDING, 0u);
    EXPECT_EQ(e->sequence.mode, ANIM_STOP_AT_END);
    EXPECT_EQ(e->sequence.step, 0);
    EXPECT_EQ(escort(-5)->slot, 0);  // the number is held to 0..7
    EXPECT_EQ(escort(99)->slot, 7);
}

TEST_F(EscortTest, ItStopsSinksWaitsAndRisesEverySoManySegments) {
    EscortUnit* e = escort();
    // 1/8 a tick: the second segment starts after 1.0, in the 9th tick.
    const int to_stop = run_until(e, ESCORT_STOPPING);
    EXPECT_EQ(to_stop, 9);
    EXPECT_EQ(e->segments_taken, 2);
    EXPECT_EQ(e->next_stop, 4);
    const Vec3 stop = e->position;
    ASSERT_GE(run_until(e, ESCORT_WAITING), 0);
    EXPECT_EQ(e->position.y, -ONE / 8);  // sunk to the ground + the sunk height
    EXPECT_EQ(e->position.x, stop.x);    // no travel while stopped
    EXPECT_EQ(e->sequence.step, 1);
    const int waited = run_until(e, ESCORT_LEAVING);
    EXPECT_EQ(waited, 20);
    EXPECT_EQ(e->sequence.frame, e->sequence.count - 1);  // run out to its last frame, and stopped there
    ASSERT_GE(run_until(e, ESCORT_TRAVELLING), 0);
    EXPECT_EQ(e->position.y, ONE / 8);
    EXPECT_EQ(e->sequence.step, -1);
    EXPECT_EQ(e->position.z, stop.z);
    EXPECT_EQ(e->sequence.frame, 0);  // run back while it rose
    // The next stop after two more segments.
    EXPECT_GT(run_until(e, ESCORT_STOPPING), 0);
    EXPECT_EQ(e->segments_taken, 4);
}

TEST_F(EscortTest, APathNoLongerThanTheIntervalNeverStops) {
    EscortUnit* e = escort(2, 2, SHORT_PATH_ID);
    EXPECT_EQ(e->next_stop, UNIT_NEVER);
    EXPECT_EQ(run_until(e, ESCORT_STOPPING, 500), -1);
    EXPECT_GT(e->segments_taken, 20);
}

TEST_F(EscortTest, BeyondTenItWearsFourHitPointsAFrameWhateverTheFrameLength) {
    EscortUnit* e = escort();
    const struct {
        Fixed distance;
        int32_t ticks;
        int32_t loss;
    } frames[] = {{ESCORT_WEAR_DISTANCE, 1, 0}, {ESCORT_WEAR_DISTANCE + 1, 1, 4}, {20 * ONE, 12, 4}, {ONE, 12, 0}};
    for (const auto& f : frames) {
        const int32_t before = e->actor.hit_points;
        e->actor.instance.distance = f.distance;
        obj_send(&e->actor.head, OBJ_MSG_UPDATE, f.ticks);
        EXPECT_EQ(e->actor.hit_points, before - f.loss) << f.distance;
    }
    // Worn below 0 it dies through the actor's check.
    e->actor.hit_points = 2;
    e->actor.instance.distance = 20 * ONE;
    const uint32_t id = e->actor.head.id;
    obj_send(&e->actor.head, OBJ_MSG_UPDATE, 1);
    frame(0);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    EXPECT_EQ(target_slot_object(2), nullptr);
}

TEST_F(EscortTest, ASecondUnitInTheSlotOutlivesTheFirstOnesDestroy) {
    EscortUnit* first = escort(5);
    const uint32_t first_id = first->actor.head.id;
    EscortUnit* second = escort(5);  // the next one spawns while the first still lives
    ASSERT_EQ(target_slot_object(5), &second->actor);
    obj_kill_by_id(first_id);
    frame(0);
    EXPECT_EQ(target_slot_object(5), &second->actor);
    // Its own destroy does clear the slot.
    obj_kill_by_id(second->actor.head.id);
    frame(0);
    EXPECT_EQ(target_slot_object(5), nullptr);
    Vec3 p;
    EXPECT_FALSE(target_slot_position(5, &p));
}

TEST_F(EscortTest, AUnitWithoutAnimationStillStops) {
    EscortUnit* e = escort(1, 1, PATH_ID, MODEL_TANK);
    EXPECT_EQ(e->sequence.count, 0);
    EXPECT_GE(run_until(e, ESCORT_WAITING), 0);
    EXPECT_GE(run_until(e, ESCORT_TRAVELLING), 0);
    EXPECT_EQ(e->sequence.frame, 0);
}

}  // namespace
