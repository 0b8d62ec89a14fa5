// The drone hive spawned from "Cact": its launches from the stock, the
// stock's return for a drone shot down, and what keeps it from launching.
#include "world/units/hive.h"

#include "tests/support/trace_capture.h"
#include "tests/world/units/unit_fixture.h"

namespace {

// Matches the spot the flyer tests use as flat ground at height 0.
constexpr Fixed X = -12 * ONE;
constexpr Fixed Z = -12 * ONE;
constexpr int32_t STOCK = 3;
// Ticks per frame in the launch runs. If launches lie at most 255 ticks apart, each needs at most
// 255 / 8 + 2 = 33 frames, so the bound below comes to (3 + 1) * 33 = 132 frames.
constexpr int32_t TICKS = 8;
// Enough updates of TICKS for every launch of a full stock, with room.
constexpr int LAUNCH_FRAMES = (STOCK + 1) * (HIVE_LAUNCH_MASK / TICKS + 2);

class HiveTest : public UnitTest {
protected:
    // Hit points 0x4c, height 0x50, stock 0x5c, zigzag 0x64/0x68, attack
    // run 0x70, attack range 0x74; radar colour 0x38.
    static DefWords hive_def(Fixed height, int32_t stock, Fixed attack_range = 0, Fixed run_length = 4 * ONE) {
        // Tail word k lies at 0x3c + 4 * k: index 4 puts the 20 hit points at 0x4c, index 8 the
        // stock at 0x5c, index 14 the attack range at 0x74. Inserting a word shifts all that
        // follow.
        DefWords d = def(5, X, Z, {0, 0, 0, 0, 20, height, 0, 0, stock, 0, 10, 7, 0, run_length, attack_range});
        d.radar = 0x1F;
        return d;
    }
    // Slot 5 unused, slot 6 as given.
    static Slots drone_slot(const char* tag, int32_t id) { return {{"Cobj", 0}, {tag, id}}; }

    // The two entries passed on fill slots 5 and 6; the hive's own model is given separately.
    static DroneHiveUnit* spawn_hive(const DefWords& d, const Slots& slot6 = drone_slot("Cobj", MODEL_SHOT)) {
        return spawn<DroneHiveUnit>(d, slot6, MODEL_TANK);
    }

    static int drones_of(const DroneHiveUnit* h) {
        int n = 0;
        for (const ListNode* node = obj_list()->head; node; node = node->next) {
            const auto* o = static_cast<const GameObject*>(node->item);
            // The owner id keeps another hive's drones out of the count, and entries whose id is 0
            // are skipped.
            if (o->handler == objtype_handle_drone && o->owner_id == h->head.actor.head.id && o->id != 0) ++n;
        }
        return n;
    }

    static Drone* a_drone_of(const DroneHiveUnit* h) {
        for (const ListNode* node = obj_list()->head; node; node = node->next) {
            auto* o = static_cast<GameObject*>(node->item);
            if (o->handler == objtype_handle_drone && o->owner_id == h->head.actor.head.id && o->id != 0) {
                // The handler test above is what makes this cast valid. The first match in list
                // order is returned.
                return reinterpret_cast<Drone*>(o);
            }
        }
        return nullptr;
    }

