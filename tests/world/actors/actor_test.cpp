#include "world/actors/actor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "game/game_main.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "tests/support/effects_heard.h"
#include "tests/support/model_fixture.h"
#include "tests/support/screen_canvas.h"
#include "tests/support/world_fixture.h"
#include "world/cockpit/cockpit_layout.h"
#include "world/cockpit/radar.h"
#include "world/effects/effects.h"
#include "world/gauges/gauges.h"
#include "world/grid/grid.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/blast.h"
#include "world/objects/objective.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/weapons/burst.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// The generator's next number, worked out on its own: 16807 x seed mod (2^31 - 1).
int32_t park_miller(int32_t seed) { return static_cast<int32_t>(int64_t{seed} * 16807 % 2147483647); }

// The explosion that an object left, found by its owner.
Explosion* explosion_of(uint32_t owner) {
    for (uint32_t id = 1; id < 1000; ++id) {
        GameObject* o = obj_find_by_id(id);
        if (o && o->handler == objtype_handle_burst && o->owner_id == owner) return reinterpret_cast<Explosion*>(o);
    }
    return nullptr;
}

std::string buffer_call(const char* call, uint32_t serial, const std::string& rest) {
    return std::string(call) + " #" + std::to_string(serial) + " " + rest;
}

class ActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_fixture_reset();
        resident_kit_model("building", 1);
        resident_kit_model("tower", 2);
        maneuver_kind = MANEUVER_NONE;
    }
    void TearDown() override { world_fixture_teardown(); }

    // An actor from a "Cact" record: slot 1 is the building, slots 2..4 as asked.
    static Actor* spawn(DefWords def, bool explosion = false, bool wreck = false, int32_t expiry = 1000,
                        const std::string& unload = "", StreamRecord** record = nullptr) {
        static int32_t param = 100;
        ++param;
        StreamRecord* r = make_record(
            "Cact", param, expiry, unload,
            cact_payload(param,
                         {{"Cobj", 0}, {"Cobj", 1}, {"Cobj", explosion ? 2 : 0}, {"Cobj", 0}, {"Cobj", wreck ? 2 : 0}},
                         actor_def_bytes(def)));
        actor_spawn_from_chunk(r);
        if (record) *record = r;
        GameObject* object = obj_find_by_id(static_cast<uint32_t>(r->user_word));
        if (object) obj_send(object, OBJ_MSG_TRANSFORM, 0);
        return reinterpret_cast<Actor*>(object);
    }

    static DefWords at(Fixed x, Fixed z) {
        DefWords d;
        d.position = Vec3{x, 0, z};
        return d;
    }

    static void frame_end() {
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
    }
};

TEST_F(ActorTest, CreationReadsTheDefinitionAndTheResources) {
    DefWords d = at(2 * ONE, 3 * ONE);
    d.flags = static_cast<int32_t>(ACTOR_DEF_FLAG_SOLID | ACTOR_DEF_FLAG_NO_FLASH | ACTOR_DEF_FLAG_FROZEN |
                                   ACTOR_DEF_FLAG_COLLIDER | ACTOR_DEF_FLAG_ANIM_FROM_START);
    d.objective = 9;
    d.wreck_lod = 0x1234;
    Actor* a = spawn(d, true, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->head.flags, OBJ_FLAG_SOLID | OBJ_FLAG_NO_FLASH | OBJ_FLAG_FROZEN | OBJ_FLAG_COLLIDER);
    EXPECT_EQ(a->hit_points, ACTOR_START_HIT_POINTS);
    EXPECT_EQ(a->radar_colour, ACTOR_RADAR_BLUE);
    EXPECT_EQ(a->objective, 9);
    EXPECT_EQ(a->wreck_distance, 0x1234);
    EXPECT_EQ(a->instance.near_model, model_of_record(resident_list_acquire(chunk_tag("Cobj"), 1)));
    EXPECT_NE(a->wreck_model, nullptr);
    EXPECT_EQ(a->wreck_far_model, nullptr);
    EXPECT_NE(a->explosion, nullptr);
    EXPECT_EQ(a->instance.object_to_world.position.x, 2 * ONE);
    EXPECT_EQ(a->instance.world_centre.y, 29491);  // the building's centre, after the transform
    EXPECT_EQ(a->flags2 & (ACTOR_GROUND_STANDING | ACTOR_VISITED), 0u);
}

