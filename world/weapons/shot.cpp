// Enemy shots: the spawners and the shot object.
#include "world/weapons/shot.h"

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
#include "world/player/player.h"
#include "world/weapons/aim.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr int32_t CHANNEL_NONE = -1;
constexpr int32_t CHANNEL_TYPE_FIRST = 1;  // projectile record ids 1..3 name a loop channel
constexpr int32_t CHANNEL_TYPE_LAST = 3;

Shot* as_shot(GameObject* object) { return reinterpret_cast<Shot*>(object); }

Fixed sum(Fixed a, Fixed b) { return fix_saturate(int64_t{a} + b); }

Vec3 toward(const Vec3& to, const Vec3& from) {
    return {wrap_sub(to.x, from.x), wrap_sub(to.y, from.y), wrap_sub(to.z, from.z)};
}

// --- spawning ----------------------------------------------------------------

bool can_fire(const GunTimer* gun) {
    // The null tests guard the reads after them. The spawners call this first because block_for,
    // spread_speed and aim_word use gun unchecked.
    return flight_mode == FLIGHT_TERRAIN && gun != nullptr && gun->projectile != nullptr && obj_can_spawn_shot();
}

Fixed spread_speed(const GunTimer* gun) {
    // Lies between -SHOT_SPEED_SPREAD_HALF and SHOT_SPEED_SPREAD_MASK - SHOT_SPEED_SPREAD_HALF,
    // and uses up one random number.
    const int32_t spread = (rng_next() & SHOT_SPEED_SPREAD_MASK) - SHOT_SPEED_SPREAD_HALF;
    return sum(gun->shot_speed, spread);
}

// Leaves direction at zero; the caller has to set it before fire(). The rotation comes from the
// shooter, the position from the barrel that barrel_phase selects.
ShotSpawnBlock block_for(const ModelInstance* instance, const GunTimer* gun, Fixed speed, int32_t target_word) {
    ShotSpawnBlock block{};
    block.kind = SHOT_KIND;
    block.projectile = gun->projectile;
    mat33_copy(instance->object_to_world, &block.transform);
    model_gun_point(instance, gun->barrel_phase, &block.transform.position);
    block.travel = gun->shot_travel;
    block.speed = speed;
    block.target_word = target_word;
    block.damage = gun->damage;
    return block;
}

int32_t fire(const ShotSpawnBlock& block, uint32_t owner) {
    // spawn and block are needed just for the length of obj_create: create() copies the values
    // into the shot.
    const SpawnRecord spawn{objtype_handle_shot, nullptr, &block, nullptr};
    const uint32_t id = obj_create(&spawn, owner);
    return id != 0 ? static_cast<int32_t>(id) : SHOT_NONE;
}

// A gun definition may hold any aim mode; every one but 0 homes.
int32_t aim_word(const GunTimer* gun) { return gun->aim_mode != AIM_STRAIGHT ? AIM_HOMING : AIM_STRAIGHT; }

// Aimed: led at the target's movement; homing: straight at it.
void aim_at(ShotSpawnBlock* block, const Vec3& target, const Vec3& target_forward) {
    const Vec3& muzzle = block->transform.position;
    // The mask strips the slot number that shares this word. The muzzle, speed and travel must
    // already be in the block, since the lead is worked out from them.
    if ((block->target_word & SHOT_AIM_MODE_MASK) == AIM_STRAIGHT) {
        aim_lead_target(muzzle, &block->direction, block->speed, target, target_forward, player_speed(), block->travel);
    } else {
        block->direction = toward(target, muzzle);
        vec3_normalise(&block->direction);
    }
}

// --- flight ------------------------------------------------------------------

void move_straight(Shot* s, Fixed step) {
    Vec3 d = s->direction;
    vec3_scale(step, &d);
    s->position = {wrap_add(s->position.x, d.x), wrap_add(s->position.y, d.y), wrap_add(s->position.z, d.z)};
    // Counts the step as the distance covered, which relies on direction being of unit length.
    s->travelled = sum(s->travelled, step);
}

