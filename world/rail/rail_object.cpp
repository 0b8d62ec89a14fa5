// What the rail-flight objects share.
#include "world/rail/rail_object.h"

#include "engine/maths/wrap.h"
#include "render/model/model_draw.h"
#include "render/model/model_instance.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/weapons/gun_target.h"

// Gives the rail objects one shared set of answers for drawing, centre and transform, so that
// their handlers only forward to it. A path counts as active once rail flight itself has begun,
// not while it is merely requested.
bool rail_object_active(int32_t path_id) {
    return flight_mode == FLIGHT_RAIL && path_id == path_collect_filter() && path_current() != nullptr;
}

void rail_object_draw(GameObject* object, ModelInstance* instance, bool lock) {
    uint8_t under_aim = 0;
    const uint8_t drawn = model_draw_far(instance, &under_aim, &object->flags);
    // A model that was not drawn, or an object already removed, must not become the gun's target.
    if (drawn && under_aim && (object->flags & OBJ_FLAG_DEAD) == 0 && object->id != 0) {
        gun_target_offer(object, instance->distance, lock);
    }
}

int32_t rail_object_centre(const GameObject* object, const ModelInstance& instance, intptr_t argument) {
    if (object->id == 0) return ANSWER_NONE;
    *reinterpret_cast<Vec3*>(argument) = instance.world_centre;
    return 0;
}

void rail_object_transform(ModelInstance* instance) {
    if (flight_mode == FLIGHT_RAIL) model_update_transform_far(instance);
}

// Wrapping keeps the offset short across the map's seam.
Vec3 rail_object_offset(const Vec3& a, const Vec3& b) {
    return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)};
}
