// The player's missile object: the launch frame under the craft, the
// model record it holds until it is swept, homing with its easing against
// a double-precision flight, targets that go away, arrival, the ground,
// the range, and the explosion it leaves.
#include "world/weapons/player_missile.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/weapons/weapons_fixture.h"
#include "world/effects/effects.h"
#include "world/gauges/gauges.h"
#include "world/weapons/burst.h"

namespace {

constexpr int32_t MODEL_MISSILE = 4;
constexpr Fixed BALL_RADIUS = 0x4000;  // the kit's ball: 0.25

class PlayerMissiles : public ::testing::Test {
protected:
    void SetUp() override {
        weapons_world_reset();
        flight_fixture_player();
        load_model(read_kit_model("ball"), MODEL_MISSILE);
    }
    void TearDown() override { weapons_world_teardown(); }

    static PlayerMissile* only_missile() {
        const std::vector<GameObject*> all = objects_of(objtype_handle_player_missile);
        return all.size() == 1 ? reinterpret_cast<PlayerMissile*>(all[0]) : nullptr;
    }
    // A missile along +z from p, homing on target_id (the lock is on).
    static PlayerMissile* fire_at(const Vec3& p, int32_t target_id, int32_t type = MISSILE_TYPE_MISSILES) {
        Mat43 m;
        mat43_identity(&m);
        m.position = p;
        gun_target_lockable = 1;
        const uint32_t id = missile_spawn(MISSILE_MODEL_FIRST + type, 35, 0x28000, MISSILE_HOMING_TURN, m, target_id);
        return reinterpret_cast<PlayerMissile*>(obj_find_by_id(id));
    }
    static void frame(int32_t ticks = 1) {
        obj_broadcast(OBJ_MSG_UPDATE, ticks);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
    }
};

// A kit model whose first material is an animated texture of 4 frames
// (the showcase cube with its first and last materials swapped).
Bytes animated_explosion_payload() {
    std::vector<PayloadItem3d> items = payload_items(read_kit_model("showcase"));
    PayloadItem3d* materials = find_item(items, "3DTL");
    Bytes& b = materials->body;
    const size_t first = 4, last = 4 + 16 * (get_u32(b, 0) - 1);
    for (size_t k = 0; k < 16; ++k) std::swap(b[first + k], b[last + k]);
    return payload_bytes(items);
}

// The blasts every object hears (OBJ_MSG_BLAST), by their points.
std::vector<Vec3> blasts_heard;

int32_t blast_listener(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    if (message == OBJ_MSG_SIZE) return static_cast<int32_t>(sizeof(GameObject));
    if (message == OBJ_MSG_BLAST) blasts_heard.push_back(*reinterpret_cast<const Vec3*>(argument));
    return objtype_handle_base(message, object, zero, argument);
}

void listen_for_blasts() {
    blasts_heard.clear();
    const int32_t kind = 97;
    const SpawnRecord spawn{blast_listener, nullptr, &kind, nullptr};
    obj_create(&spawn, 0);
}

// Everything that is left goes, for the next case.
void clear_objects() {
    for (uint32_t id = 1; id < 1000; ++id) {
        if (GameObject* o = obj_find_by_id(id)) obj_remove(o);
    }
    obj_purge_dead();
}

// The shields full, no flash.
void craft_unhurt() {
    gauges_reset();
    hit_flash_ticks = 0;
}

TEST_F(PlayerMissiles, LaunchesFromUnderTheCraftAlternatingSides) {
    SoundRecorder sound;
    const std::vector<std::string> straight = sound.of_effect(MISSILE_STRAIGHT_SOUND);
    the_player->yaw = 300;
    player_position = {3 * FIX_ONE, FIX_ONE / 2, 7 * FIX_ONE};
    Mat33 r;
    player_rotation(&r);
    weapon_set_type(MISSILE_TYPE_MISSILES, 7);
    for (int32_t side : {0, 1}) {  // stock 6 after the request: left; then 5: right
        missile_request();
        missile_launch_pending();
        const std::vector<GameObject*> all = objects_of(objtype_handle_player_missile);
        ASSERT_EQ(all.size(), static_cast<size_t>(side + 1));
        const auto* m = reinterpret_cast<const PlayerMissile*>(all.back());
        const int32_t sign = side == 1 ? 1 : -1;
        EXPECT_EQ(m->position.x, player_position.x - (r.row[1].x >> 4) + sign * (r.row[0].x >> 4));
        EXPECT_EQ(m->position.y, player_position.y - (r.row[1].y >> 4) + sign * (r.row[0].y >> 4));
        EXPECT_EQ(m->position.z, player_position.z - (r.row[1].z >> 4) + sign * (r.row[0].z >> 4));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m->instance.object_to_world.row[k].x, r.row[k].x);
            EXPECT_EQ(m->instance.object_to_world.row[k].z, r.row[k].z);
        }
        EXPECT_EQ(m->forward.z, r.row[2].z);
        EXPECT_EQ(m->speed, 0x28000 >> 6);
        EXPECT_EQ(m->hit_points, 35);
        EXPECT_EQ(m->damage, 35);
        EXPECT_EQ(m->target_id, MISSILE_TARGET_NONE);  // no auto-target
        EXPECT_EQ(m->homing, 0);
        EXPECT_EQ(m->head.kind, PLAYER_MISSILE_KIND);
        EXPECT_EQ(m->head.owner_id, 0u);
    }
    EXPECT_EQ(missile_stock, 5);
    EXPECT_EQ(use_count_of(MODEL_MISSILE), 2u);  // one use per missile
    const std::vector<std::string> heard = sound.take();
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + static_cast<long>(straight.size())), straight);
}

