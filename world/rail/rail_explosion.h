// The explosion rail units and rail missiles leave: its model shown on the
// path for as many frames as the model's animation has, plus one, then
// gone. It is dead from the start (never hit, never a target) and is no
// Actor, so it gives back its own model use when it is destroyed.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"

constexpr int32_t RAIL_EXPLOSION_KIND = 22;

struct RailExplosionSpawnBlock {
    int32_t kind;  // RAIL_EXPLOSION_KIND
    StreamRecord* model_record;
    Mat43 transform;
    Fixed radius;
    int32_t path_parameter;
    int32_t path_id;
};

struct RailExplosion {
    GameObject head;
    ModelInstance instance;
    StreamRecord* model_record;  // holds one use from creation to destruction
    int32_t frames_left;
    int32_t path_parameter;
    int32_t path_id;
    int32_t span;  // sections
};

int32_t objtype_handle_explosion(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// An explosion of the model record (a use is taken) with the rotation of
// `rotation`, at `at`, on the path; 0 when none was made (no record, no
// room).
uint32_t rail_explosion_spawn(StreamRecord* model_record, const Mat43& rotation, const Vec3& at, Fixed radius,
                              int32_t path_parameter, int32_t path_id, uint32_t owner_id);
