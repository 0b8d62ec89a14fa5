// Hover craft: they hold a fixed height above the ground and steer freely.
// The hover raider (type 36) intercepts the player, opens, fires, closes
// and flies home, n + 2 times for a def's n attack repeats, then leaves;
// the hover chaser (type 47) chases the player on a leash round its home
// and fires straight ahead while it closes in.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/actor.h"
#include "world/weapons/gun_timer.h"

constexpr Fixed HOVER_RAIDER_TOP_STEP = 4 * FIX_ONE;  // steering slows inside 4.0
constexpr int HOVER_RAIDER_STEP_SHIFT = 6;            // a 64th of that a tick
constexpr Fixed HOVER_RAIDER_HOME_REACH = FIX_ONE;
constexpr int32_t HOVER_RAIDER_CHANNEL = 4;  // its looping engine sound
constexpr int HOVER_RAIDER_SOUND_SHIFT = 11;
constexpr int32_t HOVER_CHASER_MIN_PERIOD = 20;

constexpr uint32_t HOVER_RAIDER_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t HOVER_RAIDER_DEF_HEIGHT = 0x40;
constexpr uint32_t HOVER_RAIDER_DEF_GUN = 0x4c;
constexpr uint32_t HOVER_RAIDER_DEF_OPEN_TIME = 0x5c;
constexpr uint32_t HOVER_RAIDER_DEF_FIRE_DURATION = 0x60;
constexpr uint32_t HOVER_RAIDER_DEF_ATTACKS = 0x64;
constexpr uint32_t HOVER_RAIDER_DEF_ATTACK_DISTANCE = 0x68;

constexpr uint32_t HOVER_CHASER_DEF_ACCELERATION = 0x3c;
constexpr uint32_t HOVER_CHASER_DEF_SPEED = 0x40;
constexpr uint32_t HOVER_CHASER_DEF_HIT_POINTS = 0x44;
constexpr uint32_t HOVER_CHASER_DEF_UPRIGHT = 0x48;
constexpr uint32_t HOVER_CHASER_DEF_HEIGHT = 0x4c;
constexpr uint32_t HOVER_CHASER_DEF_LEASH = 0x50;
constexpr uint32_t HOVER_CHASER_DEF_GUN = 0x54;
constexpr uint32_t HOVER_CHASER_DEF_DAMAGE = 0x64;
constexpr uint32_t HOVER_CHASER_DEF_AIM_MODE = 0x68;
constexpr uint32_t HOVER_SLOT_PROJECTILE = 5;

enum HoverRaiderState : int32_t {
    HOVER_APPROACHING = 0,
    HOVER_OPENING = 1,
    HOVER_FIRING = 2,
    HOVER_CLOSING = 3,
    HOVER_RETURNING = 4,
    HOVER_LEAVING = 5,
};

struct HoverRaider {
    Actor actor;
    int32_t state;  // HoverRaiderState
    Vec3 home;
    Vec3 position;
    Vec3 forward;
    Vec3 tilt;
    Fixed height;
    GunTimer gun;
    int32_t frame;
    int32_t frame_count;  // 0: the model does not animate
    int32_t ticks_per_frame;
    int32_t state_timer;
    int32_t fire_duration;
    int32_t attacks_left;
    Fixed attack_distance;
    int32_t sound_channel;  // negative: none
};

struct HoverChaser {
    Actor actor;
    Vec3 home;
    Vec3 position;
    Vec3 heading;
    Fixed speed;
    Vec3 velocity;
    Fixed acceleration;
    Fixed leash;
    int32_t upright;
    Fixed height;
    Vec3 up;
    GunTimer gun;
};

int32_t objtype_handle_hover_raider(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_hover_chaser(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_step_hover_raider(HoverRaider* raider, int32_t ticks);
void objtype_fly_hover_chaser(HoverChaser* chaser, int32_t ticks);
