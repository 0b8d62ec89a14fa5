// The rail projectile.
#include "world/rail/rail_projectile.h"

#include "engine/memory/mem.h"
#include "engine/sound/sound.h"
#include "engine/stream/resident.h"
#include "render/model/model_anim.h"
#include "render/model/model_load.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/player/player.h"
#include "world/rail/rail_object.h"

namespace {

// Fires a small model from a gun point and moves it back along the path until it times out, leaves
// the path or touches something. Spawning fills a block with a start point and a unit direction,
// and creation copies that block into the object and takes a use of the model. Updates move the
// shot and then its sound. A negative hit value marks a shot as finished, which keeps it out of
// the path-object list until it is removed.
constexpr int32_t CHANNEL_NONE = -1;
constexpr int32_t CHANNEL_TYPE_FIRST = 1;
constexpr int32_t CHANNEL_TYPE_LAST = 3;
constexpr int SOUND_DISTANCE_SHIFT = 12;

RailProjectile* as_projectile(GameObject* object) { return reinterpret_cast<RailProjectile*>(object); }

void create(RailProjectile* s, const SpawnRecord* spawn) {
    objtype_handle_base(OBJ_MSG_CREATE, &s->head, 0, reinterpret_cast<intptr_t>(spawn));
    const auto* block = static_cast<const RailProjectileSpawnBlock*>(spawn->definition);
    s->model_record = block->model_record;
    // The caller's record is shared, so the shot counts its own use here; destruction gives it
    // back.
    if (s->model_record) s->model_record->use_count += 1;
    model_init_instance(&s->instance, model_of_record(s->model_record), nullptr, RAIL_LOD_DISTANCE);
    // Enlarged before the span is worked out below, so the shot is listed over as many sections as
    // its larger radius covers: 0x400 becomes 0x1000.
    s->instance.radius = fix_mul(s->instance.radius, RAIL_SHOT_RADIUS_SCALE);
    // The shot is not turned to its direction: later moves change the position alone.
    mat43_identity(&s->instance.object_to_world);
    s->position = block->position;
    s->direction = block->direction;
    s->path_parameter = block->path_parameter;
    s->path_id = block->path_id;
    s->hit_value = block->hit_value;
    // A speed of 16 becomes 1024 a tick, so 128 ticks carry the shot 131072, or 2.0 in fixed
    // point.
    s->speed = fix_saturate(int64_t{block->speed} << SPEED_SHIFT);
    s->life = 0;
    s->span = path_sections_for_length(s->instance.radius);
    const int32_t sound = s->model_record ? s->model_record->parameter : 0;
    s->sound_channel = CHANNEL_NONE;
    // The model record's parameter chooses the sound; a value outside 1 to 3 leaves the shot
    // silent.
    if (sound >= CHANNEL_TYPE_FIRST && sound <= CHANNEL_TYPE_LAST) {
        s->sound_channel =
            sound_start_channel(sound, static_cast<int32_t>(s->head.id), CHANNEL_START_VOLUME, CHANNEL_START_PAN);
    }
    model_set_position(s->position, &s->instance);
    // Set here as well as in the move, so the distance is valid before the first update.
    s->instance.distance = vec3_distance_xz_fast(viewer_position, s->position);
}

void update(RailProjectile* s, int32_t ticks) {
    objtype_move_projectile(s, ticks);
    // The move may just have removed the shot, so the id is tested again before its channel is
    // touched.
    if (s->sound_channel >= 0 && s->head.id != 0) {
        sound_update_channel(static_cast<int32_t>(s->head.id), s->instance.distance >> SOUND_DISTANCE_SHIFT,
                             model_get_pan(&s->instance), s->sound_channel);
    }
}

// The model use goes back here only, once, whichever way it ended.
void destroy(RailProjectile* s) {
    if (s->sound_channel >= 0) sound_release_channel(static_cast<int32_t>(s->head.id), s->sound_channel);
    // Channel and record are both cleared after their release, so a repeated destroy would release
    // neither again.
    s->sound_channel = CHANNEL_NONE;
    model_release_anim_state(&s->instance);
    if (s->model_record) resident_record_release(s->model_record);
    s->model_record = nullptr;
}

void collect(RailProjectile* s, intptr_t path_id) {
    // A shot that has touched something keeps its id until the post-update, so the hit value has
    // to be tested too, or it could be collided again.
    if (path_id != s->path_id || s->hit_value < 0 || s->head.id == 0) return;
    path_queue_object(&s->head, s->path_parameter, s->span, s->instance.radius, &s->instance.world_centre, s->hit_value,
                      false);
}

void end(RailProjectile* s) {
    // Marked before the removal, so that both the hit value and the removal say the shot is over.
    s->hit_value = RAIL_SHOT_ENDING;
    obj_remove(&s->head);
}

}  // namespace