// One homing step toward goal, at most the distance to it; answers the
// distance there was before the step.
Fixed move_homing(Shot* s, const Vec3& goal, Fixed step_max, Fixed* step) {
    // The direction is taken anew on each call, so the shot follows a moving goal. The step is
    // capped at the distance: with step_max 0x3000 and 0x1000 to go it moves 0x1000 and lands on
    // the goal instead of passing it.
    const Vec3 v = toward(goal, s->position);
    const Fixed length = vec3_length_fast(v);
    s->direction = v;
    vec3_normalise(&s->direction);
    *step = step_max < length ? step_max : length;
    vec3_add_scaled(s->position, s->direction, *step, &s->position);
    s->travelled = sum(s->travelled, *step);
    return length;
}

Fixed step_of(const Shot* s, int32_t ticks) { return fix_saturate(int64_t{s->speed} * ticks); }

// Its travel used up, or its life over.
bool spent(const Shot* s) { return s->travelled > s->travel || s->age > SHOT_LIFE_TICKS; }

void straight_at_player(Shot* s, Fixed step) {
    move_straight(s, step);
    // Measured after the move and tested apart from spent(), so a shot that uses up its travel on
    // the very step that reaches the player still does its damage.
    const Fixed d = vec3_distance_approx(player_position, s->position);
    if (spent(s) || d < SHOT_HIT_REACH) {
        s->state = SHOT_ENDING;
        if (d < SHOT_HIT_REACH) player_damage(s->damage, true);
    }
}

void homing_at_player(Shot* s, Fixed step_max) {
    Fixed step;
    const Fixed length = move_homing(s, player_position, step_max, &step);
    if (spent(s)) s->state = SHOT_DONE;
    // length is from before the move, so length - step is what remains: 0x5000 less a step of
    // 0x3000 leaves 0x2000 to compare with the reach.
    if (int64_t{length} - step < SHOT_HIT_REACH) {
        player_damage(s->damage, false);
        s->state = SHOT_DONE;
    }
    // Past half its travel the shot stops homing and keeps its last direction. SHOT_DONE must not
    // be overwritten, or a shot that has already hit would fly on and could hit again.
    if (s->state != SHOT_DONE && s->travelled > s->half_travel) s->state = SHOT_STRAIGHT;
}

void straight_at_slot(Shot* s, Fixed step) {
    move_straight(s, step);
    // Because of the short circuit, target_slot_hit runs only while the shot has travel and life
    // left.
    if (spent(s) || target_slot_hit(s->target_slot, SHOT_HIT_REACH, s->position, s->damage)) {
        s->state = SHOT_ENDING;
    }
}

// A shot whose slot emptied flies on to the last place it knew; one that
// gets there without a hit is done, rather than waiting there for ever.
void homing_at_slot(Shot* s, Fixed step_max) {
    target_slot_position(s->target_slot, &s->target_position);
    Fixed step;
    const Fixed length = move_homing(s, s->target_position, step_max, &step);
    // move_homing caps the step at length, so step >= length means the goal was reached. The hit
    // test stands before it, so a shot arriving at a live target gets its hit.
    if (spent(s) || target_slot_hit(s->target_slot, SHOT_HIT_REACH, s->position, s->damage) || step >= length) {
        s->state = SHOT_DONE;
    }
    if (s->state != SHOT_DONE && s->travelled > s->half_travel) s->state = SHOT_STRAIGHT;
}

void end_one_more_step(Shot* s, Fixed step) {
    // The GRID message passes this radius on, so during its last step the shot has no size there.
    s->instance.radius = 0;
    s->state = SHOT_DONE;
    move_straight(s, step);
}

using StepFunction = void (*)(Shot*, Fixed);

