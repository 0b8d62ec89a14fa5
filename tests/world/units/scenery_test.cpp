/*
 * Spawns scenery and beacons from hand-made def words and checks where they stand, how they answer
 * a probe and damage, and which model they show. The first height comes from the terrain; a beacon
 * then takes its height from the player as it is updated, so put_player has to come before the
 * updates that are checked. The model checks write the instance's distance by hand and call
 * model_fade_and_lod directly, with no update in between that could replace it.
 */
#include "world/units/scenery.h"

#include "tests/world/units/standing_fixture.h"

namespace {

constexpr Fixed X = -12 * ONE;
constexpr Fixed Z = -12 * ONE;

class SceneryTest : public StandingTest {
protected:
    static Slots beacon_slots(int32_t far_model) {
        return {{"Cobj", 0}, {"Cobj", MODEL_TANK}, {"Cobj", 0}, {"Cobj", 0}, {"Cobj", far_model}};
    }
};

TEST_F(SceneryTest, SceneryStandsOnTheGroundFacingItsYaw) {
    for (int32_t type : {12, 13}) {
        DefWords d = def(type, 4 * ONE, 2 * ONE, {6});
        d.position.y = 50 * ONE;  // put on the ground whatever the def says
        d.radar = 0x400;          // the facing yaw
        Actor* a = spawn<Actor>(d);
        ASSERT_NE(a, nullptr) << type;
        const Mat43& m = a->instance.object_to_world;
        EXPECT_EQ(m.position.y, terrain_height(m.position)) << type;
        EXPECT_GT(m.position.y, 0);  // on the slope
        // 0x400 is a quarter turn, so the forward row points along +x.
        EXPECT_NEAR(m.row[2].x, ONE, ONE / 64) << type;
        EXPECT_EQ(a->hit_points, 6) << type;
        EXPECT_NE(a->flags2 & ACTOR_GROUND_STANDING, 0u) << type;
        EXPECT_EQ(a->head.flags & OBJ_FLAG_ON_RADAR, 0u) << type;
    }
}

TEST_F(SceneryTest, ABeaconFloatsAboveThePlayerAndIsNeverHitNorDies) {
    Actor* b = spawn_noted<Actor>(def(11, X, Z, {}), beacon_slots(MODEL_FIGHTER));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->instance.object_to_world.position.y, ground(X, Z) + 0x8800);
    // A beacon starts out flagged dead and with no hit points, yet the frame run after the damage
    // below must not remove it.
    EXPECT_NE(b->head.flags & OBJ_FLAG_DEAD, 0u);
    EXPECT_EQ(b->hit_points, 0);
    EXPECT_EQ(b->head.flags & OBJ_FLAG_ON_RADAR, 0u);
    put_player({X, 2 * ONE, Z - 4 * ONE});
    update(&b->head, 1);
    update(&b->head, 1);  // the distance of the last transform counts
    // The distance adds a sixteenth of itself to the height: 0.25 when it is 4.0.
    EXPECT_EQ(b->instance.object_to_world.position.y, 2 * ONE + (b->instance.distance >> 4) + 0x1800);
    EXPECT_GT(b->instance.distance, 3 * ONE);
    // Centred on the beacon itself, so the miss cannot come from the probe's position.
    HitProbe probe{b->instance.world_centre, ONE, 5, 1};
    EXPECT_EQ(obj_send(&b->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    obj_send(&b->head, OBJ_MSG_DAMAGE, 100);
    const uint32_t id = b->head.id;
    frame(1);
    EXPECT_NE(obj_find_by_id(id), nullptr);
}

TEST_F(SceneryTest, ABeaconShowsItsSlotFourModelBeyondOneAndAHalf) {
    Actor* b = spawn_noted<Actor>(def(11, X, Z, {}), beacon_slots(MODEL_FIGHTER));
    const ModelHeader* near_model = b->instance.near_model;
    EXPECT_EQ(b->instance.far_model, b->wreck_model);
    EXPECT_EQ(b->instance.lod_distance, BEACON_FAR_DISTANCE);
    struct Case {
        Fixed distance;
        bool far;
    };
    // A distance of exactly BEACON_FAR_DISTANCE still shows the near model; one unit more switches
    // to the far one.
    for (const Case& c : {Case{ONE, false}, Case{BEACON_FAR_DISTANCE, false}, Case{BEACON_FAR_DISTANCE + 1, true},
                          Case{2 * ONE, true}}) {
        b->instance.distance = c.distance;
        ASSERT_TRUE(model_fade_and_lod(&b->instance, BEACON_DRAW_RANGE));
        EXPECT_EQ(b->instance.model, c.far ? b->wreck_model : near_model) << c.distance;
    }
    // An empty slot 4 keeps the near model at every distance.
    Actor* plain = spawn_noted<Actor>(def(11, X, Z, {}), beacon_slots(0));
    plain->instance.distance = 2 * ONE;
    ASSERT_TRUE(model_fade_and_lod(&plain->instance, BEACON_DRAW_RANGE));
    EXPECT_EQ(plain->instance.model, plain->instance.near_model);
    EXPECT_NE(plain->instance.model, nullptr);
}

}  // namespace
