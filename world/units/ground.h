// What the ground units share: the radar colour of the ActorDef, the
// height above the terrain they stand at, the frame count of an animated
// model, a facing from a yaw and angle arithmetic that stays in one turn.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "world/objects/actor.h"

struct ActorDef;
struct SpawnRecord;
struct StreamRecord;

constexpr Vec3 GROUND_UP{0, FIX_ONE, 0};

// The CREATE's ActorDef (an all-zero one when it has none).
const ActorDef* ground_def(const SpawnRecord* spawn);
// The "Cobj" record of resource slot 5, the guns' projectile, or null.
StreamRecord* ground_projectile(const SpawnRecord* spawn);
// The actor's CREATE, then the radar colour of the def.
void ground_create(Actor* actor, const SpawnRecord* spawn);
// The def's radar colour; OBJ_FLAG_ON_RADAR exactly when it is not 0.
void ground_read_radar(Actor* actor, const ActorDef* def);
// p with y at height h above the terrain under it.
Vec3 ground_at_height(Vec3 p, Fixed h);
// As ground_at_height, and ACTOR_GROUND_STANDING exactly when h is 0.
Vec3 ground_stand(Actor* actor, Vec3 p, Fixed h);
// The frame count of the actor's model when it is animated, else 0.
int32_t ground_frame_count(const Actor* actor);
// (sin a, 0, cos a).
Vec3 ground_facing(Angle a);
// angle + rate * ticks (>> shift), taken in 64 bits and kept in 0..4095:
// the same rotation for any rate.
Angle ground_turn(Angle angle, int32_t rate, int32_t ticks, int shift = 0);
// value * ticks, held inside the 32-bit range.
Fixed ground_times(Fixed value, int32_t ticks);
// a + b, wrapping per component.
Vec3 ground_sum(const Vec3& a, const Vec3& b);
// a - b, wrapping per component.
Vec3 ground_difference(const Vec3& a, const Vec3& b);
