// The rail explosion.
#include "world/rail/rail_explosion.h"

#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/objects/base.h"
#include "world/player/player.h"
#include "world/rail/rail_object.h"
#include "world/weapons/burst.h"

namespace {

RailExplosion* as_explosion(GameObject* object) { return reinterpret_cast<RailExplosion*>(object); }

void create(RailExplosion* e, const SpawnRecord* spawn) {
    objtype_handle_base(OBJ_MSG_CREATE, &e->head, 0, reinterpret_cast<intptr_t>(spawn));
    // The block is a local of rail_explosion_spawn and is gone once that returns, so the values
    // are copied into the object here.
    const auto* block = static_cast<const RailExplosionSpawnBlock*>(spawn->definition);
    // Only the flag is set. The id stays nonzero, so broadcasts still reach the explosion until
    // its frames run out.
    e->head.flags |= OBJ_FLAG_DEAD;
    e->model_record = block->model_record;
    // A use of the explosion's own, given back in destroy, so it does not depend on the use held
    // by whoever passed the record in.
    if (e->model_record) e->model_record->use_count += 1;
    const ModelHeader* model = model_of_record(e->model_record);
    model_init_instance(&e->instance, model, nullptr, RAIL_LOD_DISTANCE);
    e->instance.object_to_world = block->transform;
    e->instance.radius = block->radius;
    e->path_parameter = block->path_parameter;
    e->path_id = block->path_id;
    e->frames_left = explosion_life(model);
    e->span = path_sections_for_length(block->radius);
    e->instance.distance = vec3_distance_xz_fast(viewer_position, block->transform.position);
}

void destroy(RailExplosion* e) {
    // The animation state goes first, while the model record is still held.
    model_release_anim_state(&e->instance);
    if (e->model_record) resident_record_release(e->model_record);
    e->model_record = nullptr;
}

void collect(RailExplosion* e, intptr_t path_id) {
    // A broadcast already skips objects with id 0; the test here also covers a message sent
    // straight to the object.
    if (path_id != e->path_id || e->head.id == 0) return;
    path_queue_object(&e->head, e->path_parameter, e->span, e->instance.radius, &e->instance.world_centre, 0, false);
}

void draw(RailExplosion* e) {
    uint8_t under_aim = 0;  // never a target
    model_draw_far(&e->instance, &under_aim, &e->head.flags);
}

}  // namespace

// Only the rotation part of the matrix is taken; the position comes from at. The answer is 0
// without a model record or when obj_create refuses.
uint32_t rail_explosion_spawn(StreamRecord* model_record, const Mat43& rotation, const Vec3& at, Fixed radius,
                              int32_t path_parameter, int32_t path_id, uint32_t owner_id) {
    if (model_record == nullptr) return 0;
    RailExplosionSpawnBlock block{};
    block.kind = RAIL_EXPLOSION_KIND;
    block.model_record = model_record;
    mat33_copy(rotation, &block.transform);
    block.transform.position = at;
    block.radius = radius;
    block.path_parameter = path_parameter;
    block.path_id = path_id;
    // The source is null because no stream record stands behind this object, so obj_remove has
    // none to free; the model record is released by destroy instead.
    const SpawnRecord spawn{objtype_handle_explosion, nullptr, &block, nullptr};
    return obj_create(&spawn, owner_id);
}

// Messages without a case answer 0 and are not passed on to the base handler, which is called only
// for CREATE. For OBJ_MSG_SIZE the object is null, so e must not be read before the switch.
int32_t objtype_handle_explosion(uint32_t message, GameObject* object, int32_t, intptr_t argument) {
    RailExplosion* e = as_explosion(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(RailExplosion));
        case OBJ_MSG_CREATE: create(e, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE:
            e->frames_left -= 1;  // once a frame, whatever the ticks
            // A count of 1 becomes 0 at the first update and the object stays; the second makes it
            // -1 and removes it. A life of N therefore lasts until update N + 1. The record itself
            // stays until the purge, so returning through it is still valid.
            if (e->frames_left < 0) obj_remove(object);
            return 0;
        case OBJ_MSG_GET_CENTRE: return rail_object_centre(object, e->instance, argument);
        case OBJ_MSG_TRANSFORM: rail_object_transform(&e->instance); return 0;
        case OBJ_MSG_PATH_COLLECT: collect(e, argument); return 0;
        case OBJ_MSG_PATH_DRAW: draw(e); return 0;
        case OBJ_MSG_DESTROY: destroy(e); return 0;
        default: return 0;
    }
}

static_assert(sizeof(RailExplosion) <= OBJECT_POOL_ITEM_BYTES, "a rail explosion fits one object-pool item");
