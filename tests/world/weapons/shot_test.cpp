// Enemy shots: when the spawners fire, where a shot starts and how it is
// aimed, its states (straight, ending, done, homing) against the player
// and a target slot, DECOY, the ground, its sound and its model record.
#include "world/weapons/shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/maths/rng.h"
#include "render/model/model_anim.h"
#include "tests/world/weapons/weapons_fixture.h"
#include "world/weapons/target_slot.h"

namespace {

// Fires shots from a fighter model standing three units from the player and checks what each one
// becomes. A GunTimer holds speed, travel, aim mode, damage and projectile record; the three
// spawners turn it into a Shot in the object list and return its id. The tests then place the shot
// by hand, drive it with update messages and read its fields, the player's shield gauge or a slot
// object's hit points. State runs from straight through ending to done, while a homing shot can go
// straight or directly to done. A removed shot stays readable until obj_purge_dead, so fields are
// read before that call.
constexpr int32_t MODEL_GUNNER = 1;      // the fighter: gun points at its wing tips
constexpr int32_t MODEL_PROJECTILE = 5;  // the ball as the shot's model (silent)
constexpr int32_t MODEL_LOUD_PROJECTILE = 2;
constexpr int32_t MODEL_ESCORT = 3;
constexpr int32_t DAMAGE = 6;

// Each test gets a fresh world, one gunner that is a bare model instance outside the object list,
// and a default gun. The list therefore holds only what a test spawns, which the node counts rely
// on.
class Shots : public ::testing::Test {
protected:
    // Order matters here: the world reset comes first, the models are loaded before the instance
    // and the gun that look them up, and the player is placed last. Gunner and player share x and
    // height, so -z is the line from gun to player, and the default travel of four units covers
    // the three between them.
    void SetUp() override {
        weapons_world_reset();
        target_slots_clear();
        flight_fixture_player(0);  // motionless unless a test says otherwise
        gunner_model = load_model(read_kit_model("fighter"), MODEL_GUNNER);
        load_model(read_kit_model("ball"), MODEL_PROJECTILE);
        load_model(read_kit_model("building"), MODEL_ESCORT);
        model_init_instance(&gunner, gunner_model, nullptr, 0);
        mat43_identity(&gunner.object_to_world);
        gunner.object_to_world.position = {0, FIX_ONE, 3 * FIX_ONE};
        gun = make_gun(AIM_STRAIGHT, MODEL_PROJECTILE);
        player_position = {0, FIX_ONE, 0};
    }
    // The gunner's animation state is not owned by an object in the list, so it is released by
    // hand, before the world it came from is torn down.
    void TearDown() override {
        model_release_anim_state(&gunner);
        weapons_world_teardown();
    }

    // Looks a resident record up without keeping a use on it: the acquire is paired with a release
    // at once. The use counts checked later are then those of the shots alone.
    static StreamRecord* record(int32_t id) {
        StreamRecord* r = resident_list_acquire(chunk_tag("Cobj"), id);
        if (r) resident_record_release(r);
        return r;
    }
    // Speed is given per 64 ticks, so the default 0x20000 becomes 0x20000 >> 6 = 0x800 a tick,
    // 1/32 of a unit, and the default travel of four units takes 128 ticks. The 20 is the firing
    // period in ticks. Damage and barrel phase are set after gun_timer_init.
    static GunTimer make_gun(int32_t aim, int32_t projectile_id, Fixed travel = 4 * FIX_ONE, Fixed speed = 0x20000) {
        GunTimer g;
        gun_timer_init({3 * FIX_ONE, speed, travel, 20, 0, 0}, &g, aim, record(projectile_id));
        g.damage = DAMAGE;
        g.barrel_phase = 0;
        return g;
    }
    // Turns a spawner's answer into a pointer, with null for SHOT_NONE or an id no longer in the
    // list. The cast needs the object head to be the first member of Shot.
    static Shot* shot(int32_t id) {
        return id > 0 ? reinterpret_cast<Shot*>(obj_find_by_id(static_cast<uint32_t>(id))) : nullptr;
    }
    // Sends one update covering the given number of ticks, so four ticks in one call are one
    // larger step and one state change, not four. The update may remove the shot.
    static void update(Shot* s, int32_t ticks = 1) { obj_send(&s->head, OBJ_MSG_UPDATE, ticks); }