// The state is read once per update, so a change made by a step function takes effect at the next
// one. A straight shot that hits goes to SHOT_ENDING, takes one more step on the next update and
// is removed on the one after; a homing shot that hits goes to SHOT_DONE and is removed on the
// next.
void fly(Shot* s, int32_t ticks, StepFunction straight, StepFunction homing) {
    const Fixed ground = terrain_height(s->position);
    const Fixed step = step_of(s, ticks);
    // Zero or negative ticks leave the age alone, and the saturating sum keeps a long life from
    // wrapping back below the limit.
    if (ticks > 0) s->age = fix_saturate(int64_t{s->age} + ticks);
    switch (s->state) {
        case SHOT_STRAIGHT: straight(s, step); break;
        case SHOT_ENDING: end_one_more_step(s, step); break;
        case SHOT_HOMING: homing(s, step); break;
        case SHOT_DONE:
        // Returns at once, so the ground test below cannot remove the same shot a second time.
        default: obj_remove(&s->head); return;
    }
    // Compares the height after the step with the ground sampled before it.
    if (s->position.y < ground) obj_remove(&s->head);
}

// --- the object --------------------------------------------------------------

void create(Shot* s, const SpawnRecord* spawn) {
    objtype_handle_base(OBJ_MSG_CREATE, &s->head, 0, reinterpret_cast<intptr_t>(spawn));
    const auto* block = static_cast<const ShotSpawnBlock*>(spawn->definition);
    s->projectile = block->projectile;
    // The spawners copy the gun's projectile pointer without adding a use, so the shot takes its
    // own here and destroy() gives it back.
    if (s->projectile) s->projectile->use_count += 1;
    model_init_instance(&s->instance, model_of_record(s->projectile), nullptr, SHOT_LOD_DISTANCE);
    s->instance.object_to_world = block->transform;
    s->position = block->transform.position;
    s->direction = block->direction;
    s->speed = block->speed >> SPEED_SHIFT;
    s->travel = block->travel;
    s->travelled = 0;
    s->half_travel = block->travel >> 1;
    s->age = 0;
    s->damage = block->damage;
    // The shift leaves a whole-number factor. This must follow model_init_instance, which sets up
    // the instance whose radius is scaled.
    s->instance.radius = fix_saturate(int64_t{s->instance.radius} * (SHOT_RADIUS_SCALE >> FIX_SHIFT));
    // The slot is stored plus one, so upper bits of 0 decode to -1, the player. Slot 2 is packed
    // as 3 and comes back as 2.
    s->target_slot = (block->target_word >> SHOT_TARGET_SLOT_SHIFT) - 1;
    s->state = (block->target_word & SHOT_AIM_MODE_MASK) != AIM_STRAIGHT ? SHOT_HOMING : SHOT_STRAIGHT;
    // Without a position from the slot, the goal starts at the muzzle, so target_position holds a
    // defined point.
    if (!target_slot_position(s->target_slot, &s->target_position)) s->target_position = s->position;
    const int32_t sound = s->projectile ? s->projectile->parameter : 0;
    // Projectiles whose parameter is outside 1 to 3 stay silent; update() and destroy() skip their
    // sound calls on this negative value.
    s->sound_channel = CHANNEL_NONE;
    if (sound >= CHANNEL_TYPE_FIRST && sound <= CHANNEL_TYPE_LAST) {
        s->sound_channel =
            sound_start_channel(sound, static_cast<int32_t>(s->head.id), CHANNEL_START_VOLUME, CHANNEL_START_PAN);
    }
    s->instance.distance = vec3_distance_xz_fast(player_position, s->position);
}

void update(Shot* s, int32_t ticks) {
    // Kept from before the flight, as fly() may remove the shot.
    const int32_t id = static_cast<int32_t>(s->head.id);
    if (s->target_slot >= 0) {
        objtype_fly_shot_at_slot(s, ticks);
    } else {
        objtype_fly_shot_at_player(s, ticks);
    }
    if (s->sound_channel >= 0) {
        sound_update_channel(id, s->instance.distance >> SHOT_SOUND_DISTANCE_SHIFT, model_get_pan(&s->instance),
                             s->sound_channel);
    }
    // The flight works on s->position alone; the model is brought to it afterwards, once per
    // update.
    model_set_position(s->position, &s->instance);
}

