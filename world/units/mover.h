// Ground movers that need no object path: the dipper (type 31) runs along
// its heading, dips to the ground at one point and runs on; the straight
// mover (type 17) flies a straight line at a fixed altitude; the bouncer
// (type 43) falls and bounces on the terrain, tumbling and firing; the
// course pacer (type 46) stands across the course and slides sideways to
// stay in the player's line until its item is collected.
//
// None of them checks OBJ_FLAG_DEAD: a wreck goes on moving.
#pragma once

#include <cstdint>

#include "engine/maths/vec2.h"
#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/weapons/gun_timer.h"

// ActorDef words of the dipper.
constexpr uint32_t DIPPER_DEF_SPEED = 0x3c;  // x64
constexpr uint32_t DIPPER_DEF_DIP_SPEED = 0x40;
constexpr uint32_t DIPPER_DEF_HEIGHT = 0x44;
constexpr uint32_t DIPPER_DEF_HIT_POINTS = 0x48;
constexpr uint32_t DIPPER_DEF_CYCLE_TIME = 0x4c;  // ticks for the frames to run through twice
constexpr uint32_t DIPPER_DEF_RUN_UP = 0x50;
constexpr uint32_t DIPPER_DEF_YAW = 0x54;
constexpr uint32_t DIPPER_DEF_BYTES = 0x58;
constexpr Fixed DIPPER_DIP_REACH = 0x300;  // 3/256

enum DipperState : int32_t {
    DIPPER_APPROACHING = 0,
    DIPPER_DIPPING = 1,
    DIPPER_RISING = 2,
    DIPPER_RUNNING_ON = 3,
};

struct Dipper {
    Actor actor;
    Vec3 position;
    Vec3 dip_point;
    Vec3 heading;
    Fixed height;
    Fixed speed;
    Fixed dip_speed;
    int32_t ticks_per_frame;  // at least 1
    int32_t frame_timer;
    int32_t frame;
    int32_t frame_count;  // 0: the model is not animated
    int32_t state;        // DipperState
};

// ActorDef words of the straight mover.
constexpr uint32_t STRAIGHT_DEF_SPEED = 0x40;  // x64
constexpr uint32_t STRAIGHT_DEF_HIT_POINTS = 0x4c;
constexpr uint32_t STRAIGHT_DEF_ALTITUDE = 0x50;  // an absolute y
constexpr uint32_t STRAIGHT_DEF_YAW = 0x5c;
constexpr uint32_t STRAIGHT_DEF_BYTES = 0x60;

struct StraightMover {
    Actor actor;
    Vec3 position;
    Vec3 direction;
    Fixed speed;
};

// ActorDef words of the bouncer.
constexpr uint32_t BOUNCER_DEF_FALL = 0x3c;  // x64
constexpr uint32_t BOUNCER_DEF_SPEED = 0x40;
constexpr uint32_t BOUNCER_DEF_GUN_RANGE = 0x44;
constexpr uint32_t BOUNCER_DEF_SHOT_PERIOD = 0x48;
constexpr uint32_t BOUNCER_DEF_HIT_POINTS = 0x4c;
constexpr uint32_t BOUNCER_DEF_START = 0x50;  // low 12 bits the heading, the whole word the height
constexpr uint32_t BOUNCER_DEF_TUMBLE = 0x58;
constexpr uint32_t BOUNCER_DEF_BYTES = 0x5c;
constexpr int32_t BOUNCER_PERIOD_MIN = 20;
constexpr int BOUNCER_RISE_SHIFT = 3;

struct Bouncer {
    Actor actor;
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    Fixed top_height;
    int32_t bounce_strength;
    int32_t tumble_speed;
    Angle yaw, pitch, roll;
    GunTimer gun;
};

// ActorDef words of the course pacer.
constexpr uint32_t PACER_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t PACER_DEF_HEIGHT = 0x40;
constexpr uint32_t PACER_DEF_YAW = 0x44;
constexpr uint32_t PACER_DEF_YAW_RATE = 0x48;
constexpr uint32_t PACER_DEF_ROLL_RATE = 0x4c;
constexpr uint32_t PACER_DEF_PITCH_RATE = 0x50;
constexpr uint32_t PACER_DEF_ANIM = 0x54;
constexpr uint32_t PACER_DEF_GUN = 0x5c;
constexpr uint32_t PACER_DEF_SHOT_DAMAGE = 0x6c;
constexpr uint32_t PACER_DEF_AIM_MODE = 0x70;
constexpr uint32_t PACER_DEF_BYTES = 0x74;
constexpr int32_t PACER_ITEM_CHECK_PERIOD = 30;
constexpr int32_t PACER_ITEM_CHECK_NEVER = 0x40000000;
constexpr int PACER_RATE_SHIFT = 6;
constexpr int PACER_LAG_SHIFT = 3;  // each update closes an eighth of the gap

struct CoursePacer {
    Actor actor;
    Vec3 position;
    Fixed height;
    int32_t yaw_rate, roll_rate, pitch_rate;
    Angle yaw, roll, pitch;
    Vec2 base_centre;  // (z, x)
    Vec2 side;         // (z, x)
    Fixed lateral;     // smoothed
    int32_t item_check_countdown;
    uint8_t active;
    FrameSequence animation;
    GunTimer gun;
};

int32_t objtype_handle_dipper(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_straight_mover(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_bouncer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_course_pacer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

void objtype_step_dipper(Dipper* dipper, int32_t ticks);
void objtype_move_straight_mover(StraightMover* mover, int32_t ticks);
void objtype_move_bouncer(Bouncer* bouncer, int32_t ticks);
void objtype_step_course_pacer(CoursePacer* pacer, int32_t ticks);
