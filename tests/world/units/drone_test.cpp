// Drones launched from a hive-shaped record: the spawner, the swarm's
// pull bands, the attack run, the stock and the use of the model record.
#include "world/units/drone.h"

#include "tests/world/units/unit_fixture.h"
#include "world/actors/actor.h"
#include "world/grid/grid.h"
#include "world/objects/actordef.h"

namespace {

// A stand-in hive: an actor with the drones' fields after it.
int32_t test_hive_handler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    // The size has to cover the hive fields behind the actor, since SetUp writes them through a
    // DroneHiveHead pointer.
    if (message == OBJ_MSG_SIZE) return static_cast<int32_t>(sizeof(DroneHiveHead));
    return objtype_handle_actor(message, object, zero, argument);
}

class DroneTest : public UnitTest {
protected:
    // Builds one hive and a resident model record for each test. The acquired use is given back at
    // once, so the fixture holds none itself and the tests measure use counts as differences.
    void SetUp() override {
        UnitTest::SetUp();
        model_ = resident_list_acquire(chunk_tag("Cobj"), MODEL_SHOT);
        resident_record_release(model_);
        // Static, so that the definition outlives SetUp should the hive keep a pointer to it.
        static const ActorDef no_def{};
        const SpawnRecord spawn{test_hive_handler, nullptr, &no_def, nullptr};
        hive_id_ = obj_create(&spawn, 0);
        hive_ = reinterpret_cast<DroneHiveHead*>(obj_find_by_id(hive_id_));
        // Both positions are needed: drones launch from the actor's transform, while the swarm is
        // pulled around the hive's own position.
        hive_->actor.instance.object_to_world.position = Vec3{-10 * ONE, ONE / 2, -10 * ONE};
        hive_->hive.position = Vec3{-10 * ONE, ONE / 2, -10 * ONE};
        hive_->hive.stock = 3;
        // A base of 10 and a spread of 7 give zigzag periods from 10 to 17.
        hive_->hive.zigzag = RngRange{10, 7};
        hive_->hive.run_length = 4 * ONE;
        // A range of zero keeps drones swarming; the attack test raises it.
        hive_->hive.attack_range = 0;
    }

    // Returns null when the spawner answers id 0. Launching does not lower the hive's stock, so
    // tests that count it start from 3.
    Drone* launch() {
        const uint32_t id = objtype_spawn_drone(&hive_->actor.instance, hive_id_, model_);
        return id ? reinterpret_cast<Drone*>(obj_find_by_id(id)) : nullptr;
    }

    StreamRecord* model_ = nullptr;
    uint32_t hive_id_ = 0;
    DroneHiveHead* hive_ = nullptr;
};

TEST_F(DroneTest, ALaunchedDroneStartsAtTheHiveWithItsRandomSpeedAndHitPoints) {
    rng_seed(77);
    // The draws must come in the spawner's order, speed and then hit points, or the same seed
    // would give other values.
    const int32_t speed = rng_masked(DRONE_SPEED_RANGE);
    const int32_t hit_points = rng_masked(DRONE_HIT_POINTS_RANGE);
    rng_seed(77);
    const uint32_t uses = model_->use_count;
    Drone* d = launch();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->speed, speed >> 6);
    EXPECT_EQ(d->hit_points, hit_points);
    EXPECT_GE(d->hit_points, 5);
    EXPECT_LE(d->hit_points, 8);
    EXPECT_EQ(d->hive_id, hive_id_);
    EXPECT_EQ(d->head.owner_id, hive_id_);
    EXPECT_EQ(d->position.x, -10 * ONE);  // the hive has no model: its gun point is its position
    EXPECT_EQ(d->velocity.y, -0x400);
    EXPECT_EQ(d->mode, DRONE_SWARMING);
    EXPECT_NE(d->head.flags & OBJ_FLAG_ON_RADAR, 0u);
    EXPECT_EQ(model_->use_count, uses + 1);
    EXPECT_NE(d->instance.near_model, nullptr);
}