TEST_F(ActorTest, AnActorNeedsAModelInSlotOne) {
    resident_model_record(3);  // a "Cobj" record that holds no model
    StreamRecord* path = make_record("Caph", 4, 1000, "", {});
    resident_list_append(path);
    const std::vector<std::vector<std::pair<std::string, int32_t>>> lists = {
        {},                           // no slot 1
        {{"Cobj", 1}},                // the model in slot 0 only
        {{"Cobj", 1}, {"Cobj", 0}},   // an empty slot 1
        {{"Cobj", 1}, {"Cobj", 77}},  // nothing resident by that id
        {{"Cobj", 1}, {"Cobj", 3}},   // a record without a model
        {{"Cobj", 1}, {"Caph", 4}},   // another tag
    };
    int32_t param = 10;
    for (const auto& pairs : lists) {
        ++param;
        StreamRecord* r = make_record("Cact", param, 1000, "", cact_payload(param, pairs, actor_def_bytes(at(0, 0))));
        actor_spawn_from_chunk(r);
        EXPECT_EQ(r->user_word, 0) << param;
    }
    EXPECT_EQ(actor_spawn_counts.refused_model, lists.size());
    EXPECT_EQ(path->use_count, 0u);
    EXPECT_NE(spawn(at(0, 0)), nullptr);
}

struct Statistic {
    int32_t score;
    int32_t count, score_sum, penalty;  // variables 13/11, 12/10, 15/14
};

TEST_F(ActorTest, StatisticsCountEnemiesAndFriendsAtCreationAndDeath) {
    const Statistic cases[] = {{5, 1, 5, 0}, {0, 1, 0, 0}, {-3, 0, 0, 3}};
    for (const Statistic& c : cases) {
        for (int v : {10, 11, 12, 13, 14, 15}) var_set(v, 0);
        DefWords d = at(0, 0);
        d.score = c.score;
        Actor* a = spawn(d);
        EXPECT_EQ(var_get(VAR_ACTOR_COUNT), c.count) << c.score;
        EXPECT_EQ(var_get(VAR_ACTOR_SCORE), c.score_sum) << c.score;
        EXPECT_EQ(var_get(VAR_ACTOR_PENALTY), c.penalty) << c.score;
        a->hit_points = -1;
        frame_end();
        EXPECT_EQ(var_get(VAR_DEATH_COUNT), c.count) << c.score;
        EXPECT_EQ(var_get(VAR_DEATH_SCORE), c.score_sum) << c.score;
        EXPECT_EQ(var_get(VAR_DEATH_PENALTY), c.penalty) << c.score;
    }
    // Scores at the ends of the range saturate instead of wrapping.
    var_set(VAR_ACTOR_SCORE, INT32_MAX - 1);
    var_set(VAR_ACTOR_PENALTY, 0);
    DefWords big = at(0, 0);
    big.score = 10;
    spawn(big);
    EXPECT_EQ(var_get(VAR_ACTOR_SCORE), INT32_MAX);
    big.score = INT32_MIN;
    spawn(big);
    EXPECT_EQ(var_get(VAR_ACTOR_PENALTY), INT32_MAX);
}