    const ModelHeader* gunner_model = nullptr;
    ModelInstance gunner{};
    GunTimer gun{};
};

TEST_F(Shots, SpawnersFireOnlyInTerrainFlightWithAProjectileAndRoom) {
    const Vec3 ahead = {0, 0, -FIX_ONE};
    Actor* escort = spawn_actor(MODEL_ESCORT, {FIX_ONE, 0, 2 * FIX_ONE});
    target_slot_set(0, escort);
    // Runs the three spawners with the same gun and collects their ids, so each refusal rule below
    // is checked for all of them. Slot 0 has to be filled first, or the third would refuse for
    // want of a target.
    const auto fire_all = [&](const GunTimer* g) {
        return std::vector<int32_t>{shot_fire_along(&gunner, 9, &ahead, g), shot_fire_at_player(&gunner, 9, g),
                                    shot_fire_at_slot(&gunner, 9, 0, g)};
    };
    for (int mode : {FLIGHT_RAIL_REQUESTED, FLIGHT_RAIL, FLIGHT_RAIL_FINISHED}) {
        flight_mode = mode;
        for (int32_t id : fire_all(&gun)) EXPECT_EQ(id, SHOT_NONE) << mode;
    }
    flight_mode = FLIGHT_TERRAIN;
    GunTimer no_projectile = gun;
    no_projectile.projectile = nullptr;
    for (int32_t id : fire_all(&no_projectile)) EXPECT_EQ(id, SHOT_NONE);
    EXPECT_EQ(shot_fire_at_slot(&gunner, 9, 1, &gun), SHOT_NONE);  // an empty slot
    EXPECT_EQ(shot_fire_at_slot(&gunner, 9, 8, &gun), SHOT_NONE);  // no such slot
    EXPECT_EQ(objects_of(objtype_handle_shot).size(), 0u);
    for (int32_t id : fire_all(&gun)) EXPECT_GT(id, 0);
    // Takes up the remaining nodes until a spawn is refused with 0, which leaves the spawners no
    // room although mode, gun and slot are all valid.
    while (spawn_probe() != 0) {}
    for (int32_t id : fire_all(&gun)) EXPECT_EQ(id, SHOT_NONE);  // the list is full
    // A refused shot must not keep a use of the projectile's record. Nine refusals for mode, three
    // for the missing projectile, two for the slot and three for the full list leave the count at
    // three.
    EXPECT_EQ(use_count_of(MODEL_PROJECTILE), 3u);               // the three that were made
}

TEST_F(Shots, AShotStartsAtTheGunPointOfTheBarrelPhase) {
    const Vec3 ahead = {0, 0, -FIX_ONE};
    for (int32_t phase : {0, 1}) {
        gun.barrel_phase = phase;
        Shot* s = shot(shot_fire_along(&gunner, 9, &ahead, &gun));
        ASSERT_NE(s, nullptr);
        Vec3 muzzle;
        model_gun_point(&gunner, phase, &muzzle);
        EXPECT_EQ(s->position.x, muzzle.x) << phase;
        EXPECT_EQ(s->position.z, muzzle.z);
        // Keeps the comparison meaningful: with a muzzle on the centre line, a shot that left from
        // the model's centre would pass as well.
        EXPECT_NE(muzzle.x, 0);  // a wing tip
        EXPECT_EQ(s->instance.object_to_world.row[0].x, FIX_ONE);
        EXPECT_EQ(s->direction.z, -FIX_ONE);
        // The exact 0x800 shows that shot_fire_along adds no random spread to the speed, unlike
        // shot_fire_at_player.
        EXPECT_EQ(s->speed, 0x20000 >> 6);
        EXPECT_EQ(s->travel, 4 * FIX_ONE);
        EXPECT_EQ(s->half_travel, 2 * FIX_ONE);
        EXPECT_EQ(s->damage, DAMAGE);
        EXPECT_EQ(s->instance.radius, 4 * 0x4000);  // four times the ball's
        EXPECT_EQ(s->target_slot, SHOT_TARGET_PLAYER);
        EXPECT_EQ(s->state, SHOT_STRAIGHT);
        EXPECT_EQ(s->sound_channel, -1);  // record 5: silent
        EXPECT_EQ(s->head.owner_id, 9u);
        EXPECT_EQ(s->head.kind, SHOT_KIND);
    }
    Vec3 tips[2];
    model_gun_point(&gunner, 0, &tips[0]);
    model_gun_point(&gunner, 1, &tips[1]);
    // The two phases must give different points, otherwise the loop above could not tell whether
    // the barrel phase was used.
    EXPECT_NE(tips[0].x, tips[1].x);
}

// A gun point past the vertex list (a header the loader did not vet)
// leaves from vertex 0, the model's centre, rather than reading past it.
TEST_F(Shots, AGunPointOutsideTheVertexListLeavesFromTheCentre) {
    // The header is copied so that the bad indices stay out of the resident model, which the
    // gunner still uses.
    ModelHeader bad = *gunner_model;
    bad.gun_vertex[0] = 250;
    // The count itself is the first index past the end, so this catches a bound check written with
    // <= where < is needed.
    bad.gun_vertex[1] = static_cast<uint8_t>(bad.vertex_lists[0]->count);
    ModelInstance inst{};
    model_init_instance(&inst, &bad, nullptr, 0);
    inst.object_to_world = gunner.object_to_world;
    const Vec3 ahead = {0, 0, -FIX_ONE};
    Vec3 centre;
    mat43_transform(inst.object_to_world, bad.vertex_lists[0]->v[0], &centre);
    for (int32_t phase : {0, 1}) {
        gun.barrel_phase = phase;
        Shot* s = shot(shot_fire_along(&inst, 9, &ahead, &gun));
        ASSERT_NE(s, nullptr) << phase;
        EXPECT_EQ(s->position.x, centre.x) << phase;
        EXPECT_EQ(s->position.y, centre.y) << phase;
        EXPECT_EQ(s->position.z, centre.z) << phase;
    }
    // The animation state goes while the local header it was built from still exists; TearDown
    // only releases the gunner's.
    model_release_anim_state(&inst);
}

TEST_F(Shots, EveryAimModeButZeroHomes) {
    const Vec3 ahead = {0, 0, -FIX_ONE};
    // 0x10000 has its low 16 bits clear, so a mode cut to 16 bits on the way would read as 0 and
    // the shot would fly straight.
    for (auto [mode, state] : {std::pair{AIM_STRAIGHT, SHOT_STRAIGHT},
                               {AIM_HOMING, SHOT_HOMING},
                               {7, SHOT_HOMING},
                               {0x10000, SHOT_HOMING}}) {
        gun.aim_mode = mode;  // as a type that fills its timer itself may leave it
        Shot* s = shot(shot_fire_along(&gunner, 9, &ahead, &gun));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->state, state) << mode;
        EXPECT_EQ(s->target_slot, SHOT_TARGET_PLAYER) << mode;  // the mode never reaches the slot bits
    }
}

