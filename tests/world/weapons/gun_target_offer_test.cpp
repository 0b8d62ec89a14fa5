// The auto-target protocol: offers during the frame, the choice and the
// laser hit after it, targets held by id, and the choice among objects
// drawn under and beside the aim point.
#include <gtest/gtest.h>

#include "tests/world/weapons/weapons_fixture.h"
#include "world/weapons/gun_target.h"
#include "world/weapons/player_missile.h"

namespace {

class AutoTarget : public ::testing::Test {
protected:
    void SetUp() override { weapons_world_reset(); }
    void TearDown() override { weapons_world_teardown(); }
};

TEST_F(AutoTarget, TheNearestOfferWinsAndAnEarlierLockStaysLit) {
    TargetObject* far = spawn_target({});
    TargetObject* near = spawn_target({});
    struct Offer {
        GameObject* object;
        Fixed distance;
        bool lock;
    };
    struct Case {
        std::vector<Offer> offers;
        GameObject* nearest;
        uint8_t lockable;
    };
    const Case cases[] = {
        {{{&far->head, 4 * FIX_ONE, true}, {&near->head, 3 * FIX_ONE, false}}, &near->head, 1},
        {{{&near->head, 3 * FIX_ONE, false}, {&far->head, 4 * FIX_ONE, true}}, &near->head, 0},
        {{{&far->head, 3 * FIX_ONE, false}, {&near->head, 3 * FIX_ONE, true}}, &far->head, 0},  // ties: the first
        {{{&far->head, 10 * FIX_ONE, true}}, nullptr, 0},                                       // 10.0 is too far
        {{{nullptr, FIX_ONE, true}}, nullptr, 0},
        {{}, nullptr, 0},
    };
    for (const Case& c : cases) {
        gun_target_begin_frame();
        for (const Offer& o : c.offers) gun_target_offer(o.object, o.distance, o.lock);
        EXPECT_EQ(gun_target_nearest, c.nearest ? c.nearest->id : 0u);
        EXPECT_EQ(gun_target_lockable, c.lockable);
        gun_target_resolve();
        EXPECT_EQ(gun_target_get(), c.nearest);
    }
}

TEST_F(AutoTarget, ABoltThatReachedTheTargetDamagesIt) {
    TargetObject* t = spawn_target({}, 10);
    struct Case {
        int32_t bolt_age;
        Fixed distance;
        int32_t damage;
        bool bolt_used;
    };
    const Case cases[] = {
        {15, 0x58000, 3, true},  // 5.5: 3 of power 4
        {14, 0x50000, 4, true},  // 5.0: capped at the power
        {6, 0x20000, 4, true},   // 2.25 of flight is past 2.0
        {5, 0x20000, 0, false},  // 1.875 is not yet there
        {17, 0x60000, 0, true},  // 6.0: the bolt is used up, no damage
        {LASER_BOLT_IDLE, 0, 0, false},
    };
    for (const Case& c : cases) {
        const int32_t before = t->damage_taken;
        t->head.flags = 0;
        laser_bolt_age[LASER_BOLT_LEFT] = c.bolt_age;
        gun_target_begin_frame();
        gun_target_offer(&t->head, c.distance, false);
        gun_target_resolve();
        EXPECT_EQ(t->damage_taken - before, c.damage) << c.bolt_age << " " << c.distance;
        EXPECT_EQ((t->head.flags & OBJ_FLAG_HIT) != 0, c.damage > 0) << c.bolt_age;
        EXPECT_EQ(laser_bolt_age[LASER_BOLT_LEFT] == LASER_BOLT_IDLE, c.bolt_used || c.bolt_age < 0);
        EXPECT_EQ(gun_target_get(), &t->head);
    }
}

// Held by id: a target killed between its offer and the choice, or after
// the choice, is simply no target.
TEST_F(AutoTarget, ATargetThatDiedIsNoTarget) {
    TargetObject* t = spawn_target({}, 10);
    const uint32_t id = t->head.id;
    laser_bolt_age[LASER_BOLT_RIGHT] = 8;
    gun_target_offer(&t->head, FIX_ONE, true);
    obj_kill_by_id(id);
    gun_target_resolve();
    EXPECT_EQ(laser_bolt_age[LASER_BOLT_RIGHT], 8);  // nothing to hit
    EXPECT_EQ(gun_target_get(), nullptr);

    TargetObject* u = spawn_target({}, 10);
    gun_target_begin_frame();
    gun_target_offer(&u->head, FIX_ONE, true);
    gun_target_resolve();
    ASSERT_EQ(gun_target_get(), &u->head);
    obj_kill_by_id(u->head.id);
    obj_purge_dead();
    EXPECT_EQ(gun_target_get(), nullptr);
}

TEST_F(AutoTarget, TheLockLightNeedsALockableTarget) {
    gun_target_lockable = 0;
    EXPECT_FALSE(gun_target_lock_indicator());
    gun_target_lockable = 1;
    EXPECT_TRUE(gun_target_lock_indicator());
}

// Three missiles drawn as the frame draws its objects: two on the line of
// sight through the aim point (2.0 and 3.0 away) and a nearer one off to
// the side. The one under the aim point and nearest is chosen; a bolt
// that has flown 2.25 hits it.
TEST_F(AutoTarget, ChoosesTheNearestObjectDrawnUnderTheAimPoint) {
    load_model(read_kit_model("ball"), MISSILE_MODEL_FIRST);
    ModelCanvas canvas;
    const Fixed aim_rise = FIX_ONE / 8;  // the aim point is 40 of 320 pixels above the centre
    const Vec3 places[] = {{0, 3 * aim_rise, 3 * FIX_ONE},
                           {0, 2 * aim_rise, 2 * FIX_ONE},
                           {FIX_ONE * 4 / 5, aim_rise * 3 / 2, FIX_ONE * 3 / 2}};
    std::vector<uint32_t> ids;
    for (const Vec3& p : places) {
        Mat43 m;
        mat43_identity(&m);
        m.position = p;
        ids.push_back(missile_spawn(MISSILE_MODEL_FIRST, 35, 0x28000, 0, m, MISSILE_TARGET_NONE));
    }
    obj_broadcast(OBJ_MSG_TRANSFORM, 0);
    gun_target_begin_frame();
    obj_broadcast(OBJ_MSG_DRAW, 0);
    EXPECT_GT(canvas.drawn(), 0);
    EXPECT_EQ(gun_target_nearest, ids[1]);
    EXPECT_EQ(gun_target_lockable, 0);  // missiles offer themselves without the lock
    laser_bolt_age[LASER_BOLT_LEFT] = 6;
    gun_target_resolve();
    EXPECT_EQ(gun_target, ids[1]);
    const auto* hit = reinterpret_cast<const PlayerMissile*>(obj_find_by_id(ids[1]));
    EXPECT_EQ(hit->hit_points, -1);  // a missile takes any damage as its end
    EXPECT_EQ(reinterpret_cast<const PlayerMissile*>(obj_find_by_id(ids[0]))->hit_points, 35);
    EXPECT_TRUE(canvas.guards_intact());
}

}  // namespace
