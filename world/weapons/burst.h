// The explosion (object type 22) that a dying actor or an ending missile
// leaves: its model shown for as many frames as the model's animation has,
// plus one, then gone. It is never hit, never a target and never dies.
//
// It holds a use of its model's record from its creation until it is
// swept.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"

constexpr int32_t EXPLOSION_KIND = 22;
constexpr Fixed EXPLOSION_LOD_DISTANCE = 6 * FIX_ONE;
// The life of an explosion whose model's first material holds no counted
// list (animated colours, level textures and animated textures give theirs):
// eight frames.
constexpr int32_t EXPLOSION_LIFE_DEFAULT = 8;

struct ExplosionSpawnBlock {
    int32_t kind;  // EXPLOSION_KIND
    StreamRecord* model_record;
    Mat43 transform;
    Fixed radius;
};

struct Explosion {
    GameObject head;
    ModelInstance instance;
    StreamRecord* model_record;
    int32_t life;  // updates left
};

int32_t objtype_handle_burst(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// The updates an explosion of this model lives for (before the last one).
int32_t explosion_life(const ModelHeader* model);
// An explosion with the model of record (a use is taken), at transform,
// owned by owner; 0 when none was made (no record, no room).
uint32_t explosion_spawn(StreamRecord* model_record, const Mat43& transform, Fixed radius, uint32_t owner_id);
