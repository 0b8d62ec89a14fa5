// The rail gate (object type 25): a ground object in terrain flight that
// starts rail flight when the player flies through it. Flown into along
// its axis (within about 20 degrees) it lets the player through, and
// within RAIL_GATE_TRIGGER_DISTANCE of its point it starts its path, its
// texture sets and the map marker's span, once; flown into at a wider
// angle it pushes the player away and jolts the craft. It cannot be
// destroyed.
//
// Resource slots: 5 the path data ("Cmap"), 6 the marker path ("Caph"),
// 7 onward the texture sets ("Ctut", at most 16).
#pragma once

#include <cstdint>

#include "world/objects/actor.h"
#include "world/units/objpath.h"

constexpr int32_t RAIL_GATE_KIND = 25;

// Its ActorDef words and resource slots.
constexpr uint32_t RAIL_GATE_FACING = 0x38;
constexpr uint32_t RAIL_GATE_HIT_VALUE = 0x3C;
constexpr uint32_t RAIL_GATE_PATH_ID = 0x40;
constexpr uint32_t RAIL_GATE_DEF_BYTES = 0x44;
constexpr uint32_t RAIL_GATE_SLOT_PATH = 5;
constexpr uint32_t RAIL_GATE_SLOT_MARKER = 6;
constexpr uint32_t RAIL_GATE_SLOT_SETS = 7;

constexpr Fixed RAIL_GATE_TRIGGER_DISTANCE = 0x1800;  // 0.09375
constexpr Fixed RAIL_GATE_PASS_COS = 0xF08F;          // about cos 20 degrees
constexpr Fixed RAIL_GATE_PUSH = 0x4E20;
constexpr int RAIL_GATE_PUSH_DAMAGE_SHIFT = 3;  // a push hurts hit value / 8
constexpr uint16_t RAIL_GATE_FLASH = 0x4340;

struct RailGate {
    Actor actor;
    int32_t hit_value;
    const ResourceRefList* resources;
    int32_t path_id;
    PathPoint point;       // the gate's map point
    PathPoint marker_end;  // where the marker path ends (the gate point without one)
    int32_t fired;         // it has started rail flight (or tried to): it acts once
};

int32_t objtype_handle_path_trigger(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// Starts the gate's path with its texture sets; false (nothing changes)
// without usable path data in slot 5.
bool objtype_path_trigger_start(const RailGate* gate);
