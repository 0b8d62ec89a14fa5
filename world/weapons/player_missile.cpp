// The player's missile object and its spawn.
#include "world/weapons/player_missile.h"

#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "engine/sound/sound.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "world/effects/effects.h"
#include "world/grid/grid.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/objects/blast.h"
#include "world/player/player.h"
#include "world/rail/rail_missile.h"
#include "world/weapons/burst.h"
#include "world/weapons/gun_target.h"
#include "world/weapons/missile.h"

namespace {

constexpr int32_t MISSILE_ENDING = -1;  // hit points of a missile that is to end
// Zero rather than negative, so the hit_points < 0 test in POST_UPDATE passes over a missile that
// missile_arrive has already removed, and end() does not run for it.
constexpr int32_t MISSILE_SPENT = 0;    // its target was destroyed: no explosion of its own

// Valid because head is the first member of PlayerMissile; keep it first.
PlayerMissile* as_missile(GameObject* object) { return reinterpret_cast<PlayerMissile*>(object); }

Fixed sum(Fixed a, Fixed b) { return fix_saturate(int64_t{a} + b); }

Vec3 difference(const Vec3& a, const Vec3& b) { return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)}; }

void create(PlayerMissile* m, const SpawnRecord* spawn) { missile_start(m, spawn, player_position); }

void update(PlayerMissile* m, int32_t ticks) {
    // Read before the flight, which can remove the missile; the sound call below then uses this
    // copy, whatever the removal did to the head.
    const int32_t id = static_cast<int32_t>(m->head.id);
    objtype_fly_player_missile(m, ticks);
    // The upright part is small, so the eased turn dominates and banks the model. With steer
    // (0.25, 0, 0) the up vector is (0.25, 0.125, 0), about 63 degrees off vertical; with no steer
    // it is straight up.
    const Vec3 up = {m->steer.x, wrap_add(MISSILE_UP_HINT, m->steer.y), m->steer.z};
    mat43_from_forward_up(m->forward, up, m->position, &m->instance.object_to_world);
    // At MISSILE_RANGE (6.0, 0x60000) the shifted distance is 96.
    sound_update_channel(id, m->instance.distance >> MISSILE_SOUND_DISTANCE_SHIFT, model_get_pan(&m->instance),
                         m->sound_channel);
}

void draw(PlayerMissile* m) {
    uint8_t under_aim = 0;
    // under_aim is filled in by model_draw, so the call has to stay first in this condition.
    if (model_draw(&m->instance, &under_aim, &m->head.flags) && under_aim && m->head.id != 0) {
        gun_target_offer(&m->head, m->instance.distance, false);
    }
}

// The missile's end: its explosion at the point before its last step
// (none without the explosion's model, or with "noexplode"), then it goes.
void end(PlayerMissile* m) {
    // With the flag cleared, the nuke's blast, the explosion object and the sound are all skipped
    // and no random numbers are drawn. The removal at the bottom happens either way.
    if (missile_blast_enabled) {
        if (m->type == MISSILE_TYPE_NUKES) obj_blast_at(m->instance.distance, &m->position);
        // A missing explosion model drops just the explosion object; the blast above and the sound
        // below do not depend on it.
        if (StreamRecord* model = resident_list_acquire(TAG_COBJ, EXPLOSION_MODEL_ID)) {
            Mat43 at;
            mat33_copy(m->instance.object_to_world, &at);
            at.position = m->previous_position;
            // One and a half times the missile's radius, multiplied in 64 bits before it is
            // narrowed: 0x1000 gives 0x1800.
            const Fixed radius = fix_saturate(int64_t{m->instance.radius} * 3 / 2);
            explosion_spawn(model, at, radius, m->head.id);
            resident_record_release(model);  // the explosion holds its own use
        }
        // Two statements fix the order of the two draws; inside one expression the language would
        // leave it open. The result runs from 0 to 5, and 2 and 3 can each come up in two ways (0
        // + 2 or 2 + 0, 0 + 3 or 2 + 1).
        const int32_t r1 = rng_next();
        const int32_t r2 = rng_next();
        sound_play_explosion(2 * (r1 & 1) + (r2 & 3), m->previous_position.x, m->previous_position.z,
                             player_listener());
    }
    obj_remove(&m->head);
}

// The craft's own ram probe never meets its missile: the missile starts
// 1/16 under the craft, well inside the probe's reach, and at one tick a
// frame it is still there at its first grid test.
int32_t hit_test(const PlayerMissile* m, const HitProbe* probe) {
    if (probe->from_player) return ANSWER_NONE;
    // Negative or zero means touching. With a missile radius of 0x1000 and a probe radius of 0x800
    // the reach is 0x2800, so a distance of 0x2000 gives -0x800, a hit.
    const int64_t gap = int64_t{vec3_distance_approx(m->instance.world_centre, probe->point)} -
                        (2 * int64_t{m->instance.radius} + probe->radius);
    // While it homes, the missile answers no probe; its damage goes to its target through
    // missile_arrive. Once homing is dropped, this test is how it hits things.
    if (gap > 0 || m->homing) return ANSWER_NONE;
    return m->damage;
}

