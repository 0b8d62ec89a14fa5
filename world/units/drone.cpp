// Drones: the spawner, the swarm and the attack run.
#include "world/units/drone.h"

#include <algorithm>

#include "engine/maths/wrap.h"
#include "engine/sound/sound.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "world/actors/actor.h"
#include "world/cockpit/radar.h"
#include "world/effects/effects.h"
#include "world/grid/grid.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/player/player.h"
#include "world/units/unit.h"
#include "world/weapons/gun_target.h"

namespace {

// Fixed-point values here have 0x10000 as 1.0, so this is a 64th of a unit down per update.
constexpr Fixed START_SINK = -0x400;      // a new drone drops out of the hive
constexpr Fixed SWARM_FLOOR = 0x1999;     // 0.1
constexpr Fixed SWARM_CEILING = 0x14000;  // 1.25
constexpr Fixed GROUND_CLEARANCE = 0x1000;
constexpr int DAMP_SHIFT = 6;           // a 64th of the velocity lost an update
constexpr int DAMP_VERTICAL_SHIFT = 3;  // eight times that vertically
constexpr int RUN_DAMP_SHIFT = 2;
constexpr int32_t ATTACK_CHANCE_MASK = 31;  // one chance in 32 an update
constexpr int32_t EXPLOSION_SOUNDS = 3;
constexpr Fixed BLAST_REACH = 0x20000;  // 2.0
constexpr int BLAST_DAMAGE_SHIFT = 12;

// The swarm's pull by the distance to the centre: strong far out, a brake
// close in.
struct PullBand {
    Fixed beyond;
    Fixed pull;
};
// Ordered from far to near, because pull_at takes the first band the distance exceeds.
constexpr PullBand PULL_BANDS[] = {
    {.beyond = 0x20000, .pull = 0x6000},
    {.beyond = 0x10000, .pull = 0x3000},
    {.beyond = 0x5000, .pull = 0x1000},
    {.beyond = 0x2000, .pull = -0x3000},
};
constexpr Fixed PULL_CLOSEST = -0x6000;

Drone* as_drone(GameObject* object) { return reinterpret_cast<Drone*>(object); }

bool has(const Drone* d, uint32_t flag) { return (d->head.flags & flag) != 0; }

// Drones keep the hive's id, not a pointer, and look it up at each use, so a hive that has gone
// shows up as null.
DroneHive* hive_of(uint32_t id) {
    GameObject* o = obj_find_by_id(id);
    return o ? &reinterpret_cast<DroneHiveHead*>(o)->hive : nullptr;
}

// A distance of 0x18000 fails the first band and gets 0x3000 from the second. The limits are
// exclusive: exactly 0x5000 falls to the next band and gets -0x3000.
Fixed pull_at(Fixed distance) {
    for (const PullBand& b : PULL_BANDS) {
        if (distance > b.beyond) return b.pull;
    }
    return PULL_CLOSEST;
}

// Resets what the run is measured by: attack ends it on distance_flown and swaps sides on the
// zigzag timer. The run ends in removal, not in a return to the swarm.
void start_run(Drone* d, const DroneHive* hive) {
    d->side = 1;
    d->mode = DRONE_ATTACKING;
    d->zigzag_timer = 0;
    d->zigzag_period = rng_masked(hive->zigzag);
    d->distance_flown = 0;
}

// Accelerates the drone toward the hive, or away from it when the pull is negative, then damps the
// velocity and moves by it. The pull is scaled by ticks; the damping and the move are applied once
// per update.
void swarm(Drone* d, const DroneHive* hive, int32_t ticks) {
    Vec3 v = unit_sub(hive->position, d->position);
    // The distance is taken before the swarm offset is added, so the pull's strength depends on
    // the hive itself while its direction aims at the offset point.
    const Fixed distance = vec3_length_approx(v);
    unit_add(&v, hive->swarm_offset);
    vec3_normalise_pow2(&v);
    vec3_scale(unit_step(pull_at(distance) >> SPEED_SHIFT, ticks), &v);
    // Outside the height limits only the new pull is flipped, not the velocity, so a drone can
    // drift past a limit before it turns back.
    if ((d->position.y < SWARM_FLOOR && v.y < 0) || (d->position.y > SWARM_CEILING && v.y > 0)) v.y = wrap_neg(v.y);
    Vec3& w = d->velocity;
    unit_add(&w, v);
    w.x -= w.x >> DAMP_SHIFT;
    w.z -= w.z >> DAMP_SHIFT;
    // A new drone's sink of -0x400 loses 8 times 16, that is 0x80, and becomes -0x380. It
    // multiplies because the value can be negative.
    w.y -= (w.y >> DAMP_SHIFT) * (1 << DAMP_VERTICAL_SHIFT);
    unit_add(&d->position, w);
    // The random number is drawn only when the drone is within attack range.
    if (hive->attack_range > d->instance.distance && (rng_next() & ATTACK_CHANCE_MASK) == 0) start_run(d, hive);
}

// Toward the player, turned 45 degrees to the drone's side.
Vec3 run_direction(const Drone* d) {
    const Vec3 t = unit_sub(player_position, d->position);
    // For a player straight ahead at (0, z), side 1 gives (-z, z) and the other side (z, z). Both
    // are longer than the input, which attack evens out by normalising.
    if (d->side > 0) return {wrap_sub(t.x, t.z), t.y, wrap_add(t.x, t.z)};
    return {wrap_add(t.x, t.z), t.y, wrap_sub(t.z, t.x)};
}

// False once the run is over and the drone is gone.
bool attack(Drone* d, const DroneHive* hive, int32_t ticks) {
    // Each update adds thrust and then removes a quarter of the velocity, so under a steady thrust
    // a the velocity settles near 3a.
    Vec3 v = run_direction(d);
    vec3_normalise_pow2(&v);
    vec3_scale(unit_step(d->speed, ticks), &v);
    Vec3& w = d->velocity;
    unit_add(&w, v);
    // Counted before the damping: a velocity of 0x1000 along one axis adds 0x1000 here but moves
    // the drone 0xC00.
    d->distance_flown = fix_saturate(int64_t{d->distance_flown} + vec3_length_approx(w));
    w.x -= w.x >> RUN_DAMP_SHIFT;
    w.y -= w.y >> RUN_DAMP_SHIFT;
    w.z -= w.z >> RUN_DAMP_SHIFT;
    unit_add(&d->position, w);
    d->zigzag_timer = fix_saturate(int64_t{d->zigzag_timer} + ticks);
    if (d->zigzag_timer > d->zigzag_period) {
        d->side = -d->side;
        // Keeps the overshoot, so a timer of 70 against a period of 50 starts the next leg at 20.
        // At most one swap is made per update.
        d->zigzag_timer = wrap_sub(d->zigzag_timer, d->zigzag_period);
        d->zigzag_period = rng_masked(hive->zigzag);
    }
    if (d->distance_flown > hive->run_length) {
        obj_remove(&d->head);  // spent: the hive does not get it back
        return false;
    }
    return true;
}

void create(Drone* d, const SpawnRecord* spawn) {
    // The base sets up the head first; the flags and the owner id below are used on top of that.
    objtype_handle_base(OBJ_MSG_CREATE, &d->head, 0, reinterpret_cast<intptr_t>(spawn));
    const auto* block = static_cast<const DroneSpawnBlock*>(spawn->definition);
    d->model_record = block->model_record;
    // Holds the model record for the drone's lifetime; destroy gives this use back.
    if (d->model_record) d->model_record->use_count += 1;
    model_init_instance(&d->instance, model_of_record(d->model_record), nullptr, DRONE_LOD_DISTANCE);
    d->instance.object_to_world = block->transform;
    d->mode = DRONE_SWARMING;
    d->position = block->transform.position;
    d->velocity = {0, START_SINK, 0};
    d->speed = block->speed >> SPEED_SHIFT;
    d->hit_points = block->hit_points;
    d->hive_id = d->head.owner_id;
    d->head.flags |= OBJ_FLAG_ON_RADAR;
    d->radar_colour = DRONE_RADAR_COLOUR;
    // Set at once because swarm compares this distance with the attack range from the first update
    // on.
    d->instance.distance = vec3_distance_xz_fast(player_position, d->position);
}

void draw(Drone* d) {
    uint8_t under_aim = 0;
    const uint8_t drawn = model_draw(&d->instance, &under_aim, &d->head.flags);
    if (drawn && under_aim && !has(d, OBJ_FLAG_DEAD) && d->head.id != 0) {
        gun_target_offer(&d->head, d->instance.distance, true);
    }
}

int32_t hit_test(const Drone* d, const HitProbe* probe) {
    // Sphere against sphere, in 64 bits so the sums cannot overflow. Radii of 0x800 and 0x1000 at
    // a distance of 0x1800 leave a gap of 0, which counts as a hit.
    const int64_t gap = int64_t{vec3_distance_approx(d->instance.world_centre, probe->point)} -
                        (int64_t{probe->radius} + d->instance.radius);
    return gap > 0 ? ANSWER_NONE : d->hit_points;
}

// A killed drone goes back to its hive's stock; it leaves no explosion
// object, only the sound.
void death_check(Drone* d) {
    // A drone with exactly 0 hit points still lives. The id test keeps one already removed from
    // being added to the stock again.
    if (d->hit_points >= 0 || d->head.id == 0) return;
    if (DroneHive* hive = hive_of(d->hive_id)) hive->stock = wrap_add(hive->stock, 1);
    obj_remove(&d->head);
    const Vec3& c = d->instance.world_centre;
    sound_play_explosion(rng_next() % EXPLOSION_SOUNDS, c.x, c.z, player_listener());
}

void blast(Drone* d, const Vec3* point) {
    if (has(d, OBJ_FLAG_SOLID)) return;
    // Height plays no part in the distance. Damage falls off linearly: 32 at the centre, 24 at
    // 0x8000, 16 at 1.0 and 0 close to the limit.
    const Fixed distance = vec3_distance_xz_approx(*point, d->position);
    if (distance < 0 || distance >= BLAST_REACH) return;
    d->head.flags |= OBJ_FLAG_HIT;
    d->hit_points = actor_hit_points_less(d->hit_points, (BLAST_REACH - distance) >> BLAST_DAMAGE_SHIFT);
}

void destroy(Drone* d) {
    // The animation state goes first, while the model record is still held. Clearing the pointer
    // afterwards keeps a second call from releasing the record twice.
    model_release_anim_state(&d->instance);
    if (d->model_record) resident_record_release(d->model_record);
    d->model_record = nullptr;
}

}  // namespace

