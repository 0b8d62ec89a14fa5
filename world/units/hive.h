// The drone hive (type 5): launches drones from its stock, one at a time,
// a random 0-255 ticks apart, and redraws every update the swarm offset its
// drones steer by. A drone shot down gives its place back to the stock, so
// the hive replaces it; one that flies out its attack run does not.
//
// The drones' model is the "Cobj" record of resource slot 6; with anything
// else there the hive launches nothing, and a launch that makes no drone
// keeps the stock.
#pragma once

#include <cstdint>

#include "world/units/drone.h"

constexpr uint32_t HIVE_DEF_HIT_POINTS = 0x4c;
constexpr uint32_t HIVE_DEF_HEIGHT = 0x50;
constexpr uint32_t HIVE_DEF_STOCK = 0x5c;
constexpr uint32_t HIVE_DEF_ZIGZAG_BASE = 0x64;
constexpr uint32_t HIVE_DEF_ZIGZAG_MASK = 0x68;
constexpr uint32_t HIVE_DEF_RUN_LENGTH = 0x70;
constexpr uint32_t HIVE_DEF_ATTACK_RANGE = 0x74;
constexpr uint32_t HIVE_SLOT_DRONE_MODEL = 6;
constexpr int32_t HIVE_LAUNCH_MASK = 255;                  // ticks between launches
constexpr RngRange HIVE_SWARM_OFFSET_XZ{-0x8000, 0xFFFF};  // -0.5..+0.5
constexpr RngRange HIVE_SWARM_OFFSET_Y{-0x1000, 0x1FFF};   // -1/16..+1/16

struct DroneHiveUnit {
    DroneHiveHead head;  // the actor and what the drones read
    Vec3 forward;
    int32_t launch_countdown;   // ticks
    StreamRecord* drone_model;  // slot 6's "Cobj" record, or null: no launches
};

int32_t objtype_handle_drone_hive(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_step_drone_hive(DroneHiveUnit* hive, int32_t ticks);
