// Drones: small craft made by code only (no type number), which a drone
// hive launches while it has drones in stock. They swarm round the hive
// and, while the player is within the hive's attack range, now and then
// make a zigzag attack run at the player, after which they are spent. A
// drone killed gives its hive one drone back.
//
// A drone holds a use of its model record from its creation until it is
// swept, as a shot holds its projectile.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "engine/maths/rng.h"
#include "render/model/model_instance.h"
#include "world/objects/actor.h"

struct StreamRecord;

constexpr int32_t DRONE_KIND = 2;
constexpr uint16_t DRONE_RADAR_COLOUR = 0x7DE0;  // orange
constexpr Fixed DRONE_LOD_DISTANCE = 6 * FIX_ONE;
constexpr RngRange DRONE_SPEED_RANGE{0x8000, 0x7FFF};  // x64: 0.5 up to just under 1.0
constexpr RngRange DRONE_HIT_POINTS_RANGE{5, 3};

enum DroneMode : int32_t {
    DRONE_SWARMING = 0,
    DRONE_ATTACKING = 1,
};

// What a drone hive shares with its drones: the hive fills and redraws
// these, its drones read them (and give a killed drone back to the stock).
struct DroneHive {
    Vec3 position;       // the swarm centre
    Vec3 swarm_offset;   // drawn anew by the hive every update
    int32_t stock;       // drones left to launch
    RngRange zigzag;     // the zigzag period of an attack run, in ticks
    Fixed run_length;    // an attack run ends after this distance
    Fixed attack_range;  // runs start only while the player is nearer
};

// A drone hive's record begins with its Actor and then its DroneHive: the
// drones find the hive by id and read it through this head.
struct DroneHiveHead {
    Actor actor;
    DroneHive hive;
};

struct DroneSpawnBlock {
    int32_t kind;  // DRONE_KIND
    StreamRecord* model_record;
    Mat43 transform;
    int32_t unused;
    Fixed speed;  // x64
    int32_t hit_points;
};

struct Drone {
    GameObject head;
    uint16_t radar_colour;  // DRONE_RADAR_COLOUR
    ModelInstance instance;
    StreamRecord* model_record;
    int32_t mode;  // DroneMode
    Vec3 position;
    Vec3 velocity;
    Fixed speed;  // a tick
    int32_t hit_points;
    uint32_t hive_id;
    int32_t side;  // +1 or -1: which way the run turns off the line to the player
    int32_t zigzag_timer;
    int32_t zigzag_period;
    Fixed distance_flown;  // in the attack run
};

// Launches a drone from the hive model's first gun point, turned as the
// hive is; its id, or 0 when nothing was made (no "Cobj" record with a
// model, or no room).
uint32_t objtype_spawn_drone(const ModelInstance* hive_instance, uint32_t hive_id, StreamRecord* model_record);

int32_t objtype_handle_drone(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_fly_drone(Drone* drone, int32_t ticks);