TEST_F(Shots, AnAimedShotAtAMotionlessPlayerFliesStraightAtHimWithASpreadSpeed) {
    rng_seed(4242);
    // Draws the number the spawner will draw, then seeds again so that it gets the same one. This
    // holds only while the speed spread is the spawner's first draw. The spread runs from -0x7FF
    // to 0x800.
    const int32_t spread = (rng_next() & 0xFFF) - 0x7FF;
    rng_seed(4242);
    Shot* s = shot(shot_fire_at_player(&gunner, 9, &gun));
    ASSERT_NE(s, nullptr);
    Vec3 direct = {player_position.x - s->position.x, player_position.y - s->position.y,
                   player_position.z - s->position.z};
    // The same normalise as the shot's own aim is needed, since the components are compared bit
    // for bit.
    vec3_normalise(&direct);
    EXPECT_EQ(s->direction.x, direct.x);
    EXPECT_EQ(s->direction.y, direct.y);
    EXPECT_EQ(s->direction.z, direct.z);
    // The spread is added before the shift, so the speed per tick lies between 0x7E0 and 0x820.
    EXPECT_EQ(s->speed, (0x20000 + spread) >> 6);
}

TEST_F(Shots, AStraightShotHurtsOnceWithSoundThenEndsOverTwoUpdates) {
    gun = make_gun(AIM_STRAIGHT, MODEL_PROJECTILE);
    Shot* s = shot(shot_fire_at_player(&gunner, 9, &gun));
    ASSERT_NE(s, nullptr);
    const uint32_t id = s->head.id;
    // One tick of about 0x800 takes z from 0x1800 to about 0x1000. The offset of 0x100 in x puts
    // the starting point just outside the reach of 0x1800, so the hit depends on the move being
    // made first.
    s->position = {0x100, FIX_ONE, 0x1800};  // within 0.09375 after its next step toward the player
    s->direction = {0, 0, -FIX_ONE};
    const int32_t shields = gauges[GAUGE_SHIELDS].current;
    // Created after the shot was fired, and it empties its log on construction, so what it holds
    // next comes from the updates.
    SoundRecorder sound;
    update(s);
    EXPECT_EQ(s->state, SHOT_ENDING);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields - DAMAGE);
    EXPECT_FALSE(sound.take().empty());  // the hit's explosion sound
    update(s);
    EXPECT_EQ(s->state, SHOT_DONE);
    EXPECT_EQ(s->instance.radius, 0);
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields - DAMAGE);  // once only
    // A done shot is still in the list, hurting nothing; the update after that one removes it.
    EXPECT_NE(obj_find_by_id(id), nullptr);
    update(s);
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    EXPECT_TRUE(sound.take().empty());
    obj_purge_dead();
    EXPECT_EQ(use_count_of(MODEL_PROJECTILE), 0u);
}