    // Frames until the hive has n drones out (or the bound runs out).
    static void run_until_drones(const DroneHiveUnit* h, int n) {
        // Running out of frames is not reported here, so callers check the count afterwards. The
        // hive must stay alive throughout, as its id is read each time round.
        for (int k = 0; k < LAUNCH_FRAMES && drones_of(h) < n; ++k) frame(TICKS);
    }
};

TEST_F(HiveTest, AHiveHangsAtItsHeightWithoutStandingOnTheGround) {
    // Height 0 puts the hive exactly at ground level, where it still must not carry the standing
    // flag.
    for (Fixed h : {Fixed{0}, ONE / 2}) {
        DroneHiveUnit* hive = spawn_hive(hive_def(h, STOCK));
        ASSERT_NE(hive, nullptr);
        const Actor& a = hive->head.actor;
        EXPECT_EQ(a.flags2 & ACTOR_GROUND_STANDING, 0u) << h;
        EXPECT_EQ(hive->head.hive.position.y, terrain_height(Vec3{X, 0, Z}) + h);
        EXPECT_EQ(a.instance.object_to_world.position.y, hive->head.hive.position.y);
        EXPECT_EQ(a.hit_points, 20);
        EXPECT_EQ(hive->head.hive.stock, STOCK);
        EXPECT_EQ(hive->head.hive.zigzag.base, 10);
        EXPECT_EQ(hive->head.hive.zigzag.mask, 7);
        EXPECT_EQ(hive->head.hive.run_length, 4 * ONE);
        EXPECT_NE(a.head.flags & OBJ_FLAG_ON_RADAR, 0u);
        obj_remove(&hive->head.actor.head);
        frame(0);
    }
}

TEST_F(HiveTest, ItsViewerDistanceIsValidBeforeTheFirstTransform) {
    // Offset along x only, so the horizontal distance is 3.0.
    player_position = Vec3{X + 3 * ONE, 0, Z};
    // The full slot list, as the record is built by hand: the hive's model in slot 1, the drone's
    // in slot 6. No frame or update runs between the spawn and the distance check.
    const Slots slots{{"Cobj", 0}, {"Cobj", MODEL_TANK}, {"Cobj", 0},         {"Cobj", 0},
                      {"Cobj", 0}, {"Cobj", 0},          {"Cobj", MODEL_SHOT}};
    StreamRecord* r = make_record("Cact", 77, 100000, "", cact_payload(77, slots, actor_def_bytes(hive_def(0, 3))));
    actor_spawn_from_chunk(r);
    const auto* hive = reinterpret_cast<DroneHiveUnit*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->head.actor.instance.distance, vec3_distance_xz_fast(player_position, hive->head.hive.position));
    // The fast distance is an approximation, hence the tolerance of a quarter.
    EXPECT_NEAR(hive->head.actor.instance.distance, 3 * ONE, ONE / 4);
}

TEST_F(HiveTest, TheSwarmOffsetIsDrawnAnewEveryUpdateWithinItsBox) {
    // With no stock, no launch takes place during the updates.
    DroneHiveUnit* hive = spawn_hive(hive_def(0, 0));
    ASSERT_NE(hive, nullptr);
    int changes = 0;
    Vec3 last = hive->head.hive.swarm_offset;
    for (int k = 0; k < 50; ++k) {
        update(&hive->head.actor.head, 1);
        const Vec3& o = hive->head.hive.swarm_offset;
        // In units of ONE the box runs from -1/2 to just under 1/2 in x and z, and from -1/16 to
        // just under 1/16 in y.
        EXPECT_GE(o.x, -0x8000);
        EXPECT_LE(o.x, 0x7FFF);
        EXPECT_GE(o.y, -0x1000);
        EXPECT_LE(o.y, 0xFFF);
        EXPECT_GE(o.z, -0x8000);
        EXPECT_LE(o.z, 0x7FFF);
        changes += o.x != last.x;
        last = o;
    }
    // Two draws in a row may give the same x, so fewer than 50 changes are accepted.
    EXPECT_GT(changes, 40);
}