TEST_F(ActorTest, ObjectiveIndexDecoding) {
    const int32_t cases[][2] = {{0x50000, 5}, {200, 127},        {-1, 0},        {7, 7},
                                {127, 127},   {0x7FFFFFFF, 127}, {INT32_MIN, 0}, {0x10000, 1}};
    for (const auto& c : cases) EXPECT_EQ(objective_index_decode(c[0]), c[1]) << c[0];
    DefWords d = at(0, 0);
    d.objective = 0x50000;
    Actor* a = spawn(d);
    obj_send(&a->head, OBJ_MSG_NEAR, 0);
    EXPECT_EQ(objective_flags[5], 1);
    EXPECT_TRUE(a->flags2 & ACTOR_VISITED);
}

struct BlastCase {
    Fixed distance;
    int32_t damage;
};

TEST_F(ActorTest, BlastDamageFallsOffOverTwoUnits) {
    const BlastCase cases[] = {{0, 32}, {0x18000, 8}, {0x1F000, 1}, {0x1FFFF, 0}, {0x20000, -1}, {5 * ONE, -1}};
    for (const BlastCase& c : cases) {
        Actor* a = spawn(at(0, 0));
        const Vec3 point{c.distance, 3 * ONE, 0};  // height does not count
        obj_send(&a->head, OBJ_MSG_BLAST, reinterpret_cast<intptr_t>(&point));
        if (c.damage < 0) {
            EXPECT_EQ(a->hit_points, 3) << c.distance;
            EXPECT_EQ(a->head.flags & OBJ_FLAG_HIT, 0u) << c.distance;
        } else {
            EXPECT_EQ(a->hit_points, 3 - c.damage) << c.distance;
            EXPECT_NE(a->head.flags & OBJ_FLAG_HIT, 0u) << c.distance;
        }
        obj_remove(&a->head);
        obj_purge_dead();
    }
}

TEST_F(ActorTest, ASolidActorTakesNoDamageButDiesWhenItsTypeSaysSo) {
    DefWords d = at(0, 0);
    d.flags = static_cast<int32_t>(ACTOR_DEF_FLAG_SOLID);
    Actor* a = spawn(d);
    const Vec3 point{0, 0, 0};
    obj_send(&a->head, OBJ_MSG_DAMAGE, 100);
    obj_send(&a->head, OBJ_MSG_BLAST, reinterpret_cast<intptr_t>(&point));
    EXPECT_EQ(a->hit_points, 3);
    EXPECT_EQ(a->head.flags & OBJ_FLAG_HIT, 0u);
    const uint32_t id = a->head.id;
    a->hit_points = -1;
    frame_end();
    EXPECT_EQ(obj_find_by_id(id), nullptr);
}

TEST_F(ActorTest, DamageSaturatesInsteadOfWrapping) {
    Actor* a = spawn(at(0, 0));
    obj_send(&a->head, OBJ_MSG_DAMAGE, INT32_MAX);
    obj_send(&a->head, OBJ_MSG_DAMAGE, INT32_MAX);
    EXPECT_EQ(a->hit_points, INT32_MIN);
    obj_send(&a->head, OBJ_MSG_DAMAGE, INT32_MIN);
    EXPECT_EQ(a->hit_points, 0);
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_GET_HP, 0), 0);
}

TEST_F(ActorTest, HitTests) {
    Actor* a = spawn(at(0, 0));
    // Overlapping spheres are a hit; apart they are not.
    HitProbe probe{Vec3{0, 29491, ONE / 2}, 0x800, 10, 0};
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 3);
    probe.point.z = 2 * ONE;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    // Standing on the ground, a probe above the top misses even inside the
    // sphere (a low frame height, so the sphere reaches above the top).
    a->flags2 |= ACTOR_GROUND_STANDING;
    a->instance.frame_height = 0x1000;
    const Fixed top = a->instance.world_centre.y + a->instance.frame_height + 0x800;
    probe.point = Vec3{0, top + 1, 0};
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    probe.point.y = top;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 3);
    // Solid and rammed by the player: an eighth of the hit points and the jolt.
    a->head.flags |= OBJ_FLAG_SOLID;
    a->hit_points = 17;
    probe.from_player = 1;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 2);
    EXPECT_EQ(maneuver_kind, MANEUVER_JOLT);
    probe.from_player = 0;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 17);
    a->head.flags |= OBJ_FLAG_DEAD;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    // Extreme probes stay inside the arithmetic.
    a->head.flags &= ~OBJ_FLAG_DEAD;
    probe = HitProbe{Vec3{INT32_MIN, INT32_MAX, INT32_MIN}, INT32_MAX, 0, 1};
    obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe));
}

