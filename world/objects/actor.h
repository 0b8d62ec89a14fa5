// The actor record, the start of every object drawn as a model that can be
// hit. Its handler (type 1, world/actors/) sits above the grid, the radar
// and the weapons it calls; the record stays here, below them, for the
// modules that only hold actors.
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
