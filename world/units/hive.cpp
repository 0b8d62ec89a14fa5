/*
 * Runs a hive that hangs in place and releases drones from a limited stock. The handler passes
 * CREATE to create, which reads the def and spawn records, and UPDATE to the step and then to
 * place; other messages except SIZE go to the actor's handler. Each step redraws the swarm offset
 * and counts down to launch, which spends stock only when a drone is made.
 */
#include "world/units/hive.h"

#include "engine/maths/wrap.h"
#include "platform/trace.h"
#include "render/model/model_load.h"
#include "world/actors/actor.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"

namespace {

constexpr Vec3 UP{0, FIX_ONE, 0};

DroneHiveUnit* as_hive(GameObject* object) { return reinterpret_cast<DroneHiveUnit*>(object); }

Actor& actor_of(DroneHiveUnit* h) { return h->head.actor; }

void place(DroneHiveUnit* h) {
    mat43_from_up_side(UP, h->forward, h->head.hive.position, &actor_of(h).instance.object_to_world);
}

void create(DroneHiveUnit* h, intptr_t argument) {
    Actor& a = actor_of(h);
    objtype_handle_actor(OBJ_MSG_CREATE, &a.head, 0, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* def = unit_def(spawn);
    unit_set_radar(&a, def);
    h->forward = unit_random_heading();
    // Height but never ground-standing: the hive hangs where it is put.
    DroneHive& hive = h->head.hive;
    hive.position = unit_start_position(def);
    unit_set_height(&hive.position, actordef_word(def, HIVE_DEF_HEIGHT));
    hive.swarm_offset = {};
    a.hit_points = actordef_word(def, HIVE_DEF_HIT_POINTS);
    hive.stock = actordef_word(def, HIVE_DEF_STOCK);
    // Zero makes the first update try a launch at once.
    h->launch_countdown = 0;
    // A null is kept as a lasting state: launch tests it and returns before it touches the stock.
    h->drone_model = resource_slot(spawn->resources, HIVE_SLOT_DRONE_MODEL, TAG_COBJ);
    if (!h->drone_model)
        plat::trace("actor", "drone hive %u: slot 6 holds no \"Cobj\"; it launches nothing", a.head.id);
    hive.zigzag = RngRange{actordef_word(def, HIVE_DEF_ZIGZAG_BASE), actordef_word(def, HIVE_DEF_ZIGZAG_MASK)};
    hive.run_length = actordef_word(def, HIVE_DEF_RUN_LENGTH);
    hive.attack_range = actordef_word(def, HIVE_DEF_ATTACK_RANGE);
    place(h);
    // Valid before the first transform, for the drones' attack test.
    a.instance.distance = vec3_distance_xz_fast(player_position, hive.position);
}

Vec3 draw_swarm_offset() {
    // Drawn in this order: x, y, z.
    Vec3 v;
    v.x = rng_masked(HIVE_SWARM_OFFSET_XZ);
    v.y = rng_masked(HIVE_SWARM_OFFSET_Y);
    v.z = rng_masked(HIVE_SWARM_OFFSET_XZ);
    return v;
}

void launch(DroneHiveUnit* h) {
    DroneHive& hive = h->head.hive;
    if (hive.stock <= 0 || !h->drone_model) return;
    Actor& a = actor_of(h);
    if (objtype_spawn_drone(&a.instance, a.head.id, h->drone_model) != 0) hive.stock -= 1;
}

}  // namespace

void objtype_step_drone_hive(DroneHiveUnit* h, int32_t ticks) {
    // Redrawn before the countdown's early return, so the offset changes on every update and not
    // just on launches.
    h->head.hive.swarm_offset = draw_swarm_offset();
    if (h->launch_countdown > 0) {
        // The overshoot is dropped: 3 left and 5 ticks give -2, and the next update draws a fresh
        // wait and launches. A draw of 0 launches again one update later.
        h->launch_countdown = fix_saturate(int64_t{h->launch_countdown} - ticks);
        return;
    }
    // The wait is drawn even when launch then does nothing, so an empty hive keeps trying and can
    // use stock given back later.
    h->launch_countdown = rng_next() & HIVE_LAUNCH_MASK;
    launch(h);
}

int32_t objtype_handle_drone_hive(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    DroneHiveUnit* h = as_hive(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(DroneHiveUnit));
        case OBJ_MSG_CREATE: create(h, argument); return 0;
        case OBJ_MSG_UPDATE:
            objtype_step_drone_hive(h, static_cast<int32_t>(argument));
            place(h);
            return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

static_assert(sizeof(DroneHiveUnit) <= OBJECT_POOL_ITEM_BYTES, "a drone hive fits one object-pool item");
