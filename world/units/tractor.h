// Forces on the player: the tractor (type 33), a gun emplacement whose
// pull, while switched on, draws the player toward it with a looping hum;
// the path tractor (types 2 and 3, one handler), a tractor that walks an
// object path and switches its pull on once its item has been collected;
// and the gravity well (type 37), which pulls or pushes the player within
// its range.
//
// A pull is the factor times the depth inside the range in whole units,
// worked out in 64 bits and then clamped, so a large factor still pulls.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/units/objpath.h"
#include "world/weapons/gun_timer.h"

constexpr uint32_t TRACTOR_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t TRACTOR_DEF_HEIGHT = 0x40;
constexpr uint32_t TRACTOR_DEF_YAW = 0x44;
constexpr uint32_t TRACTOR_DEF_ANIM = 0x48;
constexpr uint32_t TRACTOR_DEF_GUN = 0x50;
constexpr uint32_t TRACTOR_DEF_PULL_WORD = 0x60;
constexpr uint32_t TRACTOR_DEF_PULL_RANGE = 0x64;
constexpr uint32_t TRACTOR_DEF_PULL_FACTOR = 0x68;
constexpr uint32_t PATH_TRACTOR_DEF_SPEED = 0x6c;
constexpr uint32_t TRACTOR_SLOT_PROJECTILE = 5;
constexpr uint32_t PATH_TRACTOR_SLOT_PATH = 6;
constexpr Angle TRACTOR_FACING_OFFSET = 0x400;  // the model faces a quarter turn back of its yaw
constexpr int32_t TRACTOR_PULL_ON = 2;          // bit 1 of the pull word
constexpr int32_t TRACTOR_PULL_LIMIT = 1000;
constexpr int32_t TRACTOR_HUM_CHANNEL = 5;
constexpr int TRACTOR_HUM_DISTANCE_SHIFT = 11;
constexpr int32_t TRACTOR_CHANNEL_NONE = -1;
constexpr int32_t PATH_TRACTOR_CHECK_PERIOD = 30;
constexpr int32_t PATH_TRACTOR_CHECK_DONE = 0x40000000;

constexpr uint32_t WELL_DEF_YAW = 0x38;
constexpr uint32_t WELL_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t WELL_DEF_FLAGS = 0x40;
constexpr uint32_t WELL_DEF_RANGE = 0x44;
constexpr uint32_t WELL_DEF_STRENGTH = 0x48;
constexpr int32_t WELL_ACTIVE = 2;  // bit 1 of the flags
constexpr int32_t WELL_PULL_LIMIT = 400;

struct Tractor {
    Actor actor;
    Vec3 position;
    GunTimer gun;
    FrameSequence animation;
    int32_t pull_word;  // 0: no pull and no hum; TRACTOR_PULL_ON set: pulls
    Fixed pull_range;
    int32_t pull_factor;
    Vec3 pull;              // the push last applied
    int32_t sound_channel;  // TRACTOR_CHANNEL_NONE: no hum
    Fixed height;
};

struct PathTractor {
    Tractor tractor;
    Fixed speed;  // a tick
    PathFollower path;
    Vec3 heading;
    int32_t check_countdown;
};

struct GravityWell {
    Actor actor;
    int32_t flags;
    Fixed range;
    int32_t strength;  // positive pulls, negative pushes
    Vec3 position;
};

int32_t objtype_handle_tractor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_step_tractor(Tractor* tractor, int32_t ticks);
int32_t objtype_handle_path_tractor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_gravity_well(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

// (factor x (range - distance)) >> 16 in 64 bits, clamped to -limit..limit;
// 0 at or beyond the range.
int32_t tractor_pull_strength(int32_t factor, Fixed range, Fixed distance, int32_t limit);
