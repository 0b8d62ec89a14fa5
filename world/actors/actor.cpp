/*
 * Runs a model-drawn world object from its messages: objtype_handle_actor is the entry, and it
 * hands each message to a helper or, where it has no case, to the base handler. Creation fills the
 * actor from its spawn record and counts it in the statistics. Damage and blasts during a frame do
 * no more than lower hit_points; the post-update message then finishes an actor that has fallen
 * below zero, so several hits in one frame make one death. The DEAD flag ties the helpers
 * together: a wreck carries it, and hit tests, aiming and the death check turn away on it.
 */
#include "world/actors/actor.h"

#include <climits>

#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "engine/sound/sound.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "world/cockpit/radar.h"
#include "world/effects/effects.h"
#include "world/grid/grid.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/objects/objective.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/weapons/burst.h"
#include "world/weapons/gun_target.h"

namespace {

constexpr Fixed SOLID_SHOVE = 0x4E20;  // about 0.305 units
// A rammed solid thing answers an eighth of its hit points: 100 >> 3 gives 12.
constexpr int SOLID_RAM_SHIFT = 3;
constexpr Fixed BLAST_REACH = 0x20000;  // 2.0
constexpr int BLAST_DAMAGE_SHIFT = 12;  // 32 hit points at the blast point

Actor* as_actor(GameObject* object) { return reinterpret_cast<Actor*>(object); }

Vec3 position_of(const Actor* a) { return a->instance.object_to_world.position; }

bool has(const Actor* a, uint32_t flag) { return (a->head.flags & flag) != 0; }

// An enemy (score 0 or more) counts once and adds its score; a friendly
// unit adds minus its score to the penalty.
void count_score(int32_t score, int count_var, int score_var, int penalty_var) {
    if (score >= 0) {
        actor_statistic_add(count_var, 1);
        actor_statistic_add(score_var, score);
    } else {
        // Widened before the minus, since the lowest 32-bit score has no positive 32-bit
        // counterpart.
        actor_statistic_add(penalty_var, -int64_t{score});
    }
}

void statistics_at_creation(int32_t score) { count_score(score, VAR_ACTOR_COUNT, VAR_ACTOR_SCORE, VAR_ACTOR_PENALTY); }

uint32_t flags_from_def(int32_t def_flags) {
    const auto d = static_cast<uint32_t>(def_flags);
    uint32_t flags = 0;
    if (d & ACTOR_DEF_FLAG_FROZEN) flags |= OBJ_FLAG_FROZEN;
    if (d & ACTOR_DEF_FLAG_NO_FLASH) flags |= OBJ_FLAG_NO_FLASH;
    if (d & ACTOR_DEF_FLAG_COLLIDER) flags |= OBJ_FLAG_COLLIDER;
    if (d & ACTOR_DEF_FLAG_SOLID) flags |= OBJ_FLAG_SOLID;
    return flags;
}

void create(Actor* a, const SpawnRecord* spawn) {
    // Stands in when the spawn record has no definition, so the reads below find zeroed fields and
    // need no null test.
    static const ActorDef NO_DEF{};
    // The base goes first because the definition's flags are later ORed into the head it has set
    // up.
    objtype_handle_base(OBJ_MSG_CREATE, &a->head, 0, reinterpret_cast<intptr_t>(spawn));
    const ActorDef* d = spawn->definition ? static_cast<const ActorDef*>(spawn->definition) : &NO_DEF;
    const ResourceRefList* r = spawn->resources;
    a->wreck_model = resource_model(r, RESOURCE_SLOT_WRECK_MODEL);
    a->wreck_far_model = resource_model(r, RESOURCE_SLOT_WRECK_FAR_MODEL);
    a->wreck_distance = actordef_word(d, ACTOR_DEF_WRECK_LOD_DISTANCE);
    a->flags2 &= ~ACTOR_VISITED;
    a->score = actordef_word(d, ACTOR_DEF_SCORE);
    a->objective = objective_index_decode(actordef_word(d, ACTOR_DEF_OBJECTIVE));
    a->head.flags |= flags_from_def(actordef_word(d, ACTOR_DEF_FLAGS));
    a->explosion = resource_slot(r, RESOURCE_SLOT_EXPLOSION, TAG_COBJ);
    const Vec3 position = actordef_vec3(d, ACTOR_DEF_POSITION);
    model_init_instance(&a->instance, resource_model(r, RESOURCE_SLOT_MODEL),
                        resource_model(r, RESOURCE_SLOT_FAR_MODEL), actordef_word(d, ACTOR_DEF_LOD_DISTANCE));
    model_set_position(position, &a->instance);
    a->hit_points = ACTOR_START_HIT_POINTS;
    // Nothing in this handler sets the bit again, so the ground branches of hit_test and
    // leave_explosion apply only to actors that other code marks after creation.
    a->flags2 &= ~ACTOR_GROUND_STANDING;
    a->radar_colour = ACTOR_RADAR_BLUE;
    // Needs a->score, so it must stay below the line that reads it from the definition.
    statistics_at_creation(a->score);
    a->instance.distance = vec3_distance_xz_fast(player_position, position);
}

void draw(Actor* a) {
    uint8_t under_aim = 0;
    const uint8_t drawn = model_draw(&a->instance, &under_aim, &a->head.flags);
    // Killed this frame (id 0), it is drawn once more but is no target.
    if (drawn && under_aim && !has(a, OBJ_FLAG_DEAD) && a->head.id != 0) {
        gun_target_offer(&a->head, a->instance.distance, has(a, OBJ_FLAG_ON_RADAR));
    }
}

// The player ramming a solid thing on the ground is pushed back off it.
void shove_player(const Actor* a) {
    const Vec3 p = position_of(a);
    // The subtraction is unsigned so that far-apart coordinates wrap instead of overflowing a
    // signed value. With y at 0 the push stays level, and after normalising, its length is
    // SOLID_SHOVE whatever the distance was.
    Vec3 v{static_cast<Fixed>(static_cast<uint32_t>(player_position.x) - static_cast<uint32_t>(p.x)), 0,
           static_cast<Fixed>(static_cast<uint32_t>(player_position.z) - static_cast<uint32_t>(p.z))};
    vec3_normalise_precise(&v);
    vec3_scale(SOLID_SHOVE, &v);
    player_push(v);
    player_start_maneuver(MANEUVER_JOLT);
}

// Answers ANSWER_NONE for a miss, otherwise the hit points, cut to an eighth when the player rams
// a solid thing. The spheres are compared first; a gap of exactly 0 still counts as a touch. The
// sums are 64-bit because two large radii could overflow 32 bits.
int32_t hit_test(Actor* a, const HitProbe* probe) {
    if (has(a, OBJ_FLAG_DEAD)) return ANSWER_NONE;
    const ModelInstance& inst = a->instance;
    const int64_t gap =
        int64_t{vec3_distance_approx(inst.world_centre, probe->point)} - (int64_t{probe->radius} + inst.radius);
    if (gap > 0) return ANSWER_NONE;
    if (a->flags2 & ACTOR_GROUND_STANDING) {
        // A ground-standing actor also has a top: a probe whose lowest point is higher than the
        // centre plus frame_height misses even though the spheres meet. With centre 1, height 2
        // and probe radius 1, a probe at y 5 misses and one at y 4 hits.
        const int64_t above = int64_t{probe->point.y} - inst.frame_height - inst.world_centre.y - probe->radius;
        if (above > 0) return ANSWER_NONE;
        if (has(a, OBJ_FLAG_SOLID) && probe->from_player) {
            shove_player(a);
            return a->hit_points >> SOLID_RAM_SHIFT;
        }
    }
    return a->hit_points;
}

void leave_explosion(Actor* a) {
    const ModelInstance& inst = a->instance;
    ExplosionSpawnBlock block{};
    block.kind = EXPLOSION_KIND;
    block.model_record = a->explosion;
    mat33_copy(inst.object_to_world, &block.transform);
    // Something standing on the ground explodes at the height of its own origin, while x and z
    // still come from the sphere's centre.
    const Fixed y = (a->flags2 & ACTOR_GROUND_STANDING) ? position_of(a).y : inst.world_centre.y;
    block.transform.position = Vec3{inst.world_centre.x, y, inst.world_centre.z};
    // One and a half times the actor's radius, summed in 64 bits and saturated so that a huge
    // model cannot wrap to a negative radius.
    block.radius = fix_saturate(int64_t{inst.radius} + inst.radius / 2);
    const SpawnRecord spawn{objtype_handle_burst, nullptr, &block, nullptr};
    obj_create(&spawn, a->head.id);
    // Two statements fix the order of the draws, which a single expression would leave open. For
    // draws that are not negative the sound number runs from 0 to 5, with 2 and 3 twice as likely
    // as the others because both values of r1 can reach them.
    const int32_t r1 = rng_next();
    const int32_t r2 = rng_next();
    sound_play_explosion(2 * (r1 % 2) + (r2 % 4), inst.world_centre.x, inst.world_centre.z, player_listener());
}

void death_check(Actor* a) {
    // Exactly 0 hit points is still alive; death needs a value below zero. The DEAD test keeps a
    // wreck, whose hit points stay negative, from being counted again on the next update.
    if (has(a, OBJ_FLAG_DEAD) || a->hit_points >= 0) return;
    actor_count_death(a->score);
    // Must come before actor_wreck_or_remove: the explosion takes the actor's id, transform and
    // radius, and that call swaps the model or removes the object.
    if (a->explosion) leave_explosion(a);
    actor_wreck_or_remove(a);
}

void blast(Actor* a, const Vec3* point) {
    if (has(a, OBJ_FLAG_SOLID)) return;
    // Distance is measured on the ground plane, so height gives no shelter. Damage falls off in a
    // straight line: 32 at the point, 16 at a distance of 1.0, and 0 within the last sixteenth of
    // a unit, where the HIT flag is still set.
    const Fixed d = vec3_distance_xz_approx(*point, position_of(a));
    if (d < 0 || d >= BLAST_REACH) return;
    a->head.flags |= OBJ_FLAG_HIT;
    a->hit_points = actor_hit_points_less(a->hit_points, (BLAST_REACH - d) >> BLAST_DAMAGE_SHIFT);
}

}  // namespace