// The travel is 0x4000 and an update of four ticks moves 0x2000, so travelled goes 0x2000, 0x4000,
// 0x6000. Equal is not yet past, so the third update ends the shot. It flies away from the player,
// which leaves the shields untouched.
TEST_F(Shots, AStraightShotEndsWhenItsTravelIsUsedUp) {
    gun = make_gun(AIM_STRAIGHT, MODEL_PROJECTILE, FIX_ONE / 4);
    const Vec3 away = {0, 0, FIX_ONE};
    Shot* s = shot(shot_fire_along(&gunner, 9, &away, &gun));
    const int32_t shields = gauges[GAUGE_SHIELDS].current;
    int updates = 0;
    while (s->state == SHOT_STRAIGHT && updates < 100) {
        update(s, 4);
        ++updates;
    }
    EXPECT_EQ(s->state, SHOT_ENDING);
    EXPECT_GT(s->travelled, FIX_ONE / 4);
    EXPECT_LE(s->travelled - 4 * s->speed, FIX_ONE / 4);  // it ended at the first update past the travel
    EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields);
}

// A gun slower than its spread fires shots that stand or fly backwards:
// they never use up their travel, and end when their life is over, a
// straight one through its ending update.
TEST_F(Shots, AShotThatNeverUsesUpItsTravelEndsAfterItsLife) {
    struct Case {
        int32_t aim;
        Fixed speed;  // x64
        int32_t ended_as;
    } cases[] = {{AIM_STRAIGHT, 0, SHOT_ENDING},
                 {AIM_STRAIGHT, 0x20, SHOT_ENDING},  // 0 a tick
                 {AIM_STRAIGHT, -0x7FF, SHOT_ENDING},
                 {AIM_HOMING, 0, SHOT_DONE},
                 {AIM_HOMING, -0x7FF, SHOT_DONE}};
    const Vec3 ahead = {0, 0, -FIX_ONE};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "aim " << c.aim << " speed " << c.speed);
        gun = make_gun(c.aim, MODEL_PROJECTILE, 4 * FIX_ONE, c.speed);
        Shot* s = shot(shot_fire_along(&gunner, 9, &ahead, &gun));
        ASSERT_NE(s, nullptr);
        const uint32_t id = s->head.id;
        // Steps of four bring the age exactly to the limit, where the shot must still fly; only
        // the next update, past the limit, ends it.
        for (int32_t t = 0; t < SHOT_LIFE_TICKS; t += 4) update(s, 4);
        EXPECT_EQ(s->age, SHOT_LIFE_TICKS);
        EXPECT_NE(s->state, c.ended_as);  // still flying
        update(s, 4);
        EXPECT_EQ(s->state, c.ended_as);
        EXPECT_LE(s->travelled, s->travel);
        // From ending it takes two more updates to leave the list, from done only one. The lookup
        // stops the loop before a removed shot is updated.
        for (int u = 0; u < 2 && obj_find_by_id(id); ++u) update(s, 4);
        EXPECT_EQ(obj_find_by_id(id), nullptr);
        obj_purge_dead();
    }
    EXPECT_EQ(use_count_of(MODEL_PROJECTILE), 0u);
}

