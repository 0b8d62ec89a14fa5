// The rail missile.
#include "world/rail/rail_missile.h"

#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "engine/sound/sound.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_load.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/objects/base.h"
#include "world/objects/blast.h"
#include "world/player/player.h"
#include "world/rail/rail_explosion.h"
#include "world/rail/rail_object.h"
#include "world/weapons/burst.h"
#include "world/weapons/missile.h"

namespace {

// Flies the player's missile through the tunnel and turns its end into an explosion on the path.
// Each update steers and moves it first, then builds its matrix from the new heading and updates
// its sound. Timeout, leaving the path and damage do not remove it on the spot: negative hit
// points mark it, and the post-update step that follows makes the explosion and removes it. Its
// path parameter is moved along with its position, so the path-object list and the explosion find
// it in the right section.
constexpr int32_t MISSILE_ENDING = -1;  // hit points of a missile that is to end
// The explosion's radius: 1.5 x the missile's.
constexpr int64_t EXPLOSION_RADIUS_TIMES = 3;
constexpr int64_t EXPLOSION_RADIUS_OVER = 2;

RailMissile* as_missile(GameObject* object) { return reinterpret_cast<RailMissile*>(object); }

void create(RailMissile* r, const SpawnRecord* spawn) {
    PlayerMissile* m = &r->missile;
    missile_start(m, spawn, viewer_position);
    r->path_id = path_collect_filter();
    // It starts from the viewer's position, so its section is the one the viewer is in; the low
    // bits, the part within the section, start at 0.
    r->path_parameter = path_current_section() << PATH_PARAMETER_SHIFT;
    r->life = 0;
    r->span = path_sections_for_length(m->instance.radius);
}

void update(RailMissile* r, int32_t ticks) {
    PlayerMissile* m = &r->missile;
    objtype_steer_missile(r, ticks);
    if (m->head.id == 0) return;  // gone with its target
    // The smoothed turn leans the up vector, so the missile banks as it turns. This has to follow
    // the steering, which sets the heading, position and turn used here.
    const Vec3 up = {m->steer.x, wrap_add(MISSILE_UP_HINT, m->steer.y), m->steer.z};
    mat43_from_forward_up(m->forward, up, m->position, &m->instance.object_to_world);
    sound_update_channel(static_cast<int32_t>(m->head.id), m->instance.distance >> MISSILE_SOUND_DISTANCE_SHIFT,
                         model_get_pan(&m->instance), m->sound_channel);
}

// Its end: a nuke's blast, an explosion of "Cobj" 7 on the path (none
// when that model is not loaded), the sound; then it goes.
void end(RailMissile* r) {
    PlayerMissile* m = &r->missile;
    // With blasts switched off the missile just disappears: no blast, no explosion, no sound.
    if (missile_blast_enabled) {
        if (m->type == MISSILE_TYPE_NUKES) obj_blast_at(m->instance.distance, &m->position);
        if (StreamRecord* model = resident_list_acquire(TAG_COBJ, EXPLOSION_MODEL_ID)) {
            // A missile radius of 0x1000 gives 0x1800. The multiplication comes first and in 64
            // bits, so the half is kept and nothing overflows.
            const Fixed radius =
                fix_saturate(int64_t{m->instance.radius} * EXPLOSION_RADIUS_TIMES / EXPLOSION_RADIUS_OVER);
            rail_explosion_spawn(model, m->instance.object_to_world, m->instance.world_centre, radius,
                                 r->path_parameter, r->path_id, m->head.id);
            resident_record_release(model);  // the explosion holds its own use
        }
        // Two statements fix the order of the draws, which one expression would leave open. The
        // sum runs from 0 to 5, with 2 and 3 twice as likely as the others.
        const int32_t r1 = rng_next();
        const int32_t r2 = rng_next();
        sound_play_explosion(2 * (r1 & 1) + (r2 & 3), m->position.x, m->position.z, player_listener());
    }
    obj_remove(&m->head);
}

void destroy(RailMissile* r) {
    PlayerMissile* m = &r->missile;
    sound_release_channel(static_cast<int32_t>(m->head.id), m->sound_channel);
    model_release_anim_state(&m->instance);
    if (m->model_record) resident_record_release(m->model_record);
    // Cleared so that the use cannot be given back twice.
    m->model_record = nullptr;
}

// The player's own missile never touches the viewer.
void collect(RailMissile* r, intptr_t path_id) {
    PlayerMissile* m = &r->missile;
    if (path_id != r->path_id || m->head.id == 0) return;
    path_queue_object(&m->head, r->path_parameter, r->span, m->instance.radius, &m->instance.world_centre,
                      m->hit_points, false, true);
}

void fly_straight(RailMissile* r, Fixed step) {
    PlayerMissile* m = &r->missile;
    // The tracker moves position and parameter together; a true result means the missile has left
    // the path, and the next post-update ends it.
    if (path_track_forward(&m->position, m->forward, &r->path_parameter, step)) m->hit_points = MISSILE_ENDING;
}

void fly_homing(RailMissile* r, const Vec3& goal, GameObject* target, Fixed step) {
    PlayerMissile* m = &r->missile;
    Vec3 dir = rail_object_offset(goal, m->position);
    const Fixed dist = vec3_normalise(&dir);
    // Kept from before the easing, because the turn below is measured against the heading the
    // missile had on entry.
    const Vec3 old_forward = m->forward;
    vec3_ease_quarter(dir, &m->forward);
    // A step of 0x3000 with 0x2000 left to go would overshoot, so the missile arrives instead of
    // moving on along its heading.
    if (step >= dist) {
        if (!missile_arrive(m, target)) return;  // gone with its target
    } else if (path_track_forward(&m->position, m->forward, &r->path_parameter, step)) {
        m->hit_points = MISSILE_ENDING;
        return;
    }
    Vec3 turn = rail_object_offset(dir, old_forward);
    vec3_normalise(&turn);
    vec3_ease_quarter(turn, &m->steer);
}

}  // namespace