// Saturating matters for the death check: -2147483640 less 32 stops at the lowest 32-bit value,
// where wrapping would give a large positive number and the actor would live on.
int32_t actor_hit_points_less(int32_t hit_points, int64_t amount) { return fix_saturate(int64_t{hit_points} - amount); }

void actor_statistic_add(int slot, int64_t amount) { var_set(slot, fix_saturate(int64_t{var_get(slot)} + amount)); }

void actor_count_death(int32_t score) { count_score(score, VAR_DEATH_COUNT, VAR_DEATH_SCORE, VAR_DEATH_PENALTY); }

void actor_wreck_or_remove(Actor* a) {
    if (a->wreck_model) {
        // From here the object stays in the world as scenery: the flag is what stops hit_test,
        // draw and death_check from treating the wreck as a live actor.
        a->head.flags |= OBJ_FLAG_DEAD;
        model_switch_model(&a->instance, a->wreck_model, a->wreck_far_model, a->wreck_distance);
        obj_finish_source(&a->head);
    } else {
        obj_remove(&a->head);
    }
}

int32_t objtype_handle_actor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Actor* a = as_actor(object);
    switch (message) {
        // Answered without touching the object, so the size can be asked for before one exists.
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Actor));
        case OBJ_MSG_CREATE: create(a, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_DRAW: draw(a); return 0;
        case OBJ_MSG_GRID:
            player_rammed(grid_insert(object, &a->instance.world_centre, a->instance.radius, has(a, OBJ_FLAG_COLLIDER),
                                      a->hit_points));
            return 0;
        case OBJ_MSG_GET_CENTRE:
            // A target killed this frame is gone.
            if (object->id == 0) return ANSWER_NONE;
            *reinterpret_cast<Vec3*>(argument) = a->instance.world_centre;
            return 0;
        case OBJ_MSG_TRANSFORM: model_update_transform(&a->instance); return 0;
        case OBJ_MSG_HIT_TEST: return hit_test(a, reinterpret_cast<const HitProbe*>(argument));
        case OBJ_MSG_POST_UPDATE: death_check(a); return 0;
        case OBJ_MSG_DESTROY: model_release_anim_state(&a->instance); return 0;
        case OBJ_MSG_RADAR: return has(a, OBJ_FLAG_ON_RADAR) ? radar_plot_blip(position_of(a), a->radar_colour) : 0;
        case OBJ_MSG_NEAR:
            a->flags2 |= ACTOR_VISITED;
            // The index is used as objective_index_decode gave it at creation, so other code that
            // writes the field must keep it inside objective_flags.
            objective_flags[a->objective] = 1;
            return 0;
        case OBJ_MSG_DAMAGE:
            // Solid things ignore both damage and blasts. For the rest, death waits for the
            // post-update message, so the actor stays valid for whoever sent the damage.
            if (!has(a, OBJ_FLAG_SOLID)) {
                a->hit_points = actor_hit_points_less(a->hit_points, static_cast<int32_t>(argument));
                object->flags |= OBJ_FLAG_HIT;
            }
            return 0;
        case OBJ_MSG_GET_HP: return a->hit_points;
        case OBJ_MSG_BLAST: blast(a, reinterpret_cast<const Vec3*>(argument)); return 0;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}
