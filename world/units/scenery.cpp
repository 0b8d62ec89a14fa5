/*
 * Handles the messages of still scenery and of the floating beacon, both of them bare Actors with
 * no fields of their own. Scenery acts only at creation, when it is set on the ground facing its
 * def's yaw, and leaves the rest to the base actor. The beacon answers create, update, draw and
 * post-update itself: its create flags it dead, so those messages must not reach the base handler
 * as they stand. Its position lives only in the instance matrix, which each update reads, changes
 * and writes back.
 */
#include "world/units/scenery.h"

#include "engine/memory/mem.h"
#include "render/model/model_draw.h"
#include "render/model/model_order.h"
#include "world/actors/actor.h"
#include "world/objects/place.h"
#include "world/player/player.h"
#include "world/units/unit.h"

namespace {

Actor* as_actor(GameObject* object) { return reinterpret_cast<Actor*>(object); }

void create_scenery(Actor* a, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &a->head, 0, argument);
    const ActorDef* def = unit_def(unit_spawn(argument));
    Vec3 position = unit_start_position(def);
    const Vec3 facing = unit_heading(actordef_word(def, SCENERY_DEF_YAW));
    obj_place_on_ground(&position, &facing, &a->instance.object_to_world);
    a->hit_points = actordef_word(def, SCENERY_DEF_HIT_POINTS);
    a->flags2 |= ACTOR_GROUND_STANDING;
}

int32_t scenery_message(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    if (message == OBJ_MSG_CREATE) {
        create_scenery(as_actor(object), argument);
        return 0;
    }
    // The size request lands here too, and the base actor's answer serves because scenery adds no
    // fields.
    return objtype_handle_actor(message, object, zero, argument);
}

// --- the beacon ------------------------------------------------------------------

// Its far model is the one of slot 4 (the actor's wreck slot), chosen by
// the instance's own level-of-detail test; an empty slot keeps the near
// model at every distance.
void create_beacon(Actor* a, intptr_t argument) {
    objtype_handle_actor(OBJ_MSG_CREATE, &a->head, 0, argument);
    Vec3 position;
    model_get_position(&position, &a->instance);
    // Holds only until the first update, which replaces y with a height taken from the player.
    unit_set_height(&position, BEACON_START_HEIGHT);
    model_set_position(position, &a->instance);
    if (a->wreck_model) {
        // A viewer distance, not a definition word: no build scaling.
        model_switch_model(&a->instance, a->instance.near_model, a->wreck_model, BEACON_FAR_DISTANCE);
        a->instance.lod_distance = BEACON_FAR_DISTANCE;
    }
    // The flag does not end the beacon, because its handler swallows the post-update message and
    // updates without testing for death.
    a->head.flags |= OBJ_FLAG_DEAD;  // hit tests pass it by
    a->hit_points = 0;
}

void update_beacon(Actor* a) {
    Vec3 position;
    model_get_position(&position, &a->instance);
    // The marker rises with distance: with the player at 1.0 and the beacon 2.0 away, y is 1.0 +
    // 0.125 + 0.09375. The sum is made in 64 bits and then saturated.
    position.y = fix_saturate(int64_t{player_position.y} + (a->instance.distance >> BEACON_DISTANCE_RISE_SHIFT) +
                              BEACON_PLAYER_HEIGHT);
    model_set_position(position, &a->instance);
}

// Drawn, but never offered as a target.
void draw_beacon(Actor* a) {
    ModelInstance* inst = &a->instance;
    model_update_camera_matrix(inst);
    // Filled in by model_prepare_view and then ignored, which is what keeps the beacon from
    // becoming a target.
    uint8_t under_aim = 0;
    if (!model_prepare_view(inst, &under_aim, BEACON_DRAW_RANGE)) return;
    model_sort_faces(inst);
    model_draw_faces(inst);
}

}  // namespace

int32_t objtype_handle_scenery(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return scenery_message(message, object, zero, argument);
}

int32_t objtype_handle_scenery_ground(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return scenery_message(message, object, zero, argument);
}

int32_t objtype_handle_beacon(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    Actor* a = as_actor(object);
    switch (message) {
        case OBJ_MSG_CREATE: create_beacon(a, argument); return 0;
        case OBJ_MSG_UPDATE: update_beacon(a); return 0;
        case OBJ_MSG_DRAW: draw_beacon(a); return 0;
        case OBJ_MSG_POST_UPDATE: return 0;  // never dies
        default: return objtype_handle_actor(message, object, zero, argument);
    }
}
