// The actor handler (type 1), the base of every object drawn as a model
// that can be hit: built from a "Cact" record's ActorDef and resources, it
// draws and offers itself as the gun target, enters the grid, answers hit
// tests, takes damage and blasts, marks its objective when the player comes
// near, plots its radar blip, and on death keeps the statistics, leaves an
// explosion and either a wreck or nothing.
#pragma once

#include <cstdint>

#include "engine/memory/mem.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"

struct StreamRecord;

// The second flag word.
constexpr uint32_t ACTOR_GROUND_STANDING = 1u << 27;  // hit tests check the height; explosions start at the ground
constexpr uint32_t ACTOR_VISITED = 1u << 28;          // the player came within the radius + 1.0

constexpr int32_t ACTOR_START_HIT_POINTS = 3;
constexpr uint16_t ACTOR_RADAR_BLUE = 31;

struct Actor {
    GameObject head;
    ModelInstance instance;
    StreamRecord* explosion;             // the record of resource slot 2, or null
    const ModelHeader* wreck_model;      // slot 4, or null
    const ModelHeader* wreck_far_model;  // slot 3, or null
    Fixed wreck_distance;
    int32_t objective;      // 0..127
    uint32_t flags2;        // ACTOR_GROUND_STANDING, ACTOR_VISITED
    int32_t score;          // 0 or more: an enemy worth that; negative: friendly
    int32_t hit_points;     // dies below 0 at a frame's POST_UPDATE
    uint16_t radar_colour;  // Colour555
};
static_assert(sizeof(Actor) <= OBJECT_POOL_ITEM_BYTES, "an actor must fit one object-pool item");

int32_t objtype_handle_actor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

// hit points - amount, held inside the 32-bit range.
int32_t actor_hit_points_less(int32_t hit_points, int64_t amount);
// Adds to a statistics variable, held inside the 32-bit range.
void actor_statistic_add(int slot, int64_t amount);
