/*
 * Spawns actors from "Cact" records built in memory, drives them with the messages a frame would
 * send and checks hit points, flags, script variables and what remains afterwards. Damage, blast
 * and hit messages go straight to one actor and take effect at once. Death comes later: the
 * post-update broadcast acts on hit points below zero, and the sweep then frees what was removed.
 * The statistics, objective flags and flash counter are global, so the tests clear them or rely on
 * the order of their cases.
 */
#include "engine/main/game_main.h"
#include "engine/script/var.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "tests/support/model_fixture.h"
#include "tests/support/world_fixture.h"
#include "world/grid/grid.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/actor.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/blast.h"
#include "world/objects/objective.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr Fixed ONE = FIX_ONE;

// Every actor here draws on two resident models, 1 for the building and 2 for the tower. The
// running manoeuvre is cleared because the ramming test expects a jolt to start, and a jolt cannot
// replace another manoeuvre.
class ActorTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_fixture_reset();
        resident_kit_model("building", 1);
        resident_kit_model("tower", 2);
        maneuver_kind = MANEUVER_NONE;
    }
    void TearDown() override { world_fixture_shutdown(); }

    // An actor from a "Cact" record: slot 1 is the building, slots 2..4 as asked.
    static Actor* spawn(DefWords def, bool explosion = false, bool wreck = false, int32_t expiry = 1000,
                        const std::string& unload = "", StreamRecord** record = nullptr) {
        // Each spawn takes a new parameter, so no two records made here share an id, even across
        // the tests of one run.
        static int32_t param = 100;
        ++param;
        StreamRecord* r = make_record(
            "Cact", param, expiry, unload,
            cact_payload(param, {{"Cobj", 0}, {"Cobj", 1}, {"Cobj", explosion ? 2 : 0}, {"Cobj", 0}, {"Cobj", wreck ? 2 : 0}},
                         actor_def_bytes(def)));
        actor_spawn_from_chunk(r);
        // Handed out even when the spawn was refused, so a caller can look at the record of an
        // actor that was not made.
        if (record) *record = r;
        GameObject* object = obj_find_by_id(static_cast<uint32_t>(r->user_word));
        // Places the model in the world before the actor is used. The centre that the tests read
        // and aim at is set by this message.
        if (object) obj_send(object, OBJ_MSG_TRANSFORM, 0);
        // The cast relies on the object head being the first member of Actor. A refused spawn
        // passes through as null.
        return reinterpret_cast<Actor*>(object);
    }

    static DefWords at(Fixed x, Fixed z) {
        DefWords d;
        d.position = Vec3{x, 0, z};
        return d;
    }

    // The order matters: actors that die in the broadcast are swept in the same call, so one call
    // is a whole end of frame.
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
    // Compared whole, not masked: the animation flag is in the definition too, but must not show
    // up among the object's flags.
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
    // Made resident on purpose, so the last list fails on the tag and not because the record
    // cannot be found.
    StreamRecord* path = make_record("Caph", 4, 1000, "", {});
    resident_list_append(path);
    const std::vector<std::vector<std::pair<std::string, int32_t>>> lists = {
        {},                             // no slot 1
        {{"Cobj", 1}},                  // the model in slot 0 only
        {{"Cobj", 1}, {"Cobj", 0}},     // an empty slot 1
        {{"Cobj", 1}, {"Cobj", 77}},    // nothing resident by that id
        {{"Cobj", 1}, {"Cobj", 3}},     // a record without a model
        {{"Cobj", 1}, {"Caph", 4}},     // another tag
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
    // The same definition with a proper slot 1 does spawn, so the refusals above come from the
    // lists.
    EXPECT_NE(spawn(at(0, 0)), nullptr);
}

// The expected numbers hold twice, since creation and death keep separate variables. In each pair
// of numbers the creation variable comes first.
struct Statistic {
    int32_t score;
    int32_t count, score_sum, penalty;  // variables 13/11, 12/10, 15/14
};