// Returns the new object's id, or 0 when there is no hive instance or the record holds no usable
// model.
uint32_t objtype_spawn_drone(const ModelInstance* hive_instance, uint32_t hive_id, StreamRecord* model_record) {
    if (!hive_instance || !model_record || model_record->tag != TAG_COBJ || !model_of_record(model_record)) return 0;
    DroneSpawnBlock block{};
    block.kind = DRONE_KIND;
    block.model_record = model_record;
    // The drone takes the hive's rotation here and its position from gun point 0 on the next line;
    // together they fill the transform.
    mat33_copy(hive_instance->object_to_world, &block.transform);
    model_gun_point(hive_instance, 0, &block.transform.position);
    block.speed = rng_masked(DRONE_SPEED_RANGE);
    block.hit_points = rng_masked(DRONE_HIT_POINTS_RANGE);
    // There is no resource list or source record: create gets the model through the block. The
    // block is a local, so create copies what it needs.
    const SpawnRecord spawn{objtype_handle_drone, nullptr, &block, nullptr};
    return obj_create(&spawn, hive_id);
}

// Flies one update in the drone's current mode. Both modes read their settings from the hive, so a
// drone whose hive has gone is removed.
void objtype_fly_drone(Drone* drone, int32_t ticks) {
    Drone* d = drone;
    const DroneHive* hive = hive_of(d->hive_id);
    if (!hive) {
        obj_remove(&d->head);
        return;
    }
    if (d->mode == DRONE_ATTACKING) {
        if (!attack(d, hive, ticks)) return;
    } else {
        swarm(d, hive, ticks);
    }
    // Lifts the drone to at least a 16th of a unit above the terrain; the velocity is left as it
    // was.
    d->position.y = std::max(d->position.y, fix_saturate(int64_t{terrain_height(d->position)} + GROUND_CLEARANCE));
}