TEST_F(PlayerMissiles, TheModelRecordIsHeldUntilTheMissileIsSwept) {
    PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(use_count_of(MODEL_MISSILE), 1u);
    obj_send(&m->head, OBJ_MSG_DAMAGE, 1);
    EXPECT_EQ(m->hit_points, -1);
    EXPECT_NE(m->head.flags & OBJ_FLAG_HIT, 0u);
    frame();  // ends in its POST_UPDATE, swept at the end of the frame
    EXPECT_EQ(only_missile(), nullptr);
    EXPECT_EQ(use_count_of(MODEL_MISSILE), 0u);
}

TEST_F(PlayerMissiles, WithoutItsModelNoMissileIsMadeAndTheStockComesBack) {
    weapon_set_type(MISSILE_TYPE_NUKES, 6);  // "Cobj" 5 is not loaded
    missile_request();
    missile_launch_pending();
    EXPECT_EQ(objects_of(objtype_handle_player_missile).size(), 0u);
    EXPECT_EQ(missile_stock, 6);
}

TEST_F(PlayerMissiles, AFullObjectListMakesNoMissileAndKeepsNoUse) {
    while (spawn_probe() != 0) {}
    weapon_set_type(MISSILE_TYPE_MISSILES, 6);
    missile_request();
    missile_launch_pending();
    EXPECT_EQ(missile_stock, 6);
    EXPECT_EQ(use_count_of(MODEL_MISSILE), 0u);
}

// Rail flight launches the rail missile instead (its own tests).
TEST_F(PlayerMissiles, OtherFlightModesLaunchNothing) {
    for (int mode : {FLIGHT_RAIL_REQUESTED, FLIGHT_RAIL_FINISHED}) {
        flight_mode = mode;
        weapon_set_type(MISSILE_TYPE_MISSILES, 6);
        missile_request();
        missile_launch_pending();
        EXPECT_EQ(objects_of(objtype_handle_player_missile).size(), 0u) << mode;
        EXPECT_EQ(missile_stock, 6) << mode;
        EXPECT_EQ(use_count_of(MODEL_MISSILE), 0u) << mode;
    }
}

