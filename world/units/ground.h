// What the ground movers and the emplacements share beyond the units'
// pieces (unit.h): their CREATE's start and angles that stay in one turn.
#pragma once

#include <cstdint>

#include "world/units/unit.h"

constexpr Vec3 GROUND_UP{0, FIX_ONE, 0};
constexpr uint32_t GROUND_SLOT_PROJECTILE = 5;

// The actor's CREATE, then the def's radar colour.
void ground_create(Actor* actor, const SpawnRecord* spawn);
// The "Cobj" record of resource slot 5, the guns' projectile, or null.
StreamRecord* ground_projectile(const SpawnRecord* spawn);
// p with y at height h above the terrain under it.
Vec3 ground_at_height(Vec3 p, Fixed h);
// As ground_at_height, and ACTOR_GROUND_STANDING exactly when h is 0.
Vec3 ground_stand(Actor* actor, Vec3 p, Fixed h);
// angle + rate * ticks (>> shift), taken in 64 bits and kept in 0..4095:
// the same rotation for any rate.
Angle ground_turn(Angle angle, int32_t rate, int32_t ticks, int shift = 0);