// A gun far slower than its spread, firing every 20 ticks for a long run
// in frames of two ticks: its shots end as fast as it fires them, every
// shot is made, and a batch of actors spawned afterwards all find room.
TEST_F(Shots, ASlowGunFiringForALongRunNeverFillsTheList) {
    constexpr int32_t RUN_TICKS = 100000, FRAME_TICKS = 2, PERIOD = 20, ACTORS = 40;
    // Removed objects give their nodes back only in the purge, so each frame updates first and
    // purges after, and the free count is read once both are done.
    const auto frame = [&] {
        obj_broadcast(OBJ_MSG_UPDATE, FRAME_TICKS);
        obj_purge_dead();
    };
    for (int32_t aim : {AIM_STRAIGHT, AIM_HOMING}) {
        SCOPED_TRACE(aim);
        rng_seed(77);
        // With the spread, 0x20 gives speeds from (0x20 - 0x7FF) >> 6 = -32 to (0x20 + 0x800) >> 6
        // = 32 a tick, so the run mixes shots that stand, go backwards and creep ahead.
        gun = make_gun(aim, MODEL_PROJECTILE, 4 * FIX_ONE, 0x20);
        int fired = 0, refused = 0, most = 0;
        for (int32_t t = 0; t < RUN_TICKS; t += FRAME_TICKS) {
            if (gun_timer_tick(&gun, FRAME_TICKS)) ++(shot_fire_at_player(&gunner, 9, &gun) > 0 ? fired : refused);
            frame();
            most = std::max(most, OBJECT_LIST_NODES - obj_free_count());
        }
        EXPECT_EQ(fired, RUN_TICKS / PERIOD - 1);  // the first one period in
        EXPECT_EQ(refused, 0);
        // One shot per period, each living about SHOT_LIFE_TICKS, bounds how many exist at once;
        // the two extra leave room for shots in their last updates.
        EXPECT_LE(most, SHOT_LIFE_TICKS / PERIOD + 2);
        std::vector<Actor*> actors;
        for (int k = 0; k < ACTORS; ++k) actors.push_back(spawn_actor(MODEL_ESCORT, {0, 0, (10 + k) * FIX_ONE}));
        for (Actor* a : actors) {
            EXPECT_NE(a, nullptr);
            if (a) obj_remove(&a->head);
        }
        obj_purge_dead();
        // The last shots end within their life.
        for (int32_t t = 0; t <= SHOT_LIFE_TICKS + 2 * FRAME_TICKS; t += FRAME_TICKS) frame();
        // All nodes must be free again before the next aim mode runs, or a leak in one would be
        // counted in the other.
        EXPECT_EQ(obj_free_count(), OBJECT_LIST_NODES);
    }
}

