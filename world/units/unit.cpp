/*
 * Turns the words of a unit's ActorDef into actor state, and wraps the terrain, animation and shot
 * calls with the actor's own model instance and id. The readers take the pointer that unit_def
 * returns, which is never null, so they do no null check. The animation helpers look at the
 * actor's near model, so the model instance must be set up before they are called. Position sums
 * wrap, while ranges and steps saturate. No mutable state is kept here.
 */
#include "world/units/unit.h"

#include "engine/maths/fix.h"
#include "engine/maths/rng.h"
#include "engine/maths/wrap.h"
#include "render/model/model.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "world/objects/resource.h"
#include "world/weapons/shot.h"

// The fallback is a static, so the returned pointer stays valid after the call.
const ActorDef* unit_def(const SpawnRecord* spawn) {
    static const ActorDef NO_DEF{};
    return spawn && spawn->definition ? static_cast<const ActorDef*>(spawn->definition) : &NO_DEF;
}

Vec3 unit_start_position(const ActorDef* def) { return actordef_vec3(def, ACTOR_DEF_POSITION); }

bool unit_anim_from_start(const ActorDef* def) {
    return (static_cast<uint32_t>(actordef_word(def, ACTOR_DEF_FLAGS)) & ACTOR_DEF_FLAG_ANIM_FROM_START) != 0;
}

// The word is widened before the addition, so one close to the largest Fixed clamps there instead
// of turning into a negative range.
Fixed unit_def_range(const ActorDef* def, uint32_t offset) {
    return fix_saturate(int64_t{actordef_word(def, offset)} + UNIT_RANGE_EXTRA);
}

// The test is on the stored 16 bits, not the whole word: a word of 0x10000 gives colour 0 and
// clears the flag.
void unit_set_radar(Actor* actor, const ActorDef* def) {
    actor->radar_colour = static_cast<uint16_t>(actordef_word(def, ACTOR_DEF_RADAR_COLOUR));
    if (actor->radar_colour != 0) {
        actor->head.flags |= OBJ_FLAG_ON_RADAR;
    } else {
        actor->head.flags &= ~OBJ_FLAG_ON_RADAR;
    }
}

// Reads the position it changes: x and z must be final before the call, and the old y is
// overwritten.
void unit_set_height(Vec3* position, Fixed h) { position->y = wrap_add(terrain_height(*position), h); }

void unit_set_height_normal(Vec3* position, Fixed h, Vec3* normal) {
    position->y = wrap_add(terrain_height_normal(*position, normal), h);
}

void unit_set_ground_standing(Actor* actor, Fixed h) {
    if (h == 0) {
        actor->flags2 |= ACTOR_GROUND_STANDING;
    } else {
        actor->flags2 &= ~ACTOR_GROUND_STANDING;
    }
}

// The product is formed in 64 bits: 0x20000 x 0x4000 would be 2^31, one past the largest Fixed,
// and so saturates.
Fixed unit_step(Fixed speed, int32_t ticks) { return fix_saturate(int64_t{speed} * ticks); }

// The mask accepts any integer, negative ones too: 4096 becomes 0 and -1 becomes 4095. Angle 0
// points along +z.
Vec3 unit_heading(int32_t angle) {
    Fixed s, c;
    fix_sin_cos(static_cast<Angle>(angle & UNIT_ANGLE_MASK), &s, &c);
    return {s, 0, c};
}

Vec3 unit_random_heading() { return unit_heading(rng_next() & UNIT_ANGLE_MASK); }

void unit_add(Vec3* v, const Vec3& d) {
    v->x = wrap_add(v->x, d.x);
    v->y = wrap_add(v->y, d.y);
    v->z = wrap_add(v->z, d.z);
}

Vec3 unit_sub(const Vec3& a, const Vec3& b) { return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)}; }

int32_t unit_frame_count(const Actor* actor) {
    const ModelHeader* model = actor->instance.near_model;
    return model_is_animated(model) ? model_frame_count(model) : 0;
}

// An animated model that reports no frames is cleared as well, so anim_init_sequence never gets a
// count below 1.
void unit_anim_init(const Actor* actor, const AnimDef& def, FrameSequence* sequence, bool from_start) {
    const int32_t count = unit_frame_count(actor);
    if (count > 0) {
        anim_init_sequence(def, sequence, count, from_start);
    } else {
        anim_clear_sequence(sequence);
    }
}

void unit_anim_init_reverse(const Actor* actor, const AnimDef& def, FrameSequence* sequence) {
    const int32_t count = unit_frame_count(actor);
    if (count > 0) {
        anim_init_reverse_sequence(def, sequence, count, true);
    } else {
        anim_clear_sequence(sequence);
    }
}

void unit_show_frame(Actor* actor, int32_t frame) { model_set_frame(&actor->instance, frame); }

StreamRecord* unit_projectile(const ResourceRefList* resources, uint32_t slot) {
    return resource_slot(resources, slot, TAG_COBJ);
}

// Passing false leaves the burst words at 0, so this suits only guns paced without bursts.
void unit_gun_init(GunTimer* gun, const ActorDef* def, uint32_t offset, int32_t aim_mode,
                   const ResourceRefList* resources, uint32_t slot) {
    gun_timer_init(gun_def_read(def, offset, false), gun, aim_mode, unit_projectile(resources, slot));
}

// The gun is only read. Its countdown and barrel change in the gun_timer tick functions, so a
// caller ticks first and fires when told that a shot is due.
int32_t unit_fire_at_player(Actor* actor, const GunTimer* gun) {
    return shot_fire_at_player(&actor->instance, actor->head.id, gun);
}

int32_t unit_fire_along(Actor* actor, const Vec3& direction, const GunTimer* gun) {
    return shot_fire_along(&actor->instance, actor->head.id, &direction, gun);
}

int32_t unit_fire_at_slot(Actor* actor, int32_t slot, const GunTimer* gun) {
    return shot_fire_at_slot(&actor->instance, actor->head.id, slot, gun);
}