void destroy(PlayerMissile* m) {
    sound_release_channel(static_cast<int32_t>(m->head.id), m->sound_channel);
    model_release_anim_state(&m->instance);
    // Gives back the use acquired in missile_spawn. Clearing the pointer keeps a second DESTROY
    // from releasing it again.
    if (m->model_record) resident_record_release(m->model_record);
    m->model_record = nullptr;
}

// The position moves straight along the line to the goal, while forward, the nose, merely eases
// toward that line. The flight path is therefore exact even when the model still points elsewhere.
// Answers false when missile_arrive has removed the missile.
bool fly_homing(PlayerMissile* m, const Vec3& goal, GameObject* target, Fixed step, Fixed ground) {
    Vec3 dir = difference(goal, m->position);
    const Fixed dist = vec3_normalise(&dir);
    const Vec3 old_forward = m->forward;
    vec3_ease_quarter(dir, &m->forward);
    // The goal is within this step. The step is cut to the remaining distance so the missile stops
    // on the goal: a step of 0x3000 with 0x1000 left moves 0x1000.
    if (step >= dist) {
        if (!missile_arrive(m, target)) return false;
        step = dist;
    }
    vec3_add_scaled(m->position, dir, step, &m->position);
    // Near the viewer, up to 0.5, the height is left alone. Farther out the missile is lifted to
    // 1/16 above ground, which the caller sampled under the position before this step.
    if (m->instance.distance > MISSILE_CLEARANCE_FROM) {
        const Fixed lowest = sum(ground, MISSILE_GROUND_CLEARANCE);
        if (m->position.y < lowest) m->position.y = lowest;
    }
    // Measured from the nose direction saved before the easing; afterwards forward has already
    // taken part of the turn.
    Vec3 turn = difference(dir, old_forward);
    vec3_normalise(&turn);
    vec3_ease_quarter(turn, &m->steer);
    return true;
}

}  // namespace

// On true, goal is filled; target is set only if the goal belongs to an object. A null target with
// a true answer means the player's position.
bool missile_homing_goal(const PlayerMissile* m, Vec3* goal, GameObject** target) {
    *target = nullptr;
    if (m->target_id == MISSILE_TARGET_PLAYER) {
        *goal = player_position;
        return true;
    }
    // The sign test comes before the cast, as a negative marker such as MISSILE_TARGET_NONE would
    // turn into a huge unsigned id.
    GameObject* t = m->target_id > 0 ? obj_find_by_id(static_cast<uint32_t>(m->target_id)) : nullptr;
    if (t == nullptr || obj_send(t, OBJ_MSG_GET_CENTRE, reinterpret_cast<intptr_t>(goal)) < 0) return false;
    *target = t;
    return true;
}

bool missile_arrive(PlayerMissile* m, GameObject* target) {
    // Set before anything else, so on both paths that answer true the next POST_UPDATE runs end().
    m->hit_points = MISSILE_ENDING;
    if (target == nullptr) return true;
    obj_send(target, OBJ_MSG_DAMAGE, m->damage);
    // A negative answer after the damage means the target was destroyed. Another player missile,
    // for example, sets its hit points to -1 on DAMAGE and reports that here.
    if (obj_send(target, OBJ_MSG_GET_HP, 0) >= 0) return true;
    m->hit_points = MISSILE_SPENT;
    // end() is bypassed on this path, so the nuke's blast has to be set off here, before the
    // removal.
    if (m->type == MISSILE_TYPE_NUKES) obj_blast_at(m->instance.distance, &m->position);
    obj_remove(&m->head);
    return false;
}

bool objtype_fly_player_missile(PlayerMissile* m, int32_t ticks) {
    // Out of range the missile is removed directly, without passing through end(), so there is no
    // explosion.
    if (m->instance.distance > MISSILE_RANGE) {
        obj_remove(&m->head);
        return false;
    }
    // An ending missile stays where it is until POST_UPDATE; moving it would also shift
    // previous_position, where end() places the explosion.
    if (m->hit_points < 0) return false;
    m->previous_position = m->position;
    const Fixed ground = terrain_height(m->position);
    // A "MISSILES" speed of 0x28000 is 0xA00 a tick, so three ticks move it 0x1E00, about 0.117.
    const Fixed step = fix_saturate(int64_t{m->speed} * ticks);
    if (m->homing) {
        Vec3 goal;
        GameObject* target;
        if (missile_homing_goal(m, &goal, &target)) return fly_homing(m, goal, target, step, ground);
        // Homing is not taken up again. Easing can leave forward shorter than one, and from here
        // it scales the step, so it is brought back to unit length first.
        m->homing = 0;
        vec3_renormalise(&m->forward);
    }
    if (m->position.y < ground) m->hit_points = MISSILE_ENDING;  // into the ground: ends after this step
    vec3_add_scaled(m->position, m->forward, step, &m->position);
    return true;
}