TEST_F(Shots, AHomingShotHurtsOnceWithoutSoundUnlessADecoyTurnedIt) {
    for (bool decoy : {false, true}) {
        gun = make_gun(AIM_HOMING, MODEL_PROJECTILE);
        Shot* s = shot(shot_fire_at_player(&gunner, 9, &gun));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->state, SHOT_HOMING);
        const uint32_t id = s->head.id;
        // Turned toward the player, one tick of about 0x800 brings z to about 0x1400, inside the
        // reach of 0x1800. Flying on along x it stays at 0x1C00 and misses, so this one update
        // tells homing from straight flight.
        s->position = {0, FIX_ONE, 0x1C00};  // after one step within 0.09375
        s->direction = {FIX_ONE, 0, 0};      // homing turns it; straight it flies on sideways
        if (decoy) obj_broadcast(OBJ_MSG_DECOY, 0);
        const int32_t shields = gauges[GAUGE_SHIELDS].current;
        SoundRecorder sound;
        update(s);
        if (decoy) {
            EXPECT_EQ(s->state, SHOT_STRAIGHT);
            EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields);
            EXPECT_EQ(s->position.z, 0x1C00);
            EXPECT_GT(s->position.x, 0);
            // The decoyed shot is still flying, so it is removed here; the other branch lets the
            // updates do it.
            obj_remove(&s->head);
        } else {
            // A homing hit skips the ending state, so a single further update removes the shot.
            EXPECT_EQ(s->state, SHOT_DONE);
            EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields - DAMAGE);
            EXPECT_TRUE(sound.take().empty());
            update(s);
            EXPECT_EQ(obj_find_by_id(id), nullptr);
        }
        obj_purge_dead();
    }
}

// Half of the travel 0x2000 is 0x1000. At 0x820 a tick two updates pass it (0x1040); at 0x7E0 two
// give only 0xFC0 and a third is needed. Hence the upper bound of half the travel plus one step.
TEST_F(Shots, AHomingShotFliesStraightAfterHalfItsTravel) {
    gun = make_gun(AIM_HOMING, MODEL_PROJECTILE, FIX_ONE / 8);
    Shot* s = shot(shot_fire_at_player(&gunner, 9, &gun));
    int updates = 0;
    while (s->state == SHOT_HOMING && updates < 100) {
        update(s);
        ++updates;
    }
    EXPECT_EQ(s->state, SHOT_STRAIGHT);
    EXPECT_GT(s->travelled, FIX_ONE / 16);
    EXPECT_LE(s->travelled, FIX_ONE / 16 + s->speed);
}

TEST_F(Shots, AShotBelowTheGroundIsRemovedInThatUpdate) {
    for (int32_t aim : {AIM_STRAIGHT, AIM_HOMING}) {
        gun = make_gun(aim, MODEL_PROJECTILE);
        const Vec3 down = {0, -FIX_ONE, 0};
        Shot* s = shot(shot_fire_along(&gunner, 9, &down, &gun));
        // Two ticks of 0x800 take y from 0x100 to -0xF00, below the ground in one update. There is
        // no ending or done step on this way out.
        s->position = {0, 0x100, 3 * FIX_ONE};
        player_position = {0, -4 * FIX_ONE, 3 * FIX_ONE};  // the homing one is drawn down too
        const uint32_t id = s->head.id;
        update(s, 2);
        EXPECT_LT(s->position.y, 0) << aim;
        EXPECT_EQ(obj_find_by_id(id), nullptr) << aim;
        obj_purge_dead();
    }
    EXPECT_EQ(use_count_of(MODEL_PROJECTILE), 0u);
}

TEST_F(Shots, SlotShotsHurtTheSlotObjectNeverThePlayer) {
    Actor* escort = spawn_actor(MODEL_ESCORT, {0, 0, 2 * FIX_ONE}, 100);
    target_slot_set(3, escort);
    for (int32_t aim : {AIM_STRAIGHT, AIM_HOMING}) {
        gun = make_gun(aim, MODEL_PROJECTILE);
        // A shot that tested the player as well as its slot would hit him on leaving the gun, so
        // unchanged shields show that he is left out.
        player_position = gunner.object_to_world.position;  // the player right at the muzzle
        // Read afresh in each pass, because the escort keeps its losses: 100, then 94, then 88.
        const int32_t shields = gauges[GAUGE_SHIELDS].current, before = escort->hit_points;
        Shot* s = shot(shot_fire_at_slot(&gunner, 9, 3, &gun));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->target_slot, 3);
        for (int u = 0; u < 200 && (s->state == SHOT_STRAIGHT || s->state == SHOT_HOMING); ++u) update(s, 2);
        EXPECT_EQ(escort->hit_points, before - DAMAGE) << aim;
        EXPECT_NE(escort->head.flags & OBJ_FLAG_HIT, 0u);
        EXPECT_EQ(gauges[GAUGE_SHIELDS].current, shields) << aim;
        obj_remove(&s->head);
        obj_purge_dead();
    }
}

