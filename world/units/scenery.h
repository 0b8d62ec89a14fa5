// Scenery: plain models on the ground (types 12 and 13, which behave the
// same) and the beacon (type 11), a marker floating above the player's
// height that is never hit, never dies and is never a target; beyond 1.5
// it shows the model of its slot 4.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"

constexpr uint32_t SCENERY_DEF_YAW = 0x38;
constexpr uint32_t SCENERY_DEF_HIT_POINTS = 0x3c;
constexpr Fixed BEACON_START_HEIGHT = 0x8800;   // 17/32 above the ground
constexpr Fixed BEACON_PLAYER_HEIGHT = 0x1800;  // 3/32 above the player
constexpr int BEACON_DISTANCE_RISE_SHIFT = 4;   // and a sixteenth of the distance
constexpr Fixed BEACON_FAR_DISTANCE = 0x18000;  // 1.5: the far model beyond
constexpr Fixed BEACON_DRAW_RANGE = 0x28000;    // 2.5

int32_t objtype_handle_scenery(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_scenery_ground(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_beacon(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