TEST_F(ActorTest, ADyingActorWithAWreckStaysAndRunsItsScriptOnce) {
    StreamRecord* r = nullptr;
    Actor* a = spawn(at(0, 0), true, true, 1000, "? 1 + 0 @ + 0 !", &r);
    const uint32_t id = a->head.id;
    a->hit_points = -1;
    frame_end();
    ASSERT_EQ(obj_find_by_id(id), &a->head);
    EXPECT_NE(a->head.flags & OBJ_FLAG_DEAD, 0u);
    EXPECT_EQ(a->instance.near_model, a->wreck_model);
    EXPECT_EQ(var_get(0), 2);  // argument 1, at the death
    // A wreck is not hit again and does not die twice.
    obj_send(&a->head, OBJ_MSG_DAMAGE, 5);
    frame_end();
    EXPECT_EQ(var_get(VAR_DEATH_COUNT), 1);
    // It still enters the grid.
    grid_begin_frame();
    obj_broadcast(OBJ_MSG_GRID, 0);
    EXPECT_EQ(object_grid.entry_count, 2);
    // Its record expires later: the wreck goes, the script stays empty.
    resident_list_expire(1000);
    frame_end();
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    EXPECT_EQ(var_get(0), 2);
}

TEST_F(ActorTest, ADyingActorWithoutAWreckIsRemovedInTheSameFrame) {
    StreamRecord* r = nullptr;
    Actor* a = spawn(at(0, 0), true, false, 1000, "? 1 + 0 @ + 0 !", &r);
    StreamRecord* model = resident_list_acquire(chunk_tag("Cobj"), 1);
    const uint32_t uses = model->use_count;
    const int free_before = obj_free_count();
    const uint32_t a_id = a->head.id;
    a->hit_points = -1;
    frame_end();
    EXPECT_EQ(var_get(0), 2);
    EXPECT_EQ(obj_find_by_id(a_id), nullptr);
    EXPECT_EQ(obj_free_count(), free_before);  // its node went; the explosion it left took one
    EXPECT_EQ(model->use_count, uses - 1);
}

TEST_F(ActorTest, AKilledActorHasNoCentreForItsHunters) {
    Actor* a = spawn(at(ONE, 2 * ONE));
    Vec3 centre{};
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_GET_CENTRE, reinterpret_cast<intptr_t>(&centre)), 0);
    EXPECT_EQ(centre.x, ONE);
    EXPECT_EQ(centre.z, 2 * ONE);
    obj_remove(&a->head);
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_GET_CENTRE, reinterpret_cast<intptr_t>(&centre)), -1);
}

TEST_F(ActorTest, AnActorRemovedAfterItsModelExpiredIsStillDrawnWhole) {
    // The tower record expires while the actor holds it; the actor is then
    // taken out during the frame but is drawn once more before the sweep.
    StreamRecord* tower = resident_kit_model("tower", 5, 100);
    DefWords d = at(0, 2 * ONE);
    StreamRecord* r =
        make_record("Cact", 50, 1000, "", cact_payload(50, {{"Cobj", 0}, {"Cobj", 5}}, actor_def_bytes(d)));
    actor_spawn_from_chunk(r);
    auto* a = reinterpret_cast<Actor*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
    ASSERT_NE(a, nullptr);
    resident_list_expire(100);
    EXPECT_NE(tower->list_flags & RECORD_RETIRED, 0u);
    ModelCanvas canvas;
    obj_send(&a->head, OBJ_MSG_TRANSFORM, 0);
    obj_remove(&a->head);
    canvas.clear(0);
    obj_send(&a->head, OBJ_MSG_DRAW, 0);
    EXPECT_GT(canvas.drawn(), 0);
    EXPECT_TRUE(canvas.guards_intact());
    obj_purge_dead();
}