int32_t objtype_handle_drone(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Drone* d = as_drone(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Drone));
        case OBJ_MSG_CREATE: create(d, unit_spawn(argument)); return 0;
        case OBJ_MSG_UPDATE:
            objtype_fly_drone(d, static_cast<int32_t>(argument));
            model_set_position(d->position, &d->instance);
            return 0;
        case OBJ_MSG_DRAW: draw(d); return 0;
        case OBJ_MSG_GRID:
            player_rammed(grid_insert(object, &d->instance.world_centre, d->instance.radius, 0, d->hit_points));
            return 0;
        case OBJ_MSG_GET_CENTRE:
            if (object->id == 0) return ANSWER_NONE;
            *reinterpret_cast<Vec3*>(argument) = d->instance.world_centre;
            return 0;
        case OBJ_MSG_TRANSFORM: model_update_transform(&d->instance); return 0;
        case OBJ_MSG_DESTROY: destroy(d); return 0;
        case OBJ_MSG_HIT_TEST: return hit_test(d, reinterpret_cast<const HitProbe*>(argument));
        // Damage and blasts only lower the hit points; death is settled here, so several hits in
        // one update return a single drone to the stock.
        case OBJ_MSG_POST_UPDATE: death_check(d); return 0;
        case OBJ_MSG_RADAR: return radar_plot_blip(d->position, DRONE_RADAR_COLOUR) ? 1 : 0;
        case OBJ_MSG_DAMAGE:
            d->hit_points = actor_hit_points_less(d->hit_points, static_cast<int32_t>(argument));
            return 0;
        case OBJ_MSG_GET_HP: return d->hit_points;
        case OBJ_MSG_BLAST: blast(d, reinterpret_cast<const Vec3*>(argument)); return 0;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}

// Objects live in pool items of a fixed size, so a struct that outgrows one must fail the build.
static_assert(sizeof(Drone) <= OBJECT_POOL_ITEM_BYTES, "a drone fits one object-pool item");
static_assert(sizeof(DroneHiveHead) <= OBJECT_POOL_ITEM_BYTES, "a hive's head fits one object-pool item");
