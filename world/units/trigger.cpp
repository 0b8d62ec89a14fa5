/*
 * Object types that act once and then remove themselves, each driven by a handler that switches on
 * a message number. On CREATE a handler runs the base type's own creation, then copies two
 * definition words into its struct; for the item wait UPDATE counts ticks, while the two position
 * triggers test a distance on POST_UPDATE. Firing is simply obj_remove on the object's head. The
 * sky placer does its work during CREATE and keeps no state, so its first UPDATE removes it.
 * Messages a handler has no case for pass through a filter that lets the base type answer just a
 * few of them.
 */
#include "world/units/trigger.h"

#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "render/sky/skyobj.h"
#include "world/objects/actordef.h"
#include "world/objects/base.h"
#include "world/objects/resource.h"
#include "world/player/player.h"
#include "world/units/unit.h"
#include "world/weapons/target_slot.h"

namespace {

constexpr ChunkTag TAG_CBCK = chunk_tag("Cbck");
// In ticks. A look happens when the countdown drops below 0, so with 1 tick an update it comes on
// the 31st update, not the 30th.
constexpr int32_t ITEM_WAIT_CHECK_PERIOD = 30;
constexpr uint32_t MESSAGE_LAST = 31;
// The messages the root's own answers are kept for; any other a root-based
// type does not handle it answers with 0, GRID and HIT_TEST included.
constexpr uint32_t ROOT_MESSAGES[] = {4, 11, 12, 21, OBJ_MSG_DECOY, OBJ_MSG_TRIGGER};

// Only numbers 1 to 31 are filtered against the list; 0 and everything above 31 go to the base
// handler unfiltered.
bool root_answers(uint32_t message) {
    if (message < 1 || message > MESSAGE_LAST) return true;
    for (uint32_t m : ROOT_MESSAGES) {
        if (m == message) return true;
    }
    return false;
}

int32_t other_message(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    return root_answers(message) ? objtype_handle_base(message, object, zero, argument) : 0;
}

// The base creation has to run before the caller fills in its own fields, so that it cannot
// overwrite them.
const SpawnRecord* root_create(GameObject* object, intptr_t argument) {
    objtype_handle_base(OBJ_MSG_CREATE, object, 0, argument);
    return unit_spawn(argument);
}

// --- the item wait -------------------------------------------------------------

void create_item_wait(ItemWait* w, intptr_t argument) {
    const ActorDef* def = unit_def(root_create(&w->head, argument));
    w->awaited = actordef_word(def, TRIGGER_DEF_WORD_A);
    w->check_countdown = ITEM_WAIT_CHECK_PERIOD;
    // The word holds the delay times 1024: 61440 >> 10 gives 60 ticks.
    w->delay = actordef_word(def, TRIGGER_DEF_WORD_B) >> ITEM_WAIT_DELAY_SHIFT;
}

// One look at the variable an update, at most: a frame of 0 ticks waits.
void update_item_wait(ItemWait* w, int32_t ticks) {
    // A countdown of 0 or more means the item is still awaited. The period is restored before the
    // comparison, so a look that finds another item waits a full period again. On a match the -1
    // both marks the wait as consumed and, written to the variable, keeps a later look from taking
    // the same pickup twice.
    if (w->check_countdown >= 0) {
        w->check_countdown = fix_saturate(int64_t{w->check_countdown} - ticks);
        if (w->check_countdown < 0) {
            w->check_countdown = ITEM_WAIT_CHECK_PERIOD;
            if (var_get(VAR_LAST_ITEM) == w->awaited) {
                w->check_countdown = ITEM_WAIT_CONSUMED;
                var_set(VAR_LAST_ITEM, ITEM_WAIT_CONSUMED);
            }
        }
    }
    // Reached in the same update that consumed the item, so those ticks already count against the
    // delay: a delay of 2 with 3 ticks gives -1 and fires at once.
    if (w->check_countdown >= 0) return;
    w->delay = fix_saturate(int64_t{w->delay} - ticks);
    if (w->delay < 0) obj_remove(&w->head);
}

// --- the proximity and arrival triggers ------------------------------------------

void create_proximity(ProximityTrigger* t, intptr_t argument) {
    const ActorDef* def = unit_def(root_create(&t->head, argument));
    t->position = unit_start_position(def);
    t->radius = actordef_word(def, TRIGGER_DEF_WORD_A);
}

void check_proximity(ProximityTrigger* t) {
    // The comparison is strict: a player exactly at the radius does not fire it.
    if (vec3_distance_approx(player_position, t->position) < t->radius) obj_remove(&t->head);
}

void create_arrival(ArrivalTrigger* t, intptr_t argument) {
    const ActorDef* def = unit_def(root_create(&t->head, argument));
    t->position = unit_start_position(def);
    t->reach = actordef_word(def, TRIGGER_DEF_WORD_A);
    t->slot = actordef_word(def, TRIGGER_DEF_WORD_B);
}

// An empty slot, or a number outside the slots, never fires it.
void check_arrival(ArrivalTrigger* t) {
    if (target_slot_in_reach(t->slot, t->reach, t->position)) obj_remove(&t->head);
}

// --- the sky placer ------------------------------------------------------------------

// Only a backdrop record names a billboard's image: any other record in
// slot 0 places nothing.
void create_sky_placer(GameObject* object, intptr_t argument) {
    const SpawnRecord* spawn = root_create(object, argument);
    const ActorDef* def = unit_def(spawn);
    StreamRecord* image = resource_slot(spawn->resources, SKY_PLACER_SLOT_IMAGE, TAG_CBCK);
    if (image) skyobj_place(image, actordef_word(def, TRIGGER_DEF_WORD_A), actordef_word(def, TRIGGER_DEF_WORD_B));
}

}  // namespace

