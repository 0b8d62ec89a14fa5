// The path vehicles, their tilted and morphing forms and the tumbler.
#include "world/units/path_vehicle.h"

#include <algorithm>

#include "engine/maths/mat.h"
#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "world/actors/actor.h"
#include "world/objects/place.h"
#include "world/objects/resource.h"
#include "world/units/unit.h"

namespace {

constexpr Vec3 UP{0, FIX_ONE, 0};
constexpr Vec3 EAST{FIX_ONE, 0, 0};
constexpr Vec3 NORTH{0, 0, FIX_ONE};
constexpr int RATE_SHIFT = 6;  // the tumbler's rates are x64

// These casts read one object pointer as the unit's own type, which holds only while Actor stays
// the first member of each struct; TiltedPathVehicle and MorphGunner reach theirs through their
// own first member.
PathVehicle* as_vehicle(GameObject* o) { return reinterpret_cast<PathVehicle*>(o); }
TiltedPathVehicle* as_tilted(GameObject* o) { return reinterpret_cast<TiltedPathVehicle*>(o); }
MorphVehicle* as_morph(GameObject* o) { return reinterpret_cast<MorphVehicle*>(o); }
MorphGunner* as_gunner(GameObject* o) { return reinterpret_cast<MorphGunner*>(o); }
PathTumbler* as_tumbler(GameObject* o) { return reinterpret_cast<PathTumbler*>(o); }

bool dead(const Actor* a) { return (a->head.flags & OBJ_FLAG_DEAD) != 0; }

// Runs the base actor's create, and comes first in each create path here so that values written
// afterwards, such as hit points, are the ones that stand.
void create_actor(Actor* a, intptr_t argument) { objtype_handle_actor(OBJ_MSG_CREATE, &a->head, 0, argument); }

// The def's start position at height h over the ground; standing on it
// exactly when h is 0; on the radar by the def's colour.
Vec3 ground_start(Actor* a, const ActorDef* d, Fixed h) {
    // The matrix is left to the caller, which keeps the answered position and places the instance
    // itself.
    Vec3 p = unit_start_position(d);
    unit_set_height(&p, h);
    unit_set_ground_standing(a, h);
    unit_set_radar(a, d);
    return p;
}

// --- type 20 -----------------------------------------------------------------

void fill_burst_gun(GunBurstTimer* g, const ActorDef* d, const ResourceRefList* r) {
    g->aim_mode = AIM_STRAIGHT;
    g->barrel_phase = 0;
    // Rolled once for each vehicle at creation: the base plus random low bits, and nothing later
    // in this code rolls it again.
    g->damage = GUN_DAMAGE_BASE + (rng_next() & GUN_DAMAGE_MASK);
    g->projectile = unit_projectile(r, PATH_VEHICLE_SLOT_PROJECTILE);
    g->range = unit_def_range(d, PATH_VEHICLE_DEF_RANGE);
    g->shot_speed = UNIT_SHOT_SPEED;
    // The same def word feeds range and travel, but range goes through unit_def_range while the
    // travel takes the word as actordef_word answers it.
    g->shot_travel = actordef_word(d, PATH_VEHICLE_DEF_RANGE);
    g->period = rng_next() & PATH_VEHICLE_PERIOD_MASK;
    g->countdown = 0;
    g->pause_countdown = 0;
    // Only the starting value: shorten_pause cuts it down as the vehicle is hit, so it belongs to
    // this vehicle and not to its def.
    g->pause_period = actordef_word(d, PATH_VEHICLE_DEF_PAUSE);
    g->shots_per_burst = 1;
    g->shots_left = 0;
}

// The argument leads to the spawn record, which gives both the def words and the resource slots.
// Height must be read before ground_start uses it, and the position and heading must be set before
// the matrix is placed at the end.
void create_vehicle(PathVehicle* v, intptr_t argument) {
    create_actor(&v->actor, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    v->height = actordef_word(d, PATH_VEHICLE_DEF_HEIGHT);
    v->position = ground_start(&v->actor, d, v->height);
    v->actor.hit_points = actordef_word(d, PATH_VEHICLE_DEF_HIT_POINTS);
    v->speed = actordef_speed(d, PATH_VEHICLE_DEF_SPEED);
    fill_burst_gun(&v->gun, d, spawn->resources);
    objpath_init(&v->path, resource_slot(spawn->resources, PATH_VEHICLE_SLOT_PATH, TAG_CAPH));
    // Only a starting value: drive eases it toward the path's direction at each step, so a vehicle
    // on a path that runs another way swings round over its first updates.
    v->heading = NORTH;
    v->frame_count = unit_frame_count(&v->actor);
    v->frame = 0;
    // A random first frame keeps vehicles made together from turning their wheels in step. The
    // count is tested first because a model with no frames would make the remainder divide by
    // zero.
    if (v->frame_count > 0 && !unit_anim_from_start(d)) v->frame = rng_next() % v->frame_count;
    v->distance_per_frame = actordef_word(d, PATH_VEHICLE_DEF_FRAME_DISTANCE);
    v->distance_since_frame = 0;
    obj_place_at(&v->position, &v->heading, &v->actor.instance.object_to_world);
}

// The wheels turn one frame for each distance per frame driven; many
// frames' worth at once are taken in one step.
void turn_wheels(PathVehicle* v, Fixed d) {
    // Both divisors are ruled out at zero here. On this early return the distance gathered so far
    // is left as it was.
    if (v->frame_count <= 0 || v->distance_per_frame <= 0 || d <= 0) return;
    // Summed in 64 bits, so a long step on top of the stored distance cannot overflow.
    int64_t since = int64_t{v->distance_since_frame} + d;
    if (since > v->distance_per_frame) {
        // The frame turns only when the distance goes past the mark, so the remainder stays in
        // 1..distance_per_frame. With 100 a frame, 90 stored and 160 driven, since is 250: 249 /
        // 100 gives 2 frames and leaves 50. A sum of exactly 200 gives 1 frame and leaves 100.
        const int64_t frames = (since - 1) / v->distance_per_frame;
        since -= frames * v->distance_per_frame;
        v->frame = static_cast<int32_t>((v->frame + frames) % v->frame_count);
    }
    v->distance_since_frame = static_cast<Fixed>(since);
}

// One step shared by the flat and the tilted form; normal is null for the flat one, and otherwise
// receives the ground's normal. It changes position, heading and frame but writes no matrix, so
// the caller must place the instance afterwards.
void drive(PathVehicle* v, int32_t ticks, Vec3* normal) {
    // The gun comes before the move, while the actor's matrix still stands where the last update
    // put it.
    if (gun_burst_tick(&v->gun, ticks, unit_viewer_distance(&v->actor))) unit_fire_at_player(&v->actor, &v->gun);
    const Fixed d = unit_step(v->speed, ticks);
    // The height is set after this advance so that it is measured over the new spot, not the one
    // just left.
    objpath_advance(&v->path, &v->position, d, nullptr);
    if (normal) {
        unit_set_height_normal(&v->position, v->height, normal);
    } else {
        unit_set_height(&v->position, v->height);
    }
    vec3_ease_quarter(v->path.direction, &v->heading);
    // Takes the same distance as the path advance, so the wheels keep pace with the ground covered
    // at any tick count.
    turn_wheels(v, d);
}

// A dead vehicle neither drives nor fires, but it is still placed and shown, with the position,
// heading and frame it had when it died.
void update_vehicle(PathVehicle* v, int32_t ticks) {
    if (!dead(&v->actor)) objtype_drive_path_vehicle(v, ticks);
    obj_place_at(&v->position, &v->heading, &v->actor.instance.object_to_world);
    unit_show_frame(&v->actor, v->frame);
}

// Each hit takes a quarter off the pause, down to 20 ticks.
void shorten_pause(GunBurstTimer* g) {
    // The quarter is rounded down: 100 goes to 75, then 57, then 43. The floor also works upward,
    // so a def pause of 12 becomes 20 at the first hit.
    g->pause_period = std::max(g->pause_period - (g->pause_period >> 2), PATH_VEHICLE_MIN_PAUSE);
}

// --- type 21 -----------------------------------------------------------------

void place_tilted(TiltedPathVehicle* t) {
    // Reads up, heading and position together, so all three must be current before the call.
    PathVehicle& v = t->vehicle;
    mat43_from_up_side(t->up, v.heading, v.position, &v.actor.instance.object_to_world);
}

void create_tilted(TiltedPathVehicle* t, intptr_t argument) {
    create_vehicle(&t->vehicle, argument);
    // A copy, because only the normal is wanted here: create_vehicle has already set the real
    // position's height. Without this, up would have no value when the first matrix is built, and
    // the easing in update_tilted would start from nothing.
    Vec3 p = t->vehicle.position;
    unit_set_height_normal(&p, t->vehicle.height, &t->up);
    place_tilted(t);
}

void update_tilted(TiltedPathVehicle* t, int32_t ticks) {
    if (dead(&t->vehicle.actor)) return;  // a wreck keeps its last matrix
    const Vec3 normal = objtype_drive_path_vehicle_tilted(t, ticks);
    vec3_ease_quarter(normal, &t->up);
    // A blend of two different unit vectors is shorter than one, so up is brought back to unit
    // length before it goes into the matrix and into the next easing.
    vec3_normalise_exact(&t->up);
    place_tilted(t);
    unit_show_frame(&t->vehicle.actor, t->vehicle.frame);
}

// --- types 40 and 4 ----------------------------------------------------------

void create_morph(MorphVehicle* m, intptr_t argument) {
    create_actor(&m->actor, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    const ResourceRefList* r = spawn->resources;
    // The paths are set up first because the first matrix below faces along first_path.direction.
    objpath_init(&m->first_path, resource_slot(r, MORPH_SLOT_FIRST_PATH, TAG_CAPH));
    objpath_init(&m->second_path, resource_slot(r, MORPH_SLOT_SECOND_PATH, TAG_CAPH));
    m->heading = NORTH;
    m->height = actordef_word(d, MORPH_DEF_HEIGHT);
    m->position = ground_start(&m->actor, d, m->height);
    obj_place_at(&m->position, &m->first_path.direction, &m->actor.instance.object_to_world);
    m->actor.hit_points = actordef_word(d, MORPH_DEF_HIT_POINTS);
    // The values for after the change are all read now and kept on the vehicle, so look_for_item
    // needs neither the def nor the resource list, only the actor and these fields.
    m->hit_points_after = actordef_word(d, MORPH_DEF_HIT_POINTS_AFTER);
    m->speed = actordef_speed(d, MORPH_DEF_SPEED);
    m->speed_after = actordef_speed(d, MORPH_DEF_SPEED_AFTER);
    m->check_period = actordef_word(d, MORPH_DEF_CHECK_PERIOD);
    m->model_after = resource_model(r, MORPH_SLOT_MODEL_AFTER);
    m->far_model_after = resource_model(r, MORPH_SLOT_FAR_MODEL_AFTER);
    m->lod_after = actordef_word(d, MORPH_DEF_LOD_AFTER);
    m->changed = 0;
    // A random start spreads the looks of vehicles made together over different updates.
    m->check_countdown = rng_next() & MORPH_CHECK_MASK;
}

// Once the item with its objective index is taken the vehicle changes,
// once and for good.
void look_for_item(MorphVehicle* m, int32_t ticks) {
    m->check_countdown = fix_saturate(int64_t{m->check_countdown} - ticks);
    if (m->check_countdown >= 0) return;
    // The period is added, not assigned, so an overshoot is not lost: a countdown of 3 less 5
    // ticks is -2, and a period of 30 makes it 28. After a step longer than the period it stays
    // negative, and the next update looks again.
    m->check_countdown = fix_saturate(int64_t{m->check_countdown} + m->check_period);
    if (m->changed || var_get(VAR_LAST_ITEM) != m->actor.objective) return;
    // Replaced outright, so damage taken before the change no longer counts.
    m->actor.hit_points = m->hit_points_after;
    // With no second model the vehicle keeps its looks, but the hit points, speed and path still
    // change.
    if (m->model_after) model_switch_model(&m->actor.instance, m->model_after, m->far_model_after, m->lod_after);
    // This flag does more than stop a second change: it also selects the second path in
    // objtype_drive_morph_vehicle and lets the gun tick in update_gunner.
    m->changed = 1;
    m->speed = m->speed_after;
}

void create_gunner(MorphGunner* g, intptr_t argument) {
    create_morph(&g->vehicle, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    unit_gun_init(&g->gun, d, MORPH_GUNNER_DEF_GUN, AIM_HOMING, spawn->resources, MORPH_GUNNER_SLOT_PROJECTILE);
    // Set after unit_gun_init so that the damage word of this def is the one that stands.
    g->gun.damage = actordef_word(d, MORPH_GUNNER_DEF_DAMAGE);
}

void update_gunner(MorphGunner* g, int32_t ticks) {
    MorphVehicle& m = g->vehicle;
    if (dead(&m.actor)) return;
    objtype_drive_morph_vehicle(&m, ticks);
    // The drive above may set changed, so the gun can start in the very update of the change.
    // Until then the timer is not ticked at all, and no waiting time runs off beforehand.
    if (m.changed && gun_timer_tick_in_range(&g->gun, ticks, unit_viewer_distance(&m.actor))) {
        unit_fire_at_player(&m.actor, &g->gun);
    }
}

// --- type 16 -----------------------------------------------------------------

void create_tumbler(PathTumbler* t, intptr_t argument) {
    create_actor(&t->actor, argument);
    const SpawnRecord* spawn = unit_spawn(argument);
    const ActorDef* d = unit_def(spawn);
    objpath_init(&t->path, resource_slot(spawn->resources, TUMBLER_SLOT_PATH, TAG_CAPH));
    t->height = actordef_word(d, TUMBLER_DEF_HEIGHT);
    t->position = ground_start(&t->actor, d, t->height);
    // Zero angles to begin with; each move adds to them and rebuilds the rotation from the totals,
    // so error does not build up in the matrix.
    t->yaw = t->roll = t->pitch = 0;
    t->yaw_rate = actordef_word(d, TUMBLER_DEF_YAW_RATE);
    t->roll_rate = actordef_word(d, TUMBLER_DEF_ROLL_RATE);
    t->pitch_rate = actordef_word(d, TUMBLER_DEF_PITCH_RATE);
    t->speed = actordef_speed(d, TUMBLER_DEF_SPEED);
    mat43_from_up_side(UP, EAST, t->position, &t->actor.instance.object_to_world);
    unit_gun_init(&t->gun, d, TUMBLER_DEF_GUN, AIM_HOMING, spawn->resources, TUMBLER_SLOT_PROJECTILE);
    t->gun.damage = actordef_word(d, TUMBLER_DEF_DAMAGE);
    unit_anim_init(&t->actor, anim_def_read(d, TUMBLER_DEF_ANIM), &t->sequence, unit_anim_from_start(d));
}

// rate x ticks in 64 bits, the angle kept in 0..4095.
int32_t spin(int32_t angle, int32_t rate, int32_t ticks) {
    // A rate of 96 over 2 ticks is 192, and 192 >> 6 turns the angle by 3: from 4094 it wraps to
    // 1. Negative rates wrap the other way, so 2 less 5 becomes 4093. The part below one unit is
    // dropped at each call, not carried over.
    const int64_t turn = (int64_t{rate} * ticks) >> RATE_SHIFT;
    return static_cast<int32_t>((angle + turn) & UNIT_ANGLE_MASK);
}

void update_tumbler(PathTumbler* t, int32_t ticks) {
    objtype_move_path_tumbler(t, ticks);
    unit_show_frame(&t->actor, t->sequence.frame);
    // The move writes the rotation through mat33_from_angles and leaves the position in the
    // tumbler's own field, so it has to be put into the instance here. Another caller of
    // objtype_move_path_tumbler must do the same.
    model_set_position(t->position, &t->actor.instance);
}

}  // namespace

void objtype_drive_path_vehicle(PathVehicle* vehicle, int32_t ticks) { drive(vehicle, ticks, nullptr); }

Vec3 objtype_drive_path_vehicle_tilted(TiltedPathVehicle* vehicle, int32_t ticks) {
    Vec3 normal{0, FIX_ONE, 0};
    drive(&vehicle->vehicle, ticks, &normal);
    return normal;
}

void objtype_drive_morph_vehicle(MorphVehicle* vehicle, int32_t ticks) {
    MorphVehicle* m = vehicle;
    // The look comes first so that a change takes effect at once, with the new speed and path used
    // for this very step.
    look_for_item(m, ticks);
    // A vehicle with no second path stays on its first one after the change. Each path has its own
    // follower, but position and heading are shared, so the heading eases from the old direction
    // to the new.
    PathFollower* path = m->changed && m->second_path.path ? &m->second_path : &m->first_path;
    objpath_advance(path, &m->position, unit_step(m->speed, ticks), nullptr);
    vec3_ease_quarter(path->direction, &m->heading);
    // The matrix shows last frame's height.
    obj_place_at(&m->position, &m->heading, &m->actor.instance.object_to_world);
    unit_set_height(&m->position, m->height);
}

void objtype_move_path_tumbler(PathTumbler* tumbler, int32_t ticks) {
    PathTumbler* t = tumbler;
    if (gun_timer_tick_in_range(&t->gun, ticks, unit_viewer_distance(&t->actor))) {
        unit_fire_at_player(&t->actor, &t->gun);
    }
    objpath_advance(&t->path, &t->position, unit_step(t->speed, ticks), nullptr);
    unit_set_height(&t->position, t->height);
    anim_step_sequence(&t->sequence, ticks);
    t->yaw = spin(t->yaw, t->yaw_rate, ticks);
    t->roll = spin(t->roll, t->roll_rate, ticks);
    t->pitch = spin(t->pitch, t->pitch_rate, ticks);
    // The order here is yaw, pitch, roll, while the fields and the spins above go yaw, roll,
    // pitch; take care when adding an argument.
    mat33_from_angles(t->yaw, t->pitch, t->roll, &t->actor.instance.object_to_world);
}

int32_t objtype_handle_path_vehicle(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    PathVehicle* v = as_vehicle(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(PathVehicle));
        case OBJ_MSG_CREATE: create_vehicle(v, argument); return 0;
        case OBJ_MSG_UPDATE: update_vehicle(v, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DAMAGE:
            // The actor takes the damage first and its answer is dropped; the pause is shortened
            // whatever the outcome.
            objtype_handle_actor(message, object, zero, argument);
            shorten_pause(&v->gun);
            return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_path_vehicle_tilted(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    TiltedPathVehicle* t = as_tilted(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(TiltedPathVehicle));
        case OBJ_MSG_CREATE: create_tilted(t, argument); return 0;
        case OBJ_MSG_UPDATE: update_tilted(t, static_cast<int32_t>(argument)); return 0;
        // Goes to the path vehicle's handler and not straight to the actor's, so a hit shortens
        // the pause of a tilted vehicle too.
        default: return objtype_handle_path_vehicle(message, object, zero, argument);
    }
}

int32_t objtype_handle_morph_vehicle(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    MorphVehicle* m = as_morph(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(MorphVehicle));
        case OBJ_MSG_CREATE: create_morph(m, argument); return 0;
        case OBJ_MSG_UPDATE:
            if (!dead(&m->actor)) objtype_drive_morph_vehicle(m, static_cast<int32_t>(argument));
            return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

int32_t objtype_handle_morph_gunner(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    MorphGunner* g = as_gunner(object);
    switch (message) {
        // Each larger type must answer its own size: falling through would give the size of a
        // MorphVehicle, which has no room for the gun.
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(MorphGunner));
        case OBJ_MSG_CREATE: create_gunner(g, argument); return 0;
        case OBJ_MSG_UPDATE: update_gunner(g, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_morph_vehicle(message, object, zero, argument);
    }
}

int32_t objtype_handle_path_tumbler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    PathTumbler* t = as_tumbler(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(PathTumbler));
        case OBJ_MSG_CREATE: create_tumbler(t, argument); return 0;
        case OBJ_MSG_UPDATE: update_tumbler(t, static_cast<int32_t>(argument)); return 0;
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}

// PathVehicle and MorphVehicle need no check of their own, since each is a member of a larger type
// that is checked here.
static_assert(sizeof(TiltedPathVehicle) <= OBJECT_POOL_ITEM_BYTES, "a tilted vehicle fits one object-pool item");
static_assert(sizeof(MorphGunner) <= OBJECT_POOL_ITEM_BYTES, "a morph gunner fits one object-pool item");
static_assert(sizeof(PathTumbler) <= OBJECT_POOL_ITEM_BYTES, "a tumbler fits one object-pool item");