// Its slot emptied in flight, a homing slot shot flies on to the last
// place it knew, cannot hit anything there, and ends.
TEST_F(Shots, ASlotShotWhoseSlotEmptiesFliesToTheLastPlaceAndEnds) {
    Actor* escort = spawn_actor(MODEL_ESCORT, {0, 0, FIX_ONE}, 100);
    target_slot_set(3, escort);
    // The long travel keeps the shot homing: half of it is 20 units, and the escort is only about
    // two units away.
    gun = make_gun(AIM_HOMING, MODEL_PROJECTILE, 40 * FIX_ONE);
    Shot* s = shot(shot_fire_at_slot(&gunner, 9, 3, &gun));
    const uint32_t id = s->head.id;
    // One update runs while the slot is still filled, so the place the shot last knew is the
    // escort's centre saved on the next line.
    update(s);
    const Vec3 last = escort->instance.world_centre;
    target_slot_clear(3);
    int updates = 0;
    while (obj_find_by_id(id) && updates < 400) {
        update(s, 2);
        ++updates;
    }
    EXPECT_EQ(obj_find_by_id(id), nullptr);
    EXPECT_LT(updates, 400);
    EXPECT_EQ(escort->hit_points, 100);
    // The shot ends within one update's move, two ticks at its speed, of that place. Nothing has
    // been purged yet, so its position can still be read after removal.
    EXPECT_LE(std::abs(s->position.z - last.z), 2 * s->speed);
}

TEST_F(Shots, ProjectileRecordsOneToThreeGiveALoopingSound) {
    for (int32_t id : {MODEL_LOUD_PROJECTILE, 4}) load_model(read_kit_model("ball"), id);
    // Brings the sound service up before the shots are fired; its log is not read here, only the
    // channel's user count.
    SoundRecorder sound;
    const Vec3 ahead = {0, 0, -FIX_ONE};
    GunTimer loud = make_gun(AIM_STRAIGHT, MODEL_LOUD_PROJECTILE), quiet = make_gun(AIM_STRAIGHT, 4);
    Shot* a = shot(shot_fire_along(&gunner, 9, &ahead, &loud));
    Shot* b = shot(shot_fire_along(&gunner, 9, &ahead, &quiet));
    // The record's number serves as the loop channel, so record 2 claims channel 2, while record 4
    // lies above the range and gets -1.
    EXPECT_EQ(a->sound_channel, MODEL_LOUD_PROJECTILE);
    EXPECT_EQ(b->sound_channel, -1);
    EXPECT_EQ(sound_loop_channel(MODEL_LOUD_PROJECTILE).users, 1);
    obj_remove(&a->head);
    obj_remove(&b->head);
    obj_purge_dead();
    EXPECT_EQ(sound_loop_channel(MODEL_LOUD_PROJECTILE).users, 0);
}

TEST_F(Shots, AShotIsNeverHitAndOffersNothing) {
    const Vec3 ahead = {0, 0, -FIX_ONE};
    Shot* s = shot(shot_fire_along(&gunner, 9, &ahead, &gun));
    // The probe sits on the shot's own position, so distance cannot be what makes the hit test
    // answer -1.
    HitProbe probe{s->position, 4 * FIX_ONE, 10, 1};
    EXPECT_EQ(obj_send(&s->head, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe)), -1);
    EXPECT_EQ(obj_send(&s->head, OBJ_MSG_GET_HP, 0), 0);
    obj_send(&s->head, OBJ_MSG_DAMAGE, 50);
    EXPECT_EQ(s->state, SHOT_STRAIGHT);
}

}  // namespace