void objtype_steer_missile(RailMissile* r, int32_t ticks) {
    PlayerMissile* m = &r->missile;
    r->life = fix_saturate(int64_t{r->life} + ticks);
    // A life of exactly 384 ticks still flies; 385 ends it without a further move.
    if (r->life > RAIL_MISSILE_LIFE) {
        m->hit_points = MISSILE_ENDING;
        return;
    }
    // Already marked to end, by damage for instance: it stays where it is, so the explosion
    // appears there.
    if (m->hit_points < 0) return;
    const Fixed step = fix_saturate(int64_t{m->speed} * ticks);
    if (m->homing) {
        Vec3 goal;
        GameObject* target;
        if (missile_homing_goal(m, &goal, &target)) {
            fly_homing(r, goal, target, step);
            return;
        }
        // Cleared for good, so no later update looks for a goal again. The heading was being eased
        // towards the target and is brought back to unit length, as the straight step is measured
        // along it.
        m->homing = 0;  // its target is gone: on straight
        vec3_renormalise(&m->forward);
    }
    fly_straight(r, step);
}

int32_t objtype_handle_homing_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    if (message == OBJ_MSG_SIZE) return static_cast<int32_t>(sizeof(RailMissile));
    RailMissile* r = as_missile(object);
    PlayerMissile* m = &r->missile;
    switch (message) {
        case OBJ_MSG_CREATE: create(r, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: update(r, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_POST_UPDATE:
            // Removal waits for this step, whichever message made the hit points negative. The id
            // check skips a missile already removed, which would otherwise explode a second time.
            if (m->hit_points < 0 && object->id != 0) end(r);
            return 0;
        case OBJ_MSG_GET_CENTRE: return rail_object_centre(object, m->instance, argument);
        case OBJ_MSG_TRANSFORM: rail_object_transform(&m->instance); return 0;
        case OBJ_MSG_DESTROY: destroy(r); return 0;
        case OBJ_MSG_PATH_COLLECT: collect(r, argument); return 0;
        case OBJ_MSG_PATH_DRAW: rail_object_draw(object, &m->instance, false); return 0;
        case OBJ_MSG_DAMAGE: return objtype_handle_base(message, object, zero, argument);
        default: return 0;
    }
}

static_assert(sizeof(RailMissile) <= OBJECT_POOL_ITEM_BYTES, "a rail missile fits one object-pool item");
