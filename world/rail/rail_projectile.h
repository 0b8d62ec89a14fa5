// The rail projectile (object type 34, made only by code): a small model a
// rail unit fires down the tunnel from a gun point toward the viewer. It
// tracks its way back along the path and ends when it leaves the path or
// the tunnel, after RAIL_SHOT_LIFE ticks, or when it touches something:
// the contact that hurts the viewer (or another path object) ends it, so
// it hurts once, not every frame it stays in contact.
//
// It holds a use of its model record from its creation until it is
// destroyed.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"

constexpr int32_t RAIL_SHOT_KIND = 34;
constexpr int32_t RAIL_SHOT_LIFE = 128;  // ticks
constexpr Fixed RAIL_SHOT_SPEED = 16;    // the units' shots, x64 a tick
constexpr Fixed RAIL_SHOT_RADIUS_SCALE = 4 * FIX_ONE;
constexpr int32_t RAIL_SHOT_ENDING = -1;  // hit value of a projectile that is to end

struct RailProjectileSpawnBlock {
    int32_t kind;  // RAIL_SHOT_KIND
    StreamRecord* model_record;
    Vec3 position;
    Vec3 direction;  // unit
    int32_t path_parameter;
    int32_t path_id;
    Fixed speed;  // x64
    int32_t hit_value;
};

struct RailProjectile {
    GameObject head;
    ModelInstance instance;
    StreamRecord* model_record;
    int32_t path_parameter;
    int32_t path_id;
    int32_t span;  // sections
    Vec3 position;
    Vec3 direction;
    Fixed speed;            // a tick
    int32_t hit_value;      // the shot damage; negative once it is to end
    int32_t life;           // ticks
    int32_t sound_channel;  // negative: none
};

int32_t objtype_handle_projectile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// A projectile from gun point `gun_vertex` (0 or 1) of the shooter's model
// toward target, damage as its hit value; its id, or 0 when none was
// fired (no resource, no room).
uint32_t objtype_spawn_projectile(const ModelInstance* shooter, uint32_t owner, StreamRecord* resource,
                                  int32_t path_parameter, Fixed speed, const Vec3& target, int32_t path_id,
                                  int gun_vertex, int32_t damage);
// One update's move; ends the projectile past its life or off the path.
void objtype_move_projectile(RailProjectile* projectile, int32_t ticks);