uint32_t objtype_spawn_projectile(const ModelInstance* shooter, uint32_t owner, StreamRecord* resource,
                                  int32_t path_parameter, Fixed speed, const Vec3& target, int32_t path_id,
                                  int gun_vertex, int32_t damage) {
    if (resource == nullptr || shooter == nullptr) return 0;
    RailProjectileSpawnBlock block{};
    block.kind = RAIL_SHOT_KIND;
    block.model_record = resource;
    model_gun_point(shooter, gun_vertex, &block.position);
    // Aimed from the gun point rather than the shooter's centre, so the gun point must be known
    // first. The target is where it was at this moment: the shot does not home.
    block.direction = rail_object_offset(target, block.position);
    vec3_normalise(&block.direction);
    block.path_parameter = path_parameter;
    block.path_id = path_id;
    block.speed = speed;
    // Must not be negative: a negative hit value means the shot is to end, and its first
    // post-update would remove it.
    block.hit_value = damage;
    // Block and spawn record live on this stack frame, so creation copies the fields it needs and
    // keeps no pointer to either.
    const SpawnRecord spawn{objtype_handle_projectile, nullptr, &block, nullptr};
    return obj_create(&spawn, owner);
}

void objtype_move_projectile(RailProjectile* s, int32_t ticks) {
    s->life = fix_saturate(int64_t{s->life} + ticks);
    // At 4 ticks an update, the 32nd update reaches 128 and still moves; the 33rd ends the shot.
    if (s->life > RAIL_SHOT_LIFE) {
        end(s);
        return;
    }
    const Fixed step = fix_saturate(int64_t{s->speed} * ticks);
    // The path parameter follows the position, so the shot is listed in the section it has
    // reached. Once off the path it is removed without moving its model.
    if (path_track_back(&s->position, s->direction, &s->path_parameter, step)) {
        end(s);
        return;
    }
    model_set_position(s->position, &s->instance);
    s->instance.distance = vec3_distance_xz_fast(viewer_position, s->position);
}

int32_t objtype_handle_projectile(uint32_t message, GameObject* object, int32_t, intptr_t argument) {
    RailProjectile* s = as_projectile(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(RailProjectile));
        case OBJ_MSG_CREATE: create(s, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_UPDATE: update(s, static_cast<int32_t>(argument)); return 0;
        case OBJ_MSG_POST_UPDATE:
            // Removes a shot that the damage message marked. That message only sets the mark, so
            // the object is still there while its contact is being handled.
            if (s->hit_value < 0 && object->id != 0) obj_remove(object);
            return 0;
        case OBJ_MSG_GET_CENTRE: return rail_object_centre(object, s->instance, argument);
        case OBJ_MSG_TRANSFORM: rail_object_transform(&s->instance); return 0;
        case OBJ_MSG_DESTROY: destroy(s); return 0;
        case OBJ_MSG_PATH_COLLECT: collect(s, argument); return 0;
        case OBJ_MSG_PATH_DRAW: rail_object_draw(object, &s->instance, false); return 0;
        // A contact ends it: it hurts once, not every frame of the contact.
        case OBJ_MSG_DAMAGE: s->hit_value = RAIL_SHOT_ENDING; return 0;
        default: return 0;
    }
}

static_assert(sizeof(RailProjectile) <= OBJECT_POOL_ITEM_BYTES, "a rail projectile fits one object-pool item");