TEST_F(DroneTest, NoModelRecordNoDrone) {
    StreamRecord* path = path_record(9, caph_payload({{ONE, 0, ONE}}));
    resident_list_append(path);
    StreamRecord* empty = resident_model_record(31);  // a "Cobj" without a model
    // A null record, a record of another kind and a model record with nothing in it are all
    // refused, without using up a list node or a use of the record.
    for (StreamRecord* r : {static_cast<StreamRecord*>(nullptr), path, empty}) {
        const int before = obj_free_count();
        EXPECT_EQ(objtype_spawn_drone(&hive_->actor.instance, hive_id_, r), 0u);
        EXPECT_EQ(obj_free_count(), before);
    }
    EXPECT_EQ(empty->use_count, 0u);
}

TEST_F(DroneTest, AFullListMakesNoDroneAndTakesNoUse) {
    const uint32_t uses = model_->use_count;
    while (obj_free_count() > 0) spawn_probe();
    EXPECT_EQ(launch(), nullptr);
    EXPECT_EQ(model_->use_count, uses);
}

TEST_F(DroneTest, TheSwarmPullsByTheDistanceToTheCentre) {
    // Far out the pull is inward, and it weakens closer in until it turns into a push near the
    // centre. At 3 * ONE, 0x6000 >> 6 is 384, so two ticks allow a speed of at most 768.
    const struct {
        Fixed distance;
        Fixed pull;
    } cases[] = {{3 * ONE, 0x6000}, {0x18000, 0x3000}, {ONE / 2, 0x1000}, {0x3000, -0x3000}, {0x1000, -0x6000}};
    for (const auto& c : cases) {
        Drone* d = launch();
        ASSERT_NE(d, nullptr);
        d->position = Vec3{hive_->hive.position.x - c.distance, ONE / 2, hive_->hive.position.z};
        // Starting from rest, and level with the centre, leaves the pull as the source of the x
        // velocity being measured.
        d->velocity = {0, 0, 0};
        objtype_fly_drone(d, 2);
        // Toward the centre along +x, at (pull >> 6) x ticks x the unit-ish
        // direction (0.5 from the power-of-two normalisation at the least).
        const Fixed step = (c.pull >> 6) * 2;
        const Fixed vx = d->velocity.x;
        EXPECT_EQ(vx > 0, step > 0) << c.distance;
        EXPECT_LE(std::abs(vx), std::abs(step)) << c.distance;
        EXPECT_GE(std::abs(vx), std::abs(step) / 2 - std::abs(step) / 64 - 1) << c.distance;
        obj_remove(&d->head);
        // Removal takes full effect in the sweep that a frame runs, so each case starts without
        // the previous drone.
        frame(0);
    }
}

TEST_F(DroneTest, ARunZigzagsAndEndsSpentWithoutGoingBackToTheStock) {
    hive_->hive.attack_range = 100 * ONE;
    player_position = Vec3{-10 * ONE, ONE / 2, -4 * ONE};
    Drone* d = launch();
    ASSERT_NE(d, nullptr);
    // Kept now because removal clears the id in the drone's head, and the lookup at the end needs
    // it.
    const uint32_t id = d->head.id;
    // The drone is flown directly instead of through frame(), so no sweep runs and d can still be
    // read after the drone ends itself. The caps stop a drone that never changes state from
    // hanging the test.
    for (int k = 0; k < 2000 && d->mode == DRONE_SWARMING; ++k) objtype_fly_drone(d, 1);
    ASSERT_EQ(d->mode, DRONE_ATTACKING);
    EXPECT_GE(d->zigzag_period, 10);
    EXPECT_LE(d->zigzag_period, 17);
    int turns = 0;
    for (int k = 0; k < 500 && d->head.id != 0; ++k) {
        const int32_t side = d->side;
        objtype_fly_drone(d, 1);
        if (d->side != side) ++turns;
        EXPECT_GE(d->position.y, terrain_height(d->position) + 0x1000);
    }
    EXPECT_EQ(d->head.id, 0u);
    EXPECT_GT(turns, 0);
    EXPECT_GT(d->distance_flown, hive_->hive.run_length);
    frame(0);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    // A drone that finishes its run is spent, unlike one that is shot down, which adds one to the
    // stock.
    EXPECT_EQ(hive_->hive.stock, 3);
}