int32_t objtype_handle_item_wait(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    // The cast only relabels the pointer; SIZE reads nothing through it. The argument is the spawn
    // record for CREATE and the tick count for UPDATE.
    auto* w = reinterpret_cast<ItemWait*>(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(ItemWait));
        case OBJ_MSG_CREATE: create_item_wait(w, argument); return 0;
        case OBJ_MSG_UPDATE: update_item_wait(w, static_cast<int32_t>(argument)); return 0;
        default: return other_message(message, object, zero, argument);
    }
}

int32_t objtype_handle_proximity_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    auto* t = reinterpret_cast<ProximityTrigger*>(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(ProximityTrigger));
        case OBJ_MSG_CREATE: create_proximity(t, argument); return 0;
        case OBJ_MSG_POST_UPDATE: check_proximity(t); return 0;
        default: return other_message(message, object, zero, argument);
    }
}

int32_t objtype_handle_arrival_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    auto* t = reinterpret_cast<ArrivalTrigger*>(object);
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(ArrivalTrigger));
        case OBJ_MSG_CREATE: create_arrival(t, argument); return 0;
        case OBJ_MSG_POST_UPDATE: check_arrival(t); return 0;
        default: return other_message(message, object, zero, argument);
    }
}

int32_t objtype_handle_skyobj_placer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(GameObject));
        case OBJ_MSG_CREATE: create_sky_placer(object, argument); return 0;
        case OBJ_MSG_UPDATE: obj_remove(object); return 0;  // the billboard stays
        default: return other_message(message, object, zero, argument);
    }
}

int32_t objtype_handle_null(uint32_t, GameObject*, int32_t, intptr_t) { return 0; }

// SIZE reports these sizes, so a field added to a trigger that outgrows a pool item stops the
// build here.
static_assert(sizeof(ItemWait) <= OBJECT_POOL_ITEM_BYTES, "an item wait fits one object-pool item");
static_assert(sizeof(ProximityTrigger) <= OBJECT_POOL_ITEM_BYTES, "a proximity trigger fits one object-pool item");
static_assert(sizeof(ArrivalTrigger) <= OBJECT_POOL_ITEM_BYTES, "an arrival trigger fits one object-pool item");
