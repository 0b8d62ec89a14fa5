// The player's missile in rail flight (made by the launch while the game
// flies the rail path): it flies along the tunnel, straight or homing on
// its target as the terrain missile does, and ends, with an explosion on
// the path, when it reaches its target, leaves the path or the tunnel, or
// after RAIL_MISSILE_LIFE ticks. A target that is destroyed in flight (or
// answers that it has no centre) leaves it flying straight.
//
// It keeps the use of its model record the launch took until it is
// destroyed. It never touches the viewer in the path-object list.
#pragma once

#include <cstdint>

#include "world/weapons/player_missile.h"

constexpr int32_t RAIL_MISSILE_LIFE = 384;  // ticks

struct RailMissile {
    PlayerMissile missile;  // the flight state the homing steps share
    int32_t path_parameter;
    int32_t path_id;
    int32_t span;  // sections
    int32_t life;  // ticks
};

int32_t objtype_handle_homing_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// One update's flight along the path.
void objtype_steer_missile(RailMissile* missile, int32_t ticks);