TEST_F(DroneTest, AKilledDroneGoesBackToTheStock) {
    Drone* d = launch();
    // 100 is far above the 8 hit points a drone can have at most, so this kills it whatever was
    // drawn.
    obj_send(&d->head, OBJ_MSG_DAMAGE, 100);
    EXPECT_EQ(d->head.flags & OBJ_FLAG_HIT, 0u);  // no flash for plain damage
    // Read after the kill but before the sweep, while the drone still holds its use of the record.
    const uint32_t uses = model_->use_count;
    frame(0);
    EXPECT_EQ(hive_->hive.stock, 4);
    EXPECT_EQ(model_->use_count, uses - 1);  // given back when it is swept
}

TEST_F(DroneTest, ABlastHurtsAndFlashesWithinTwo) {
    // The loss falls evenly from 32 at the centre to nothing at 2 * ONE. Just inside that limit it
    // rounds down to 0 but the drone still flashes; -1 marks a blast out of reach, with neither
    // loss nor flash.
    const struct {
        Fixed distance;
        int32_t loss;
    } cases[] = {{0, 32}, {ONE, 16}, {0x1FFFF, 0}, {2 * ONE, -1}};
    for (const auto& c : cases) {
        Drone* d = launch();
        // Enough to survive the largest loss, leaving 8.
        d->hit_points = 40;
        // The height of 0 differs from the drone's, yet the first case expects the full loss: the
        // distance is measured on the ground plane.
        const Vec3 point{d->position.x + c.distance, 0, d->position.z};
        obj_send(&d->head, OBJ_MSG_BLAST, reinterpret_cast<intptr_t>(&point));
        EXPECT_EQ(d->hit_points, c.loss < 0 ? 40 : 40 - c.loss) << c.distance;
        EXPECT_EQ((d->head.flags & OBJ_FLAG_HIT) != 0, c.loss >= 0) << c.distance;
        obj_remove(&d->head);
        frame(0);
    }
}

TEST_F(DroneTest, ADroneWhoseHiveIsGoneRemovesItself) {
    Drone* d = launch();
    const uint32_t id = d->head.id;
    obj_kill_by_id(hive_id_);
    // The drone looks its hive up by id, so one frame is enough for it to notice the loss and be
    // swept.
    frame(1);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
}

TEST_F(DroneTest, HitTestsAnswerTheHitPointsWithinReach) {
    Drone* d = launch();
    // The transform message must come first, as it brings the world centre used by the probe up to
    // date.
    obj_send(&d->head, OBJ_MSG_TRANSFORM, 0);
    HitProbe near{d->instance.world_centre, ONE / 16, 0, 0};
    EXPECT_EQ(obj_send(&d->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&near)), d->hit_points);
    HitProbe far = near;
    far.point.x += 3 * ONE;
    // A miss answers -1, which cannot be confused with the hit points of a live drone.
    EXPECT_EQ(obj_send(&d->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&far)), -1);
}

TEST_F(DroneTest, ShutDownGivesTheModelRecordBack) {
    const uint32_t uses = model_->use_count;
    launch();
    launch();
    EXPECT_EQ(model_->use_count, uses + 2);
    obj_system_shutdown();
    // Drones still flying at shut-down must return their uses too, though no sweep has run since
    // their launch.
    EXPECT_EQ(model_->use_count, uses);
    obj_system_init(OBJECT_LIST_NODES);  // for the fixture's shut-down
}

}  // namespace