TEST_F(PlayerMissiles, HomingOnlyWithATurnAndALockedTarget) {
    TargetObject* t = spawn_target({0, FIX_ONE, 3 * FIX_ONE});
    Mat43 m;
    mat43_identity(&m);
    struct Case {
        int32_t turn;
        uint8_t lockable;
        int32_t target;
        int32_t want_target, want_homing;
    };
    const int32_t id = static_cast<int32_t>(t->head.id);
    const Case cases[] = {
        {MISSILE_HOMING_TURN, 1, id, id, 1},
        {0, 1, id, id, 0},
        {MISSILE_HOMING_TURN, 0, id, MISSILE_TARGET_NONE, 0},  // no lock: no target
        {MISSILE_HOMING_TURN, 1, MISSILE_TARGET_NONE, MISSILE_TARGET_NONE, 0},
    };
    for (const Case& c : cases) {
        gun_target_lockable = c.lockable;
        const auto* p = reinterpret_cast<const PlayerMissile*>(
            obj_find_by_id(missile_spawn(MODEL_MISSILE, 35, 0x28000, c.turn, m, c.target)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->target_id, c.want_target) << c.turn << " " << int{c.lockable} << " " << c.target;
        EXPECT_EQ(p->homing, c.want_homing) << c.turn << " " << int{c.lockable} << " " << c.target;
    }
}

// Each update the nose eases a quarter of the way toward the target and
// the missile moves straight at it: the same flight in doubles.
TEST_F(PlayerMissiles, HomingEasesAQuarterOfTheWayAsInDoublePrecision) {
    const Vec3 goal = {FIX_ONE, FIX_ONE / 2, 3 * FIX_ONE};
    TargetObject* t = spawn_target(goal);
    PlayerMissile* m = fire_at({0, FIX_ONE / 4, 0}, static_cast<int32_t>(t->head.id));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->homing, 1);
    double p[3] = {0, 0.25, 0}, f[3] = {0, 0, 1};
    const double g[3] = {1.0, 0.5, 3.0};
    const double step = (0x28000 >> 6) * 2 / 65536.0;
    for (int update = 0; update < 12; ++update) {
        ASSERT_TRUE(objtype_fly_player_missile(m, 2));
        double d[3] = {g[0] - p[0], g[1] - p[1], g[2] - p[2]};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k) {
            d[k] /= len;
            f[k] = (d[k] + 3 * f[k]) / 4;
            p[k] += d[k] * step;
        }
        // The game's unit vectors come from the fast length (about 1/64
        // accurate), so the nose is compared by its direction, the position
        // to within that accuracy of the distance flown.
        const double mf[3] = {m->forward.x / 65536.0, m->forward.y / 65536.0, m->forward.z / 65536.0};
        const double mlen = std::sqrt(mf[0] * mf[0] + mf[1] * mf[1] + mf[2] * mf[2]);
        const double flen = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        const double cosine = (mf[0] * f[0] + mf[1] * f[1] + mf[2] * f[2]) / (mlen * flen);
        EXPECT_LT(std::acos(std::min(1.0, cosine)), 0.005) << update;
        EXPECT_NEAR(mlen, flen, flen / 32) << update;
        const double flown = step * (update + 1);
        EXPECT_NEAR(m->position.x / 65536.0, p[0], flown / 64) << update;
        EXPECT_NEAR(m->position.y / 65536.0, p[1], flown / 64) << update;
        EXPECT_NEAR(m->position.z / 65536.0, p[2], flown / 64) << update;
    }
}

TEST_F(PlayerMissiles, ATargetThatIsGoneOrHasNoCentreLeavesTheMissileStraight) {
    for (bool killed : {true, false}) {
        TargetObject* t = spawn_target({FIX_ONE, FIX_ONE, 3 * FIX_ONE});
        PlayerMissile* m = fire_at({0, FIX_ONE, 0}, static_cast<int32_t>(t->head.id));
        ASSERT_TRUE(objtype_fly_player_missile(m, 1));
        const Vec3 before = m->forward;
        if (killed) {
            obj_kill_by_id(t->head.id);
        } else {
            t->no_centre = true;
        }
        const Vec3 at = m->position;
        ASSERT_TRUE(objtype_fly_player_missile(m, 4));
        EXPECT_EQ(m->homing, 0) << killed;
        // It flies on along its nose (renormalised), no longer toward the target.
        const double moved = (m->position.x - at.x) / 65536.0,
                     along = before.x / 65536.0 * 4 * (0x28000 >> 6) / 65536.0;
        EXPECT_NEAR(moved, along, 2e-4) << killed;
        obj_purge_dead();
    }
}