TEST_F(HiveTest, AHiveWithStockThreeReplacesItsShotDownDronesButNotItsSpentOnes) {
    // The attack range stays at its default of 0 here, so no drone is spent while the launches are
    // counted.
    DroneHiveUnit* hive = spawn_hive(hive_def(ONE / 2, STOCK));
    ASSERT_NE(hive, nullptr);
    const uint32_t id = hive->head.actor.head.id;
    // One at a time, a random 0-255 ticks apart.
    int most = 0;
    for (int k = 0; k < LAUNCH_FRAMES; ++k) {
        const int before = drones_of(hive);
        frame(TICKS);
        EXPECT_LE(drones_of(hive) - before, 1);
        most = std::max(most, drones_of(hive));
    }
    EXPECT_EQ(most, STOCK);
    EXPECT_EQ(drones_of(hive), STOCK);
    EXPECT_EQ(hive->head.hive.stock, 0);

    // Two shot down: both come back to the stock and are launched again.
    for (int shot = 0; shot < 2; ++shot) {
        Drone* d = a_drone_of(hive);
        ASSERT_NE(d, nullptr);
        obj_send(&d->head, OBJ_MSG_DAMAGE, 100);
        // No ticks pass, so the dead drone goes without a new launch hiding the loss: the count
        // reads 2, then 1.
        frame(0);
        EXPECT_EQ(drones_of(hive), STOCK - 1 - shot);
    }
    EXPECT_EQ(hive->head.hive.stock, 2);
    run_until_drones(hive, STOCK);
    EXPECT_EQ(drones_of(hive), STOCK);
    EXPECT_EQ(hive->head.hive.stock, 0);

    // Within reach of the player, the drones fly attack runs and are spent:
    // none comes back.
    hive->head.hive.attack_range = 100 * ONE;
    // Both values change on the hive while its drones are already out, so the test relies on them
    // affecting drones in flight.
    hive->head.hive.run_length = ONE / 4;
    player_position = Vec3{X, ONE / 2, Z + 2 * ONE};
    for (int k = 0; k < 2000 && drones_of(hive) > 0; ++k) frame(1);
    EXPECT_EQ(drones_of(hive), 0);
    // A further full launch window, long enough for any returned drone to show up again.
    for (int k = 0; k < LAUNCH_FRAMES; ++k) frame(TICKS);
    EXPECT_EQ(drones_of(hive), 0);
    EXPECT_EQ(hive->head.hive.stock, 0);
    EXPECT_EQ(obj_find_by_id(id), &hive->head.actor.head);  // an empty hive remains
}

TEST_F(HiveTest, WithoutADroneModelInSlotSixItLaunchesNothingAndKeepsItsStock) {
    path(9, {{ONE, 0, ONE}});
    resident_model_record(31);  // a "Cobj" without a model
    const struct {
        const char* name;
        Slots slot6;
        bool traced;
    } cases[] = {
        {"empty slot", drone_slot("Cobj", 0), true},
        {"a path", drone_slot("Caph", 9), true},
        {"no slot 6", {{"Cobj", 0}}, true},
        {"a record without a model", drone_slot("Cobj", 31), false},
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        DroneHiveUnit* hive = spawn_hive(hive_def(0, STOCK), c.slot6);
        ASSERT_NE(hive, nullptr) << c.name;
        const std::vector<std::string> lines = trace.lines();
        // Only the last trace line is examined, and the empty check must come first because back()
        // needs an element.
        const bool traced = !lines.empty() && lines.back().find("drone hive") != std::string::npos;
        EXPECT_EQ(traced, c.traced) << c.name;
        for (int k = 0; k < LAUNCH_FRAMES; ++k) frame(TICKS);
        EXPECT_EQ(drones_of(hive), 0) << c.name;
        // A launch that cannot happen must not use up stock.
        EXPECT_EQ(hive->head.hive.stock, STOCK) << c.name;
        obj_remove(&hive->head.actor.head);
        frame(0);
    }
}

TEST_F(HiveTest, AFullObjectListKeepsTheStock) {
    DroneHiveUnit* hive = spawn_hive(hive_def(0, STOCK));
    ASSERT_NE(hive, nullptr);
    while (obj_free_count() > 0) spawn_probe();
    for (int k = 0; k < LAUNCH_FRAMES; ++k) {
        // Only the hive is updated, not the whole world, so the probes stay untouched and the list
        // remains full.
        obj_send(&hive->head.actor.head, OBJ_MSG_UPDATE, TICKS);
    }
    EXPECT_EQ(drones_of(hive), 0);
    EXPECT_EQ(hive->head.hive.stock, STOCK);
}

TEST_F(HiveTest, ANegativeStockLaunchesNothing) {
    // A test for nonzero stock instead of positive stock would launch here and count further down
    // from -2.
    DroneHiveUnit* hive = spawn_hive(hive_def(0, -2));
    ASSERT_NE(hive, nullptr);
    for (int k = 0; k < LAUNCH_FRAMES; ++k) frame(TICKS);
    EXPECT_EQ(drones_of(hive), 0);
    EXPECT_EQ(hive->head.hive.stock, -2);
}

}  // namespace
