// What the rail-flight objects share. Apart from the gate they are not in
// the object grid: each frame the objects of the current path queue
// themselves in the tunnel's path-object list (OBJ_MSG_PATH_COLLECT) and
// are drawn (OBJ_MSG_PATH_DRAW) and collided there.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"
#include "engine/maths/vec3.h"

struct GameObject;
struct ModelInstance;

constexpr Fixed RAIL_LOD_DISTANCE = 6 * FIX_ONE;

// In rail flight with this path the one flown.
bool rail_object_active(int32_t path_id);
// Drawn from the path-object list; offered as the gun's target (with the
// lock flag) when drawn under the aim and not dead.
void rail_object_draw(GameObject* object, ModelInstance* instance, bool lock);
// OBJ_MSG_GET_CENTRE: the model's centre into argument, -1 once killed.
int32_t rail_object_centre(const GameObject* object, const ModelInstance& instance, intptr_t argument);
// OBJ_MSG_TRANSFORM: the far-model transform, in rail flight only.
void rail_object_transform(ModelInstance* instance);
// a - b, each component wrapping.
Vec3 rail_object_offset(const Vec3& a, const Vec3& b);