TEST_F(PlayerMissiles, ArrivalDamagesTheTargetAndEndsWithAnExplosion) {
    load_model(animated_explosion_payload(), EXPLOSION_MODEL_ID);
    TargetObject* t = spawn_target({0, FIX_ONE / 4, FIX_ONE / 32}, 100);
    PlayerMissile* m = fire_at({0, FIX_ONE / 4, 0}, static_cast<int32_t>(t->head.id));
    const uint32_t missile_id = m->head.id;
    frame(12);  // one step reaches it: arrives, explodes in the same frame
    EXPECT_EQ(t->damage_taken, 35);
    EXPECT_EQ(obj_find_by_id(missile_id), nullptr);
    const std::vector<GameObject*> bursts = objects_of(objtype_handle_burst);
    ASSERT_EQ(bursts.size(), 1u);
    const auto* e = reinterpret_cast<const Explosion*>(bursts[0]);
    EXPECT_EQ(e->head.owner_id, missile_id);
    EXPECT_EQ(e->instance.object_to_world.position.z, 0);  // where it was before the last step
    EXPECT_EQ(e->instance.radius, BALL_RADIUS * 3 / 2);
    EXPECT_NE(e->head.flags & OBJ_FLAG_DEAD, 0u);
    EXPECT_EQ(e->life, 4);                            // the animated texture's frames
    EXPECT_EQ(use_count_of(EXPLOSION_MODEL_ID), 1u);  // the explosion's own use only
    EXPECT_EQ(use_count_of(MODEL_MISSILE), 0u);
}

TEST_F(PlayerMissiles, ATargetDestroyedByTheHitTakesTheMissileWithoutItsExplosion) {
    load_model(animated_explosion_payload(), EXPLOSION_MODEL_ID);
    TargetObject* t = spawn_target({0, FIX_ONE / 4, FIX_ONE / 32}, 20);
    PlayerMissile* m = fire_at({0, FIX_ONE / 4, 0}, static_cast<int32_t>(t->head.id));
    EXPECT_FALSE(objtype_fly_player_missile(m, 12));
    EXPECT_EQ(m->hit_points, 0);
    EXPECT_EQ(m->head.id, 0u);  // removed at once
    EXPECT_EQ(t->hit_points, -15);
    obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
    EXPECT_EQ(objects_of(objtype_handle_burst).size(), 0u);
}

TEST_F(PlayerMissiles, NoExplosionWithoutItsModelOrWithNoExplode) {
    for (bool model_loaded : {false, true}) {
        if (model_loaded) {
            load_model(animated_explosion_payload(), EXPLOSION_MODEL_ID);
            missile_blast_enabled = 0;
        }
        PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE);
        obj_send(&m->head, OBJ_MSG_DAMAGE, 1);
        frame();
        EXPECT_EQ(only_missile(), nullptr);
        EXPECT_EQ(objects_of(objtype_handle_burst).size(), 0u) << model_loaded;
        EXPECT_EQ(use_count_of(EXPLOSION_MODEL_ID), 0u);
    }
}

// Fired downhill from 0.1 above flat ground: it ends at the frame after
// its position first went below the ground.
TEST_F(PlayerMissiles, AStraightMissileIntoTheGroundEndsTheFrameAfter) {
    Mat43 down;
    mat43_from_forward_up({0, -FIX_ONE, 2 * FIX_ONE}, {0, FIX_ONE, 0}, {0, 0x1999, 0}, &down);
    const uint32_t id = missile_spawn(MODEL_MISSILE, 35, 0x28000, 0, down, MISSILE_TARGET_NONE);
    auto* m = reinterpret_cast<PlayerMissile*>(obj_find_by_id(id));
    int below_at = -1;
    for (int f = 0; f < 40 && obj_find_by_id(id); ++f) {
        frame(4);
        if (below_at < 0 && obj_find_by_id(id) && m->position.y < 0) below_at = f;
        if (!obj_find_by_id(id)) {
            EXPECT_EQ(f, below_at + 1);
            break;
        }
    }
    EXPECT_GE(below_at, 0);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
}

TEST_F(PlayerMissiles, BeyondItsRangeItIsRemoved) {
    PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE);
    m->instance.distance = MISSILE_RANGE;
    EXPECT_TRUE(objtype_fly_player_missile(m, 1));
    m->instance.distance = MISSILE_RANGE + 1;
    EXPECT_FALSE(objtype_fly_player_missile(m, 1));
    EXPECT_EQ(m->head.id, 0u);
}

TEST_F(PlayerMissiles, HitTestAnswersItsDamageOnlyWhenStraightAndNear) {
    PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE);
    m->instance.world_centre = {0, FIX_ONE, 0};
    m->instance.radius = BALL_RADIUS;
    HitProbe near{{0, FIX_ONE, FIX_ONE / 2}, 0x800, 10, 0};
    HitProbe far{{0, FIX_ONE, FIX_ONE}, 0x800, 10, 0};
    EXPECT_EQ(obj_send(&m->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&near)), 35);
    EXPECT_EQ(obj_send(&m->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&far)), -1);
    m->homing = 1;
    EXPECT_EQ(obj_send(&m->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&near)), -1);
}

