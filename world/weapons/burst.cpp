// Explosions.
#include "world/weapons/burst.h"

#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "world/effects/effects.h"
#include "world/grid/grid.h"
#include "world/objects/base.h"
#include "world/player/player.h"

namespace {

Explosion* as_explosion(GameObject* object) { return reinterpret_cast<Explosion*>(object); }

// The base create runs first, and the dead flag is then added to the flags it left. Everything
// needed is copied out of the spawn block, which lives on the stack of explosion_spawn.
void create(Explosion* e, const SpawnRecord* spawn) {
    objtype_handle_base(OBJ_MSG_CREATE, &e->head, 0, reinterpret_cast<intptr_t>(spawn));
    e->head.flags |= OBJ_FLAG_DEAD;
    const auto* block = static_cast<const ExplosionSpawnBlock*>(spawn->definition);
    e->model_record = block->model_record;
    // This use is paired with the release in destroy. A null record takes none, and destroy skips
    // it too.
    if (e->model_record) e->model_record->use_count += 1;
    const ModelHeader* model = model_of_record(e->model_record);
    model_init_instance(&e->instance, model, nullptr, EXPLOSION_LOD_DISTANCE);
    e->instance.object_to_world = block->transform;
    e->instance.radius = block->radius;
    e->life = explosion_life(model);
    // Gives the instance a viewer distance from the start, before any transform message has
    // refreshed it.
    e->instance.distance = vec3_distance_xz_fast(player_position, block->transform.position);
}

// The animation state goes first, while the record that supplies the model is still held. Clearing
// the pointer keeps a repeated destroy from giving the same use back twice.
void destroy(Explosion* e) {
    model_release_anim_state(&e->instance);
    if (e->model_record) resident_record_release(e->model_record);
    e->model_record = nullptr;
}

}  // namespace

// The life is the count word of the list the first material's fourth word
// names: the colours of an animated colour, the texel blocks of a textured
// level list, the frames of an animated texture. The other kinds hold a
// colour or texels there, not a list, so they (and a model without
// materials) get the default.
int32_t explosion_life(const ModelHeader* model) {
    // Both tests must come before materials[0] is touched.
    if (model == nullptr || model->material_count <= 0) return EXPLOSION_LIFE_DEFAULT;
    const ModelMaterial& first = model->materials[0];
    switch (material_kind(first)) {
        case MATERIAL_COLOUR_ANIM:
        case MATERIAL_TEXTURE_LOD:
        // The count is used as it stands: a list of 0 entries makes the explosion go at its first
        // update.
        case MATERIAL_TEXTURE_ANIM: return first.list_count;
        default: return EXPLOSION_LIFE_DEFAULT;
    }
}

// The use of the record is taken in create, not here. Block and spawn are locals, so they serve
// only for the duration of obj_create.
uint32_t explosion_spawn(StreamRecord* model_record, const Mat43& transform, Fixed radius, uint32_t owner_id) {
    if (model_record == nullptr) return 0;
    ExplosionSpawnBlock block{EXPLOSION_KIND, model_record, transform, radius};
    const SpawnRecord spawn{objtype_handle_burst, nullptr, &block, nullptr};
    return obj_create(&spawn, owner_id);
}

int32_t objtype_handle_burst(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Explosion* e = as_explosion(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(Explosion));
        case OBJ_MSG_CREATE: create(e, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE:
            e->life -= 1;  // once a frame, whatever the ticks
            // With the default life of 8, eight updates bring it to 0 and the ninth to -1, which
            // removes the object.
            if (e->life < 0) obj_remove(object);
            return 0;
        case OBJ_MSG_DRAW: {
            // The aim result is dropped and gun_target_offer is not called, so an explosion under
            // the crosshair does not become the auto-target.
            uint8_t under_aim = 0;
            model_draw(&e->instance, &under_aim, &object->flags);
            return 0;
        }
        case OBJ_MSG_GRID:
            // The explosion still enters the grid with its radius, and the answer of the insertion
            // goes straight to player_rammed.
            player_rammed(grid_insert(object, &e->instance.world_centre, e->instance.radius, 0, 0));
            return 0;
        case OBJ_MSG_GET_CENTRE:
            // With id 0 the caller's vector is left unwritten, so the answer must be checked
            // before the vector is used.
            if (object->id == 0) return ANSWER_NONE;
            *reinterpret_cast<Vec3*>(argument) = e->instance.world_centre;
            return 0;
        case OBJ_MSG_TRANSFORM: model_update_transform(&e->instance); return 0;
        case OBJ_MSG_DESTROY: destroy(e); return 0;
        case OBJ_MSG_HIT_TEST: return ANSWER_NONE;
        // Answered here so that the base handler does not act on them; the hit points always read
        // 0.
        case OBJ_MSG_POST_UPDATE:
        case OBJ_MSG_RADAR:
        case OBJ_MSG_GET_HP: return 0;
        default: return objtype_handle_base(message, object, zero, argument);
    }
}

// Adding fields to Explosion beyond the size of a pool item stops the build here.
static_assert(sizeof(Explosion) <= OBJECT_POOL_ITEM_BYTES, "an explosion fits one object-pool item");
