// Vehicles that walk an object path for ever: the path vehicle (type 20),
// whose wheels turn with the distance driven and which fires a shot after
// each pause while the player is in range; its tilted form (21), which
// follows the ground's slope; the morphing vehicle (40), which changes
// model, speed, hit points and path once the player collects its item,
// and its armed form (4), whose gun works only after the change; the path
// tumbler (16), which spins about three axes as it goes.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/units/objpath.h"
#include "world/weapons/gun_timer.h"

constexpr int32_t PATH_VEHICLE_MIN_PAUSE = 20;
constexpr int32_t PATH_VEHICLE_PERIOD_MASK = 31;  // the shot comes 0..31 ticks after a pause
constexpr int32_t MORPH_CHECK_MASK = 255;         // the first look at variable 19 after 0..255 ticks

// ActorDef words.
constexpr uint32_t PATH_VEHICLE_DEF_SPEED = 0x40;
constexpr uint32_t PATH_VEHICLE_DEF_RANGE = 0x44;  // also the shot travel
constexpr uint32_t PATH_VEHICLE_DEF_PAUSE = 0x48;
constexpr uint32_t PATH_VEHICLE_DEF_HIT_POINTS = 0x4c;
constexpr uint32_t PATH_VEHICLE_DEF_HEIGHT = 0x50;
constexpr uint32_t PATH_VEHICLE_DEF_FRAME_DISTANCE = 0x5c;
constexpr uint32_t PATH_VEHICLE_SLOT_PROJECTILE = 5;
constexpr uint32_t PATH_VEHICLE_SLOT_PATH = 6;

constexpr uint32_t MORPH_DEF_SPEED = 0x3c;
constexpr uint32_t MORPH_DEF_HIT_POINTS = 0x40;
constexpr uint32_t MORPH_DEF_HIT_POINTS_AFTER = 0x44;
constexpr uint32_t MORPH_DEF_HEIGHT = 0x48;
constexpr uint32_t MORPH_DEF_CHECK_PERIOD = 0x4c;
constexpr uint32_t MORPH_DEF_LOD_AFTER = 0x50;
constexpr uint32_t MORPH_DEF_SPEED_AFTER = 0x54;
constexpr uint32_t MORPH_GUNNER_DEF_GUN = 0x58;
constexpr uint32_t MORPH_GUNNER_DEF_DAMAGE = 0x68;
constexpr uint32_t MORPH_SLOT_FIRST_PATH = 5;
constexpr uint32_t MORPH_SLOT_SECOND_PATH = 6;
constexpr uint32_t MORPH_SLOT_FAR_MODEL_AFTER = 7;
constexpr uint32_t MORPH_SLOT_MODEL_AFTER = 8;
constexpr uint32_t MORPH_GUNNER_SLOT_PROJECTILE = 9;

constexpr uint32_t TUMBLER_DEF_SPEED = 0x3c;
constexpr uint32_t TUMBLER_DEF_HEIGHT = 0x44;
constexpr uint32_t TUMBLER_DEF_YAW_RATE = 0x48;
constexpr uint32_t TUMBLER_DEF_ROLL_RATE = 0x4c;
constexpr uint32_t TUMBLER_DEF_PITCH_RATE = 0x50;
constexpr uint32_t TUMBLER_DEF_ANIM = 0x54;
constexpr uint32_t TUMBLER_DEF_GUN = 0x5c;
constexpr uint32_t TUMBLER_DEF_DAMAGE = 0x6c;
constexpr uint32_t TUMBLER_SLOT_PROJECTILE = 5;
constexpr uint32_t TUMBLER_SLOT_PATH = 6;

struct PathVehicle {
    Actor actor;
    Vec3 position;
    Fixed speed;  // a tick
    Fixed height;
    GunBurstTimer gun;
    PathFollower path;
    Vec3 heading;
    int32_t frame;
    int32_t frame_count;         // 0: the model does not animate
    Fixed distance_per_frame;    // the wheels turn one frame per this distance
    Fixed distance_since_frame;  // accumulated only while the wheels turn
};

struct TiltedPathVehicle {
    PathVehicle vehicle;
    Vec3 up;
};

struct MorphVehicle {
    Actor actor;
    Vec3 position;
    Fixed speed;
    int32_t hit_points_after;
    Fixed height;
    PathFollower first_path;
    PathFollower second_path;
    Vec3 heading;
    int32_t check_countdown;
    int32_t check_period;
    const ModelHeader* model_after;      // may be null
    const ModelHeader* far_model_after;  // may be null
    Fixed lod_after;
    Fixed speed_after;
    uint8_t changed;
};

struct MorphGunner {
    MorphVehicle vehicle;
    GunTimer gun;
};

struct PathTumbler {
    Actor actor;
    Vec3 position;
    Fixed speed;
    Fixed height;
    int32_t yaw_rate;  // x64 a tick
    int32_t roll_rate;
    int32_t pitch_rate;
    int32_t yaw;  // Angle, 0..4095
    int32_t roll;
    int32_t pitch;
    PathFollower path;
    FrameSequence sequence;
    GunTimer gun;
};

int32_t objtype_handle_path_vehicle(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_path_vehicle_tilted(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_morph_vehicle(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_morph_gunner(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_path_tumbler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

void objtype_drive_path_vehicle(PathVehicle* vehicle, int32_t ticks);
// The same, on the ground's slope: answers the ground's normal.
Vec3 objtype_drive_path_vehicle_tilted(TiltedPathVehicle* vehicle, int32_t ticks);
void objtype_drive_morph_vehicle(MorphVehicle* vehicle, int32_t ticks);
void objtype_move_path_tumbler(PathTumbler* tumbler, int32_t ticks);