// The craft's ram probe never meets its own missile, near or far, straight
// or homing; any other probe is answered as before.
TEST_F(PlayerMissiles, TheCraftsRamProbeIsNeverAnsweredByItsOwnMissile) {
    PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE);
    m->instance.world_centre = {0, FIX_ONE, 0};
    m->instance.radius = BALL_RADIUS;
    struct Case {
        Fixed z;
        int32_t homing;
        uint8_t from_player;
        int32_t answer;
    };
    const Case cases[] = {
        {0, 0, 1, -1}, {FIX_ONE / 2, 0, 1, -1}, {0, 1, 1, -1}, {0, 0, 0, 35}, {FIX_ONE / 2, 0, 0, 35},
    };
    for (const Case& c : cases) {
        m->homing = c.homing;
        HitProbe probe{{0, FIX_ONE, c.z}, GRID_RAM_RADIUS, GRID_RAM_VALUE, c.from_player};
        EXPECT_EQ(obj_send(&m->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), c.answer)
            << c.z << " " << c.homing << " " << int{c.from_player};
    }
}

// A launch goes through the frame's grid as a collider at one tick a frame
// (the missile still 1/16 under the craft at its first grid test): the
// craft is not rammed, keeps its shields and shows no hit flash, and the
// missile flies on.
TEST_F(PlayerMissiles, ALaunchCostsTheCraftNothingAtOneTickAFrame) {
    craft_unhurt();
    viewer_position = player_position = {5 * FIX_ONE, FIX_ONE / 2, 5 * FIX_ONE};
    camera_set_position(viewer_position);
    weapon_set_type(MISSILE_TYPE_MISSILES, 4);
    missile_request();
    missile_launch_pending();
    PlayerMissile* m = only_missile();
    ASSERT_NE(m, nullptr);
    for (int k = 0; k < 3; ++k) {
        frame(1);
        grid_begin_frame();
        collide_reset();
        obj_broadcast(OBJ_MSG_GRID, 0);
        collide_run();
    }
    ASSERT_EQ(only_missile(), m);
    EXPECT_EQ(m->hit_points, m->damage);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300);
    EXPECT_EQ(hit_flash_ticks, 0);
}

// At its end a nuke sets off a blast at where it is, its distance from the
// player deciding the shields lost and the flash, while its explosion
// shows where it was before its last step; the other types only explode.
TEST_F(PlayerMissiles, ANukeBlastsWhereItEndsAndExplodesWhereItWas) {
    load_model(read_kit_model("ball"), MISSILE_MODEL_FIRST + MISSILE_TYPE_NUKES);
    load_model(read_kit_model("ball"), MISSILE_MODEL_FIRST + MISSILE_TYPE_HELLFIRES);
    load_model(animated_explosion_payload(), EXPLOSION_MODEL_ID);
    struct Case {
        int32_t type;
        Fixed distance;
        bool blasts;
        int32_t shields_lost;  // (1.0 - d) >> 10 within 1.0
        int flash;             // 64, less a tick every 1/16 beyond 1.0
    };
    const Case cases[] = {
        {MISSILE_TYPE_NUKES, FIX_ONE / 2, true, 32, 64},
        {MISSILE_TYPE_NUKES, 3 * FIX_ONE, true, 0, 32},
        {MISSILE_TYPE_MISSILES, FIX_ONE / 2, false, 0, 0},
        {MISSILE_TYPE_HELLFIRES, FIX_ONE / 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        craft_unhurt();
        listen_for_blasts();
        PlayerMissile* m = fire_at({0, FIX_ONE, 0}, MISSILE_TARGET_NONE, c.type);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->homing, 0);
        const uint32_t id = m->head.id;
        ASSERT_TRUE(objtype_fly_player_missile(m, 4));  // 4 x 0xA00 along +z
        const Vec3 before{0, FIX_ONE, 0}, now{0, FIX_ONE, 0x2800};
        ASSERT_EQ(m->position.z, now.z);
        m->instance.distance = c.distance;
        obj_send(&m->head, OBJ_MSG_DAMAGE, 1);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        if (c.blasts) {
            ASSERT_EQ(blasts_heard.size(), 1u) << c.type;
            EXPECT_EQ(blasts_heard[0].x, now.x);
            EXPECT_EQ(blasts_heard[0].y, now.y);
            EXPECT_EQ(blasts_heard[0].z, now.z);
        } else {
            EXPECT_TRUE(blasts_heard.empty()) << c.type;
        }
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300 - c.shields_lost) << c.type << " " << c.distance;
        EXPECT_EQ(hit_flash_ticks, c.flash) << c.type << " " << c.distance;
        obj_purge_dead();
        EXPECT_EQ(obj_find_by_id(id), nullptr);
        const std::vector<GameObject*> bursts = objects_of(objtype_handle_burst);
        ASSERT_EQ(bursts.size(), 1u) << c.type;
        const auto* e = reinterpret_cast<const Explosion*>(bursts[0]);
        EXPECT_EQ(e->head.owner_id, id);
        EXPECT_EQ(e->instance.object_to_world.position.z, before.z);
        EXPECT_EQ(e->instance.object_to_world.position.y, before.y);
        clear_objects();
    }
    gauges_reset();
}