TEST_F(ActorTest, StatisticsCountEnemiesAndFriendsAtCreationAndDeath) {
    // A score of zero or more counts one enemy and adds the score. A negative score counts nobody
    // and adds its size to the penalty, so -3 gives 0, 0 and 3.
    const Statistic cases[] = {{5, 1, 5, 0}, {0, 1, 0, 0}, {-3, 0, 0, 3}};
    for (const Statistic& c : cases) {
        for (int v : {10, 11, 12, 13, 14, 15}) var_set(v, 0);
        DefWords d = at(0, 0);
        d.score = c.score;
        Actor* a = spawn(d);
        EXPECT_EQ(var_get(VAR_ACTOR_COUNT), c.count) << c.score;
        EXPECT_EQ(var_get(VAR_ACTOR_SCORE), c.score_sum) << c.score;
        EXPECT_EQ(var_get(VAR_ACTOR_PENALTY), c.penalty) << c.score;
        // Set directly, so the death depends on nothing but the end of the frame.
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
    // The size of the smallest integer is 2147483648, one more than an int32_t holds, so the
    // penalty has to stop at INT32_MAX.
    big.score = INT32_MIN;
    spawn(big);
    EXPECT_EQ(var_get(VAR_ACTOR_PENALTY), INT32_MAX);
}

TEST_F(ActorTest, ObjectiveIndexDecoding) {
    // Values from 0x10000 up carry the index in the upper half, so 0x50000 gives 5. Smaller ones
    // are the index itself. The result is then held within 0 to 127: 200 becomes 127 and negative
    // values become 0.
    const int32_t cases[][2] = {{0x50000, 5}, {200, 127}, {-1, 0}, {7, 7}, {127, 127},
                                {0x7FFFFFFF, 127}, {INT32_MIN, 0}, {0x10000, 1}};
    for (const auto& c : cases) EXPECT_EQ(objective_index_decode(c[0]), c[1]) << c[0];
    DefWords d = at(0, 0);
    d.objective = 0x50000;
    Actor* a = spawn(d);
    obj_send(&a->head, OBJ_MSG_NEAR, 0);
    EXPECT_EQ(objective_flags[5], 1);
    EXPECT_TRUE(a->flags2 & ACTOR_VISITED);
}

// A damage of -1 means out of reach. It differs from 0, where the blast takes no hit points but
// still sets the hit flag.
struct BlastCase {
    Fixed distance;
    int32_t damage;
};

TEST_F(ActorTest, BlastDamageFallsOffOverTwoUnits) {
    // The damage falls in a straight line from 32 at the centre to nothing at two units. At
    // 0x18000, one and a half units, a quarter is left, which is 8. At 0x1FFFF the fraction is cut
    // off to 0, and 0x20000 is already outside.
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
    // Messages cannot lower a solid actor's hit points, so they are written here. Being solid
    // stops the damage, not the death that follows from the count.
    a->hit_points = -1;
    frame_end();
    EXPECT_EQ(obj_find_by_id(id), nullptr);
}

TEST_F(ActorTest, DamageSaturatesInsteadOfWrapping) {
    Actor* a = spawn(at(0, 0));
    obj_send(&a->head, OBJ_MSG_DAMAGE, INT32_MAX);
    // The first blow leaves 3 - INT32_MAX, which still fits. The second would go below the range
    // and stops at INT32_MIN.
    obj_send(&a->head, OBJ_MSG_DAMAGE, INT32_MAX);
    EXPECT_EQ(a->hit_points, INT32_MIN);
    // Taking away INT32_MIN adds 2147483648, which brings the lowest value to exactly 0. The
    // negation does not fit in 32 bits, so the sum needs a wider type.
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
    // The limit is the centre plus the frame height plus the probe's radius of 0x800. A probe
    // exactly there still hits, and one step higher misses.
    const Fixed top = a->instance.world_centre.y + a->instance.frame_height + 0x800;
    probe.point = Vec3{0, top + 1, 0};
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    probe.point.y = top;
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), 3);
    // Solid and rammed by the player: an eighth of the hit points and the jolt.
    a->head.flags |= OBJ_FLAG_SOLID;
    // 17 does not divide by eight, so this also shows the rounding: 17 / 8 gives 2. The same probe
    // without the player's mark gets the full 17.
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
    // No result is checked, only that the call gets through. Squared and added, distances this
    // large would exceed a signed 64-bit sum.
    probe = HitProbe{Vec3{INT32_MIN, INT32_MAX, INT32_MIN}, INT32_MAX, 0, 1};
    obj_send(&a->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe));
}

TEST_F(ActorTest, ADyingActorWithAWreckStaysAndRunsItsScriptOnce) {
    StreamRecord* r = nullptr;
    Actor* a = spawn(at(0, 0), true, true, 1000, "? 1 + 0 @ + 0 !", &r);
    const uint32_t id = a->head.id;
    a->hit_points = -1;
    frame_end();
    // The sweep has run and the object is still there although it is marked dead, so the dead flag
    // alone does not release it.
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
    // Read after the lookup, so a use taken by the lookup itself is already in the base and the
    // drop of one is the actor's.
    const uint32_t uses = model->use_count;
    const int free_before = obj_free_count();
    // Kept because the actor's memory must not be read once the frame end has swept it.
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
    // Removed but not swept, so the pointer is still valid and the message gets an answer, which
    // is now a refusal.
    obj_remove(&a->head);
    EXPECT_EQ(obj_send(&a->head, OBJ_MSG_GET_CENTRE, reinterpret_cast<intptr_t>(&centre)), -1);
}

TEST_F(ActorTest, AnActorRemovedAfterItsModelExpiredIsStillDrawnWhole) {
    // The tower record expires while the actor holds it; the actor is then
    // taken out during the frame but is drawn once more before the sweep.
    StreamRecord* tower = resident_kit_model("tower", 5, 100);
    DefWords d = at(0, 2 * ONE);
    StreamRecord* r = make_record("Cact", 50, 1000, "", cact_payload(50, {{"Cobj", 0}, {"Cobj", 5}}, actor_def_bytes(d)));
    actor_spawn_from_chunk(r);
    auto* a = reinterpret_cast<Actor*>(obj_find_by_id(static_cast<uint32_t>(r->user_word)));
    ASSERT_NE(a, nullptr);
    resident_list_expire(100);
    EXPECT_NE(tower->list_flags & RECORD_RETIRED, 0u);
    ModelCanvas canvas;
    // The transform has to come before the removal, as in a frame, because the draw below uses the
    // position it leaves.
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
    // The flash is not cleared between rows, so the 0 at six units after 48 shows that each blast
    // sets it anew. A negative distance counts as the closest.
    const Case cases[] = {{0, 64}, {ONE / 2, 64}, {2 * ONE, 48}, {6 * ONE, 0}, {INT32_MAX, 0}, {INT32_MIN, 64}};
    for (const Case& c : cases) {
        const Vec3 point{0, 0, 0};
        obj_blast_at(c.distance, &point);
        EXPECT_EQ(hit_flash_ticks, c.flash) << c.distance;
    }
    Actor* a = spawn(at(0, 0));
    // The two distances are independent: the argument concerns the player, while the actor is hurt
    // by its own distance from the point. That is one and a half units, so it loses 8.
    const Vec3 point{0, 0, 0x18000};
    obj_blast_at(3 * ONE, &point);
    EXPECT_EQ(a->hit_points, 3 - 8);
}

}  // namespace