TEST_F(ActorTest, BlastsAtThePlayerHurtAndFlash) {
    struct Case {
        Fixed distance;
        int flash;
    };
    const Case cases[] = {{0, 64}, {ONE / 2, 64}, {2 * ONE, 48}, {6 * ONE, 0}, {INT32_MAX, 0}, {INT32_MIN, 64}};
    for (const Case& c : cases) {
        const Vec3 point{0, 0, 0};
        obj_blast_at(c.distance, &point);
        EXPECT_EQ(hit_flash_ticks, c.flash) << c.distance;
    }
    Actor* a = spawn(at(0, 0));
    const Vec3 point{0, 0, 0x18000};
    obj_blast_at(3 * ONE, &point);
    EXPECT_EQ(a->hit_points, 3 - 8);
}

// The explosion a dying actor leaves: the actor's rotation, its centre (at
// the ground for one standing on the ground), half as wide again, owned by
// the actor, and an explosion sound of kind 0..5 heard from the centre;
// then the wreck stays or the actor goes.
TEST_F(ActorTest, ADyingActorLeavesItsExplosionAtItsCentreHalfAsWideAgain) {
    struct Case {
        bool ground, wreck;
        int32_t seed;
    };
    // Seeds that give the six sound kinds 0..5 in turn.
    const Case cases[] = {{false, false, 4}, {true, false, 8},  {false, true, 2},
                          {true, true, 5},   {false, false, 9}, {true, false, 3}};
    EffectsHeard heard;
    const uint32_t low = plat::headless::sound_buffer_serial(sound_slot_buffer(SOUND_SLOT_EXPLOSION_LOW));
    for (const Case& c : cases) {
        Actor* a = spawn(at(0, 0), true, c.wreck);
        ASSERT_NE(a, nullptr);
        const uint32_t id = a->head.id;
        StreamRecord* model = a->explosion;
        ASSERT_NE(model, nullptr);
        // Turned about 53 degrees; the centre apart from the position row.
        Mat43& m = a->instance.object_to_world;
        m.row[0] = {39322, 0, -52429};
        m.row[1] = {0, ONE, 0};
        m.row[2] = {52429, 0, 39322};
        m.position = {ONE / 4, 0x1800, 4 * ONE};
        a->instance.world_centre = {-ONE / 4, 0x9000, 4 * ONE + 0x1000};
        a->instance.radius = 0x5001;
        if (c.ground) a->flags2 |= ACTOR_GROUND_STANDING;
        a->hit_points = -1;
        rng_seed(c.seed);
        const int32_t r1 = park_miller(c.seed), r2 = park_miller(r1);
        const int32_t kind = 2 * (r1 % 2) + r2 % 4;
        plat::headless::sound_log_take();
        frame_end();

        Explosion* e = explosion_of(id);
        ASSERT_NE(e, nullptr) << c.seed;
        EXPECT_EQ(e->head.kind, EXPLOSION_KIND);
        EXPECT_EQ(e->model_record, model);
        const Mat43& w = e->instance.object_to_world;
        EXPECT_EQ(w.row[0].x, 39322);
        EXPECT_EQ(w.row[0].z, -52429);
        EXPECT_EQ(w.row[1].y, ONE);
        EXPECT_EQ(w.row[2].x, 52429);
        EXPECT_EQ(w.row[2].z, 39322);
        EXPECT_EQ(w.position.x, -ONE / 4);
        EXPECT_EQ(w.position.y, c.ground ? 0x1800 : 0x9000) << c.ground;
        EXPECT_EQ(w.position.z, 4 * ONE + 0x1000);
        EXPECT_EQ(e->instance.radius, 0x5001 + 0x2800);
        // Heard from the centre, (-0.25, 4.0625) from the camera at the
        // origin: -400 - ((4.0625 + 0.25 - 0.125) x 256).
        const std::vector<std::string> sound = {buffer_call("volume", low, "-1472"),
                                                buffer_call("frequency", low, std::to_string(5000 + 1400 * kind)),
                                                buffer_call("position", low, "0"), buffer_call("play", low, "once")};
        EXPECT_EQ(plat::headless::sound_log_take(), sound) << c.seed;

        if (c.wreck) {
            ASSERT_EQ(obj_find_by_id(id), &a->head);
            EXPECT_NE(a->head.flags & OBJ_FLAG_DEAD, 0u);
            obj_remove(&a->head);
        } else {
            EXPECT_EQ(obj_find_by_id(id), nullptr);
        }
        obj_remove(&e->head);
        obj_purge_dead();
    }
}