// A nuke that destroys its target on arrival blasts there at once, even
// with "noexplode"; one whose target survives blasts only at its end,
// which "noexplode" stops (with the explosion and its sound).
TEST_F(PlayerMissiles, NoExplodeStopsTheNukesEndBlastButNotItsBlastOnAKill) {
    load_model(read_kit_model("ball"), MISSILE_MODEL_FIRST + MISSILE_TYPE_NUKES);
    load_model(animated_explosion_payload(), EXPLOSION_MODEL_ID);
    SoundRecorder sound;
    struct Case {
        int enabled;
        int32_t target_hit_points;  // the nuke deals 35
        bool blast_on_arrival, blast_at_end;
    };
    const Case cases[] = {
        {1, 20, true, false},
        {0, 20, true, false},
        {1, 100, false, true},
        {0, 100, false, false},
    };
    for (const Case& c : cases) {
        missile_blast_enabled = c.enabled;
        craft_unhurt();
        listen_for_blasts();
        TargetObject* t = spawn_target({0, FIX_ONE / 4, FIX_ONE / 32}, c.target_hit_points);
        PlayerMissile* m = fire_at({0, FIX_ONE / 4, 0}, static_cast<int32_t>(t->head.id), MISSILE_TYPE_NUKES);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->homing, 1);
        const uint32_t id = m->head.id;
        m->instance.distance = FIX_ONE / 4;  // (1.0 - 0.25) >> 10: 48 shield units, flash 64
        const Vec3 start = m->position;
        const bool flies_on = objtype_fly_player_missile(m, 12);  // one step reaches the target
        EXPECT_EQ(flies_on, !c.blast_on_arrival) << c.enabled << " " << c.target_hit_points;
        EXPECT_EQ(t->damage_taken, 35);
        if (c.blast_on_arrival) {
            ASSERT_EQ(blasts_heard.size(), 1u) << c.enabled;
            EXPECT_EQ(blasts_heard[0].z, start.z);  // where it arrived from, before its step
            EXPECT_EQ(blasts_heard[0].y, start.y);
        } else {
            EXPECT_TRUE(blasts_heard.empty()) << c.enabled;
        }
        const Vec3 end = m->position;
        sound.take();
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        const bool ended_here = !c.blast_on_arrival;  // not already gone
        EXPECT_EQ(blasts_heard.size(), (c.blast_on_arrival || c.blast_at_end) ? 1u : 0u) << c.enabled;
        if (c.blast_at_end) {
            EXPECT_EQ(blasts_heard.back().z, end.z);
            EXPECT_EQ(blasts_heard.back().y, end.y);
        }
        const bool any_blast = c.blast_on_arrival || c.blast_at_end;
        const std::string what = std::to_string(c.enabled) + " " + std::to_string(c.target_hit_points);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, any_blast ? 300 - 48 : 300) << what;
        EXPECT_EQ(hit_flash_ticks, any_blast ? 64 : 0) << what;
        const bool explodes = ended_here && c.enabled;
        EXPECT_EQ(objects_of(objtype_handle_burst).size(), explodes ? 1u : 0u) << what;
        EXPECT_EQ(sound.take().empty(), !explodes) << what;
        obj_purge_dead();
        EXPECT_EQ(obj_find_by_id(id), nullptr);
        clear_objects();
    }
    missile_blast_enabled = 1;
    gauges_reset();
}

}  // namespace
