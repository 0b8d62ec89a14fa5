// The escort unit (type 14): the convoy vehicle the player must guard. It
// walks its path, and every so many segments it stops, sinks into the
// ground, waits and rises again, its animation running out and back. It
// files itself in a target slot, through which the slot turrets, raiders,
// slot shots and the arrival trigger find it, and it wears away while the
// player stays more than 10.0 from it.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/units/objpath.h"

constexpr Fixed ESCORT_WEAR_DISTANCE = 10 * FIX_ONE;
constexpr int32_t ESCORT_WEAR = 4;     // hit points a frame beyond that distance
constexpr int ESCORT_WAIT_SHIFT = 10;  // the wait word is x1024 ticks

constexpr uint32_t ESCORT_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t ESCORT_DEF_SPEED = 0x40;
constexpr uint32_t ESCORT_DEF_VERTICAL_SPEED = 0x44;
constexpr uint32_t ESCORT_DEF_HEIGHT = 0x48;
constexpr uint32_t ESCORT_DEF_SUNK_HEIGHT = 0x4c;
constexpr uint32_t ESCORT_DEF_STOP_INTERVAL = 0x50;
constexpr uint32_t ESCORT_DEF_WAIT = 0x54;
constexpr uint32_t ESCORT_DEF_ANIM = 0x58;
constexpr uint32_t ESCORT_DEF_SLOT = 0x60;
constexpr uint32_t ESCORT_SLOT_PATH = 5;

enum EscortState : int32_t {
    ESCORT_TRAVELLING = 0,
    ESCORT_STOPPING = 1,
    ESCORT_SINKING = 2,
    ESCORT_WAITING = 3,
    ESCORT_LEAVING = 4,
    ESCORT_RISING = 5,
};

struct EscortUnit {
    Actor actor;
    Vec3 position;
    Fixed height;
    Fixed sunk_height;
    int32_t stop_interval;  // segments between stops
    int32_t wait;           // ticks
    int32_t state;          // EscortState
    int32_t state_timer;
    int32_t next_stop;  // a count of segments taken
    int32_t segments_taken;
    Fixed speed;
    Fixed vertical_speed;
    int32_t slot;  // 0..7
    int32_t full_hit_points;
    FrameSequence sequence;
    PathFollower path;
    Vec3 heading;
};

int32_t objtype_handle_escort_unit(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_step_escort_unit(EscortUnit* unit, int32_t ticks);