TEST_F(ActorTest, WithoutAnExplosionModelADyingActorLeavesNothingAndIsSilent) {
    EffectsHeard heard;
    Actor* a = spawn(at(0, 0));
    const uint32_t id = a->head.id;
    a->hit_points = -1;
    plat::headless::sound_log_take();
    frame_end();
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    EXPECT_EQ(explosion_of(id), nullptr);
    EXPECT_TRUE(plat::headless::sound_log_take().empty());
}

// On the radar only while flagged: the blip at the actor's position (not
// its centre) in the actor's colour; 5.0 ahead is 40 pixels above the
// radar's middle at zoom 3.
TEST_F(ActorTest, TheRadarShowsAnActorOnlyWhileItIsFlaggedInItsColour) {
    display_rgb565 = 0;
    radar_reset();
    radar_set_zoom(3);
    const CockpitLayout lay = cockpit_layout();
    const RadarConstants k = radar_constants();
    radar_screen_centre = {lay.radar.x * ONE + k.half_width, lay.radar.y * ONE + k.half_height};
    const int cx = radar_screen_centre.x >> 16, cy = radar_screen_centre.y >> 16;
    struct Case {
        bool flagged;
        Fixed ahead;
        uint16_t colour;  // 0: the actor's own blue
        bool jammed;
        int32_t answer;
    };
    const Case cases[] = {
        {false, 5 * ONE, 0x7C1F, false, 0}, {true, 5 * ONE, 0x7C1F, false, 1},
        {true, 5 * ONE, 0, false, 1},       {true, 9 * ONE, 0x7C1F, false, 0},  // beyond the radar's edge
        {true, 5 * ONE, 0x7C1F, true, 0},
    };
    for (const Case& c : cases) {
        ScreenCanvas screen;
        radar_jam_counter = c.jammed ? -1 : 0;
        Actor* a = spawn(at(0, c.ahead));
        if (c.colour != 0) a->radar_colour = c.colour;
        const uint16_t colour = c.colour != 0 ? c.colour : 31;
        a->instance.world_centre.x = 2 * ONE;
        if (c.flagged) a->head.flags |= OBJ_FLAG_ON_RADAR;
        EXPECT_EQ(obj_send(&a->head, OBJ_MSG_RADAR, 0), c.answer) << c.flagged << " " << c.ahead;
        if (c.answer) {
            EXPECT_EQ(screen.at(cx, cy - 40), colour);
            EXPECT_EQ(screen.at(cx + 1, cy - 39), colour);
            EXPECT_EQ(screen.count_not(0, 0, build->screen_width, build->screen_height, 0), 4);
        } else {
            EXPECT_EQ(screen.count_not(0, 0, build->screen_width, build->screen_height, 0), 0);
        }
        EXPECT_TRUE(screen.guards_intact());
        obj_remove(&a->head);
        obj_purge_dead();
    }
    radar_reset();
}

