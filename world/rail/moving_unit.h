// The moving rail unit (object type 30): a rail unit that stands on the
// path's centre line and, once the player's section comes within its
// trigger distance, travels along the path to its end parameter, turned
// by its facing word and swaying sideways and up and down. Everything
// else it does as the rail unit.
#pragma once

#include <cstdint>

#include "world/rail/rail_unit.h"

constexpr int32_t MOVING_UNIT_KIND = 30;

// Its ActorDef words after the rail unit's.
constexpr uint32_t MOVING_UNIT_SPEED = 0x68;
constexpr uint32_t MOVING_UNIT_TRAVEL = 0x6C;
constexpr uint32_t MOVING_UNIT_TRIGGER = 0x70;
constexpr uint32_t MOVING_UNIT_SWAY_RATE = 0x74;
constexpr uint32_t MOVING_UNIT_SWAY_AMPLITUDE = 0x78;
constexpr uint32_t MOVING_UNIT_SIDE_FACTOR = 0x7C;
constexpr uint32_t MOVING_UNIT_SIDE_OFFSET = 0x80;
constexpr uint32_t MOVING_UNIT_UP_FACTOR = 0x84;
constexpr uint32_t MOVING_UNIT_UP_OFFSET = 0x88;
constexpr uint32_t MOVING_UNIT_DEF_BYTES = 0x8C;

constexpr int MOVING_UNIT_SPEED_SHIFT = 9;      // path parameter units a tick: value x 512
constexpr int MOVING_UNIT_SWAY_RATE_SHIFT = 1;  // rate x 2
constexpr int32_t MOVING_UNIT_SWAY_DIVISOR = 8;

struct MovingRailUnit {
    RailUnit unit;
    int32_t speed;          // path parameter units a tick
    int64_t end_parameter;  // start + travel x 65536
    int32_t trigger;        // sections
    int32_t sway_rate;
    Fixed sway_amplitude;
    int32_t side_factor, side_offset;
    int32_t up_factor, up_offset;
    int32_t sway_phase;
    Vec3 path_position;
    int32_t moving;
};

int32_t objtype_handle_moving_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// One update's travel and sway (rail flight, its path flown).
void objtype_move_rail_unit(MovingRailUnit* unit, int32_t ticks);
