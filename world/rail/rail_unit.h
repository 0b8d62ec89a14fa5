// The rail unit (object type 26): an armed model on the tunnel wall. It
// waits unplaced until its path starts (the gate's OBJ_MSG_RAIL_ENTER, or
// at once when it is made while its path is flown), then, while its path
// is the current one, animates and fires rail projectiles at the viewer
// while it is ahead of the player and within its gun range. It is drawn
// and collided through the path-object list, and plotted on the radar's
// path view.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"

constexpr int32_t RAIL_UNIT_KIND = 26;

// Its ActorDef words (the moving unit's follow them) and resource slot.
constexpr uint32_t RAIL_UNIT_RADAR_COLOUR = 0x38;
constexpr uint32_t RAIL_UNIT_FACING = 0x3C;
constexpr uint32_t RAIL_UNIT_HIT_POINTS = 0x40;
constexpr uint32_t RAIL_UNIT_RING_POSITION = 0x44;
constexpr uint32_t RAIL_UNIT_SECTION = 0x48;
constexpr uint32_t RAIL_UNIT_PATH_ID = 0x4C;
constexpr uint32_t RAIL_UNIT_FRAME_PERIOD = 0x50;
constexpr uint32_t RAIL_UNIT_ANIM_MODE = 0x54;
constexpr uint32_t RAIL_UNIT_PING_PONG = 0x58;
constexpr uint32_t RAIL_UNIT_GUN_RANGE = 0x5C;
constexpr uint32_t RAIL_UNIT_SHOT_DAMAGE = 0x60;
constexpr uint32_t RAIL_UNIT_GUN_PERIOD = 0x64;
constexpr uint32_t RAIL_UNIT_DEF_BYTES = 0x68;
constexpr uint32_t RAIL_UNIT_SLOT_PROJECTILE = 5;

enum RailAnimMode : int32_t {
    RAIL_ANIM_BACKWARD = -1,
    RAIL_ANIM_STILL = 0,
    RAIL_ANIM_FORWARD = 1,
};

struct RailUnit {
    Actor actor;
    StreamRecord* projectile;  // the projectile's model record, or null
    uint16_t radar_colour;
    Angle facing;
    Angle ring_position;
    int32_t path_parameter;  // section << 16
    int32_t path_id;
    int32_t unplaced;      // 1 until placed on the path
    int32_t frame_period;  // ticks, at least 1
    int32_t mode;          // RailAnimMode by sign
    int32_t frame;
    int32_t frame_count;  // 0: not animated
    int32_t frame_time;
    int32_t ping_pong;
    int32_t span;  // sections
    int32_t gun_range;
    int32_t shot_damage;
    int32_t gun_period;
    int32_t gun_timer;
    int32_t has_gun;
};

int32_t objtype_handle_path_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

// The shared steps of the wall and the moving unit.
void rail_unit_create(RailUnit* unit, intptr_t argument);
// One update: the animation and the gun, while the unit is placed and its
// path is flown.
void rail_unit_update(RailUnit* unit, int32_t ticks);
// Whether its path is already flown (the gate's entry message has passed).
bool rail_unit_path_started(const RailUnit* unit);
int32_t rail_unit_section(const RailUnit* unit);

// One update's animation steps: forward or backward by one frame each
// time the frame time passes the period, wrapping or, for a ping-pong
// unit, turning at the ends.
void objtype_step_path_unit_frames(RailUnit* unit, int32_t ticks);
// Whether a unit at section s fires while the player is at section c:
// ahead of the player and within range.
bool rail_unit_in_range(int32_t s, int32_t c, int32_t range);