// A solid actor on the ground rammed by the player pushes the craft
// about 0.305 units (0x4E20 along the unit vector) straight away from the
// actor's position, not its centre, and seats it back on the ground. The
// unit vector comes from the precise table length, which runs a little
// short of the true length, so the push runs a little long: 12000 and
// 16000 on the 3-4-5 triangle come out as 11977 and 15970, and an axis
// gives 20054 (length 65362 from two table lookups) or 20036.
TEST_F(ActorTest, ARammedSolidGroundActorShovesThePlayerAwayFromItsPosition) {
    struct Case {
        Vec3 player;
        Fixed push_x, push_z;
    };
    const Case cases[] = {
        {{0x6000, 0, 0x8000}, 11977, 15970},  // (0.375, 0.5)
        {{3 * ONE, 0, -4 * ONE}, 11977, -15971},
        {{-ONE, 0, 0}, -20054, 0},
        {{0, 0, -ONE / 2}, 0, -20036},
    };
    for (const Case& c : cases) {
        player_record = {};
        the_player = &player_record;
        player_record.position = player_position = c.player;
        maneuver_kind = MANEUVER_NONE;
        DefWords d = at(0, 0);
        d.flags = static_cast<int32_t>(ACTOR_DEF_FLAG_SOLID);
        Actor* a = spawn(d);
        a->flags2 |= ACTOR_GROUND_STANDING;
        a->instance.object_to_world.position = {0, 0, 0};
        a->instance.world_centre = {c.player.x, 0, 0};
        a->instance.radius = 8 * ONE;
        a->instance.frame_height = ONE;
        a->hit_points = 17;
        HitProbe probe{player_position, 0x800, 10, 1};
        EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 17 >> 3);
        EXPECT_EQ(maneuver_kind, MANEUVER_JOLT);
        const Vec3 moved = player_record.position;
        EXPECT_EQ(moved.x - c.player.x, c.push_x) << c.player.x << " " << c.player.z;
        EXPECT_EQ(moved.z - c.player.z, c.push_z) << c.player.x << " " << c.player.z;
        EXPECT_EQ(moved.y, terrain_height(moved) + PLAYER_CLEARANCE);
        obj_remove(&a->head);
        obj_purge_dead();
    }
    the_player = nullptr;
    player_position = Vec3{0, 0, 0};
}

// A blast within 1.0 of the player takes (1.0 - d) / 1024 shield units
// without the hit effect and flashes for 64 ticks; from 1.0 on it takes
// nothing and the flash fades by a tick every 1/16 unit.
TEST_F(ActorTest, ABlastNearThePlayerTakesShieldsQuietly) {
    struct Case {
        Fixed distance;
        int32_t shields_lost;
        int flash;
    };
    const Case cases[] = {
        {0, 64, 64},  {0x3FF, 63, 64},       {ONE / 2, 32, 64}, {ONE - 0x400, 1, 64}, {ONE - 0x3FF, 0, 64},
        {ONE, 0, 64}, {ONE + 0x1000, 0, 63}, {2 * ONE, 0, 48},  {5 * ONE - 1, 0, 1},  {5 * ONE, 0, 0},
    };
    const Vec3 point{0, 0, 0};
    for (const Case& c : cases) {
        gauges_reset();
        effects_reset();
        view_flash_colour = 0;
        death_ticks = 0;
        hit_flash_ticks = 0;
        obj_blast_at(c.distance, &point);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, 300 - c.shields_lost) << c.distance;
        EXPECT_EQ(hit_flash_ticks, c.flash) << c.distance;
        EXPECT_EQ(shake_frames, 0) << c.distance;
        EXPECT_EQ(view_flash_colour, 0) << c.distance;
    }
    gauges_reset();
}

}  // namespace