void missile_start(PlayerMissile* m, const SpawnRecord* spawn, const Vec3& viewer) {
    objtype_handle_base(OBJ_MSG_CREATE, &m->head, 0, reinterpret_cast<intptr_t>(spawn));
    const auto* block = static_cast<const MissileSpawnBlock*>(spawn->definition);
    // Takes over the use that missile_spawn acquired, so no further use is added here.
    m->model_record = block->model_record;
    model_init_instance(&m->instance, model_of_record(m->model_record), nullptr, MISSILE_LOD_DISTANCE);
    m->instance.object_to_world = block->matrix;
    m->position = m->previous_position = block->matrix.position;
    m->forward = block->matrix.row[2];
    m->speed = block->speed >> SPEED_SHIFT;
    m->steer = {0, 0, 0};
    m->homing = block->homing;
    m->hit_points = block->hit_points;
    m->damage = block->damage;
    m->target_id = block->target_id;
    m->type = block->missile_type;
    sound_play_effect(m->homing ? MISSILE_HOMING_SOUND : MISSILE_STRAIGHT_SOUND);
    m->sound_channel = sound_start_channel(MISSILE_FLIGHT_CHANNEL, static_cast<int32_t>(m->head.id),
                                           CHANNEL_START_VOLUME, CHANNEL_START_PAN);
    // The range test in the first update reads this distance, so it needs a value from the start.
    m->instance.distance = vec3_distance_xz_fast(viewer, m->position);
}

int32_t objtype_handle_player_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    PlayerMissile* m = as_missile(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(PlayerMissile));
        case OBJ_MSG_CREATE: create(m, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: update(m, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DRAW: draw(m); return 0;
        case OBJ_MSG_GRID:
            player_rammed(grid_insert(object, &m->instance.world_centre, m->instance.radius, 1, m->damage));
            return 0;
        case OBJ_MSG_GET_CENTRE:
            if (object->id == 0) return ANSWER_NONE;
            *reinterpret_cast<Vec3*>(argument) = m->instance.world_centre;
            return 0;
        case OBJ_MSG_TRANSFORM: model_update_transform(&m->instance); return 0;
        case OBJ_MSG_POST_UPDATE:
            // Flight, arrival and DAMAGE just mark the missile by a negative value; this is where
            // the mark becomes an explosion and a removal.
            if (m->hit_points < 0) end(m);
            return 0;
        case OBJ_MSG_HIT_TEST: return hit_test(m, reinterpret_cast<const HitProbe*>(argument));
        case OBJ_MSG_DESTROY: destroy(m); return 0;
        case OBJ_MSG_DAMAGE:
            // The amount in the argument is ignored: any damage ends the missile.
            m->hit_points = MISSILE_ENDING;
            object->flags |= OBJ_FLAG_HIT;
            return 0;
        case OBJ_MSG_GET_HP: return m->hit_points;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}

static_assert(sizeof(PlayerMissile) <= OBJECT_POOL_ITEM_BYTES, "a missile fits one object-pool item");

// A missile whose model is not loaded is not launched: no null model
// reaches the drawing, and the caller gives the missile back.
uint32_t missile_spawn(int32_t model_id, int32_t damage, Fixed speed, int32_t turn, const Mat43& matrix,
                       int32_t target_id) {
    ObjectHandler handler = nullptr;
    if (flight_mode == FLIGHT_TERRAIN) handler = objtype_handle_player_missile;
    if (flight_mode == FLIGHT_RAIL) handler = objtype_handle_homing_missile;
    if (handler == nullptr) return 0;
    // Without a lock the aimed-at object's id is discarded, and the missile flies straight.
    if (!gun_target_lock_indicator()) target_id = MISSILE_TARGET_NONE;
    // Acquired after the flight mode check, so that early return has no use to give back.
    StreamRecord* record = resident_list_acquire(TAG_COBJ, model_id);
    if (record == nullptr) return 0;
    MissileSpawnBlock block{};
    block.kind = PLAYER_MISSILE_KIND;
    block.model_record = record;
    block.matrix = matrix;
    block.speed = speed;
    block.turn = turn;
    block.damage = damage;
    block.homing = turn != 0 && target_id != MISSILE_TARGET_NONE ? 1 : 0;
    block.target_id = target_id;
    block.hit_points = damage;
    // The type is recovered from the model id: 5 - 4 = 1, a nuke.
    block.missile_type = model_id - MISSILE_MODEL_FIRST;
    const SpawnRecord spawn{handler, nullptr, &block, nullptr};
    const uint32_t id = obj_create(&spawn, 0);
    // With no object created, nothing else will release the record. On success the object's
    // DESTROY does it.
    if (id == 0) resident_record_release(record);
    return id;
}
