// The objects that move a mission on by removing themselves (which runs
// their "Cact" record's unload script with argument 1): the item wait
// (type 15), which consumes a collected item and fires after a delay, the
// proximity trigger (type 45), which fires when the player comes near,
// and the arrival trigger (type 48), which fires when the unit of a target
// slot arrives. The sky placer (type 18) puts a billboard into the sky and
// goes. Type 38 answers 0 to everything, so nothing of it is ever made.
//
// These four are no actors: they are never in the grid, never hit and
// never drawn.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/obj.h"

constexpr uint32_t TRIGGER_DEF_WORD_A = 0x24;  // awaited index, radius, reach, azimuth
constexpr uint32_t TRIGGER_DEF_WORD_B = 0x28;  // delay x1024, target slot, elevation
constexpr int ITEM_WAIT_DELAY_SHIFT = 10;
constexpr int32_t ITEM_WAIT_CONSUMED = -1;
constexpr uint32_t SKY_PLACER_SLOT_IMAGE = 0;

struct ItemWait {
    GameObject head;
    int32_t awaited;
    int32_t check_countdown;  // negative once the item has been consumed
    int32_t delay;
};

struct ProximityTrigger {
    GameObject head;
    Vec3 position;
    Fixed radius;
};

struct ArrivalTrigger {
    GameObject head;
    Vec3 position;
    Fixed reach;
    int32_t slot;
};

int32_t objtype_handle_item_wait(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_proximity_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_arrival_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_skyobj_placer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_null(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
