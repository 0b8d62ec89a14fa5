// What the unit families share, built on the actor: reading the ActorDef
// (the start position, flags and the type's own words from 0x3c on), the
// radar rule, the height above the ground, the model's frame counter and
// the shots of the basic gun.
//
// Speed words of a tail are stored x64 and read with an arithmetic shift
// (actordef_speed); a sum of a def word and a constant saturates.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/actor.h"
#include "world/objects/actordef.h"
#include "world/units/anim.h"
#include "world/weapons/gun_timer.h"

struct ResourceRefList;

constexpr Fixed UNIT_RANGE_EXTRA = FIX_ONE;  // a gun's range is its shot travel + 1.0
constexpr Fixed UNIT_SHOT_SPEED = 0x20000;   // the directly filled guns' shot speed (x64)
constexpr int32_t UNIT_NEVER = 0x40000000;   // a countdown that never runs out
constexpr int32_t UNIT_ANGLE_MASK = 4095;

// The ActorDef of a CREATE's spawn: its definition, or all zeros.
const ActorDef* unit_def(const SpawnRecord* spawn);
// The spawn of an OBJ_MSG_CREATE argument.
inline const SpawnRecord* unit_spawn(intptr_t argument) { return reinterpret_cast<const SpawnRecord*>(argument); }

Vec3 unit_start_position(const ActorDef* def);
// Flag bit 27: the animation starts at frame 0.
bool unit_anim_from_start(const ActorDef* def);
// word + 1.0, saturated.
Fixed unit_def_range(const ActorDef* def, uint32_t offset);

// The def's radar colour in the actor, OBJ_FLAG_ON_RADAR exactly when it
// is not 0.
void unit_set_radar(Actor* actor, const ActorDef* def);

// y := the terrain height at x, z plus h.
void unit_set_height(Vec3* position, Fixed h);
// The same, the ground's normal in *normal.
void unit_set_height_normal(Vec3* position, Fixed h, Vec3* normal);
// ACTOR_GROUND_STANDING exactly when h is 0.
void unit_set_ground_standing(Actor* actor, Fixed h);

// The distance to the viewer, refreshed by every OBJ_MSG_TRANSFORM.
inline Fixed unit_viewer_distance(const Actor* actor) { return actor->instance.distance; }
// speed x ticks, saturated.
Fixed unit_step(Fixed speed, int32_t ticks);
// (sin a, 0, cos a).
Vec3 unit_heading(int32_t angle);
// A heading at a random angle (one draw).
Vec3 unit_random_heading();
// v += d, each component wrapping.
void unit_add(Vec3* v, const Vec3& d);
Vec3 unit_sub(const Vec3& a, const Vec3& b);

// The frames of the actor's model when it is animated, else 0.
int32_t unit_frame_count(const Actor* actor);
// anim_init_sequence for an animated model, else anim_clear_sequence.
void unit_anim_init(const Actor* actor, const AnimDef& def, FrameSequence* sequence, bool from_start);
// anim_init_reverse_sequence (at the first frame) for an animated model,
// else cleared.
void unit_anim_init_reverse(const Actor* actor, const AnimDef& def, FrameSequence* sequence);
void unit_show_frame(Actor* actor, int32_t frame);

// A basic gun filled from a four-word GunDef at offset, its projectile the
// "Cobj" record of resource slot `slot`.
void unit_gun_init(GunTimer* gun, const ActorDef* def, uint32_t offset, int32_t aim_mode,
                   const ResourceRefList* resources, uint32_t slot);
StreamRecord* unit_projectile(const ResourceRefList* resources, uint32_t slot);
// The shot spawners from the actor's model; the shot's id or SHOT_NONE.
int32_t unit_fire_at_player(Actor* actor, const GunTimer* gun);
int32_t unit_fire_along(Actor* actor, const Vec3& direction, const GunTimer* gun);
int32_t unit_fire_at_slot(Actor* actor, int32_t slot, const GunTimer* gun);