void destroy(Shot* s) {
    if (s->sound_channel >= 0) sound_release_channel(static_cast<int32_t>(s->head.id), s->sound_channel);
    model_release_anim_state(&s->instance);
    if (s->projectile) resident_record_release(s->projectile);
    s->projectile = nullptr;
}

}  // namespace

// Uses the gun's speed without spread. The slot bits stay 0, so the shot is tested against the
// player; with a homing gun the given direction lasts until the first step, where move_homing
// replaces it.
int32_t shot_fire_along(const ModelInstance* instance, uint32_t owner, const Vec3* direction, const GunTimer* gun) {
    if (!can_fire(gun)) return SHOT_NONE;
    ShotSpawnBlock block = block_for(instance, gun, gun->shot_speed, aim_word(gun));
    block.direction = *direction;
    return fire(block, owner);
}

int32_t shot_fire_at_player(const ModelInstance* instance, uint32_t owner, const GunTimer* gun) {
    if (!can_fire(gun)) return SHOT_NONE;
    // Drawn after can_fire, so a refused shot uses no random number. The same varied speed goes
    // into the block, and the lead is computed for the speed the shot will really have.
    const Fixed speed = spread_speed(gun);
    ShotSpawnBlock block = block_for(instance, gun, speed, aim_word(gun));
    aim_at(&block, player_position, view_forward);
    return fire(block, owner);
}

int32_t shot_fire_at_slot(const ModelInstance* instance, uint32_t owner, int32_t slot, const GunTimer* gun) {
    if (!can_fire(gun)) return SHOT_NONE;
    Vec3 position, forward;
    // An empty slot means no shot, decided before the random draw.
    if (!target_slot_state(slot, &position, &forward)) return SHOT_NONE;
    const Fixed speed = spread_speed(gun);
    // The plus one keeps slot 0 distinct from the player, whose word has no slot bits.
    ShotSpawnBlock block = block_for(instance, gun, speed, ((slot + 1) << SHOT_TARGET_SLOT_SHIFT) | aim_word(gun));
    aim_at(&block, position, forward);
    return fire(block, owner);
}

void objtype_fly_shot_at_player(Shot* shot, int32_t ticks) { fly(shot, ticks, straight_at_player, homing_at_player); }

void objtype_fly_shot_at_slot(Shot* shot, int32_t ticks) { fly(shot, ticks, straight_at_slot, homing_at_slot); }

int32_t objtype_handle_shot(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Shot* s = as_shot(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Shot));
        case OBJ_MSG_CREATE: create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: update(s, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_DRAW: {
            uint8_t under_aim = 0;  // a shot is never a gun target
            model_draw(&s->instance, &under_aim, &object->flags);
            return 0;
        }
        case OBJ_MSG_GRID:
            // Passes 0 where the player's missile passes its damage; a shot's damage is dealt by
            // its flight steps.
            player_rammed(grid_insert(object, &s->instance.world_centre, s->instance.radius, 0, 0));
            return 0;
        case OBJ_MSG_GET_CENTRE:
            if (object->id == 0) return ANSWER_NONE;
            *reinterpret_cast<Vec3*>(argument) = s->instance.world_centre;
            return 0;
        case OBJ_MSG_TRANSFORM: model_update_transform(&s->instance); return 0;
        case OBJ_MSG_HIT_TEST: return ANSWER_NONE;
        case OBJ_MSG_DESTROY: destroy(s); return 0;
        case OBJ_MSG_DECOY:
            // Limited to homing shots, so that a decoy cannot bring an ending or finished shot
            // back into flight. The shot goes on in the direction of its last homing step.
            if (s->state == SHOT_HOMING) s->state = SHOT_STRAIGHT;
            return 0;
        case OBJ_MSG_POST_UPDATE:
        case OBJ_MSG_RADAR:
        case OBJ_MSG_DAMAGE:
        // Answered here instead of by the base handler. Damage has no effect on a shot, and its
        // hit points read 0, which is not negative, so missile_arrive does not take it for
        // destroyed.
        case OBJ_MSG_GET_HP: return 0;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}

static_assert(sizeof(Shot) <= OBJECT_POOL_ITEM_BYTES, "a shot fits one object-pool item");
