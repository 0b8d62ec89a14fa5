// Target slots: the clamped numbers of set and clear, the readers that
// answer false outside 0..7, reach and hits, and slots that lose their
// object.
#include "world/weapons/target_slot.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/world/weapons/weapons_fixture.h"

namespace {

// Fills target slots with actors and checks how slot numbers are treated and what the slots
// answer. Set and clear pull a number outside 0..7 to the nearest end, while the readers refuse
// it, so the two sides are tested with similar numbers and opposite results. Hits are measured
// from the actor's world centre and radius, which spawn_actor brings up to date with a transform
// message. A slot does not keep its object alive and reads as empty once that object is gone.
class TargetSlots : public ::testing::Test {
protected:
    void SetUp() override {
        weapons_world_reset();
        target_slots_clear();
        load_model(read_kit_model("ball"), 1);
    }
    void TearDown() override { weapons_world_teardown(); }
};

TEST_F(TargetSlots, SetAndClearClampTheirNumbers) {
    Actor* a = spawn_actor(1, {FIX_ONE, 0, 2 * FIX_ONE});
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t number, used;
    };
    // The extreme integers catch arithmetic done on the number before it is clamped, which could
    // overflow.
    const Case cases[] = {{9, 7}, {-2, 0}, {3, 3}, {7, 7}, {0, 0}, {INT_MAX, 7}, {INT_MIN, 0}};
    for (const Case& c : cases) {
        target_slots_clear();
        EXPECT_EQ(target_slot_set(c.number, a), c.used) << c.number;
        for (int32_t n = 0; n < TARGET_SLOTS; ++n) {
            // Looks at all the slots, so a number that filled a second slot besides the clamped
            // one would fail too.
            EXPECT_EQ(target_slot_object(n) != nullptr, n == c.used) << c.number << " slot " << n;
        }
        // Passes the raw number again: clear has to clamp just as set did, so 9 empties slot 7.
        target_slot_clear(c.number);
        EXPECT_EQ(target_slot_object(c.used), nullptr) << c.number;
    }
}

TEST_F(TargetSlots, ReadersAnswerFalseOutsideTheSlotsOrForAnEmptyOne) {
    Actor* a = spawn_actor(1, {FIX_ONE, 0, 2 * FIX_ONE});
    // With all slots filled, a reader that clamped its number would find the actor and answer
    // true, so false proves the number was refused.
    for (int32_t n = 0; n < TARGET_SLOTS; ++n) target_slot_set(n, a);
    const int before = a->hit_points;
    Vec3 p{}, f{};
    for (int32_t n : {8, -1, 100, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(target_slot_position(n, &p)) << n;
        EXPECT_FALSE(target_slot_state(n, &p, &f)) << n;
        EXPECT_FALSE(target_slot_in_reach(n, 100 * FIX_ONE, a->instance.world_centre)) << n;
        EXPECT_FALSE(target_slot_hit(n, 100 * FIX_ONE, a->instance.world_centre, 5)) << n;
    }
    EXPECT_EQ(a->hit_points, before);
    target_slot_clear(4);
    EXPECT_FALSE(target_slot_position(4, &p));
    EXPECT_FALSE(target_slot_hit(4, 100 * FIX_ONE, a->instance.world_centre, 5));
}

TEST_F(TargetSlots, StateGivesTheCentreAndForwardAxis) {
    Actor* a = spawn_actor(1, {FIX_ONE, 0, 2 * FIX_ONE});
    Mat43& m = a->instance.object_to_world;
    mat43_from_up_side({0, FIX_ONE, 0}, {FIX_ONE, 0, FIX_ONE}, m.position, &m);
    // The matrix was edited in place, so the world centre must be worked out again before the slot
    // is read.
    obj_send(&a->head, OBJ_MSG_TRANSFORM, 0);
    target_slot_set(2, a);
    Vec3 p{}, f{};
    ASSERT_TRUE(target_slot_state(2, &p, &f));
    EXPECT_EQ(p.x, a->instance.world_centre.x);
    EXPECT_EQ(p.y, a->instance.world_centre.y);
    EXPECT_EQ(p.z, a->instance.world_centre.z);
    EXPECT_EQ(f.x, m.row[2].x);
    EXPECT_EQ(f.z, m.row[2].z);
    ASSERT_TRUE(target_slot_position(2, &p));
    EXPECT_EQ(p.z, a->instance.world_centre.z);
}

TEST_F(TargetSlots, AHitNeedsThePointWithinReachPlusTheRadius) {
    Actor* a = spawn_actor(1, {0, 0, 2 * FIX_ONE}, 50);
    target_slot_set(1, a);
    const Vec3 c = a->instance.world_centre;
    const Fixed r = a->instance.radius;
    struct Case {
        Fixed dx;
        bool hit;
    };
    // The limit is exclusive: at reach 0x1000 a point r + 0x1000 - 1 away is hit and one at r +
    // 0x1000 is not, on either side.
    const Case cases[] = {{0, true}, {r + 0x1000 - 1, true}, {r + 0x1000, false}, {-(r + 0x1000), false}};
    for (const Case& k : cases) {
        const Vec3 point = {c.x + k.dx, c.y + 10 * FIX_ONE, c.z};  // height does not count
        // Cleared in each pass, or the flag left by an earlier hit would make a later miss look
        // like one.
        a->head.flags = 0;
        const int32_t before = a->hit_points;
        // Asking about reach must not hurt, so the hit points are compared before target_slot_hit
        // takes its 7.
        EXPECT_EQ(target_slot_in_reach(1, 0x1000, point), k.hit) << k.dx;
        EXPECT_EQ(a->hit_points, before);
        EXPECT_EQ(target_slot_hit(1, 0x1000, point, 7), k.hit) << k.dx;
        EXPECT_EQ(a->hit_points, before - (k.hit ? 7 : 0));
        EXPECT_EQ((a->head.flags & OBJ_FLAG_HIT) != 0, k.hit);
    }
}

TEST_F(TargetSlots, ASlotWhoseObjectWentIsEmpty) {
    Actor* a = spawn_actor(1, {0, 0, 2 * FIX_ONE});
    target_slot_set(5, a);
    // The slot is not cleared by the test; removing and purging the object alone has to make it
    // read as empty.
    obj_remove(&a->head);
    obj_purge_dead();
    Vec3 p{};
    EXPECT_FALSE(target_slot_position(5, &p));
    EXPECT_EQ(target_slot_object(5), nullptr);
    // The next object (a new id) is not taken for it.
    Actor* b = spawn_actor(1, {0, 0, 2 * FIX_ONE});
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(target_slot_position(5, &p));
}

}  // namespace
