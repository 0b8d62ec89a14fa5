// The enemy craft that fly on one flight model: the guard flyer (type 7)
// patrols its home point and chases the player who comes within 5.0 of
// it, firing along its heading while it closes in; the waiting flyer (6)
// and the sleeper (9) stay passive until the player collects their item
// (the sleeper also wakes when hit); the slot raider (19) alternates shots
// at the player and at the unit in its target slot; the gunship (39), an
// animated flyer, always hunts and fires whenever its gun allows.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/weapons/gun_timer.h"

constexpr Fixed FLYER_START_HEIGHT = 0x3000;     // 0.1875 above the ground
constexpr Fixed FLYER_HOME_REACH = 5 * FIX_ONE;  // beyond it from home, a hunter turns for home
constexpr Fixed FLYER_UP_HINT = 0x2000;          // 0.125: the up hint before the bank is added
constexpr int32_t FLYER_MIN_PERIOD = 20;
constexpr int32_t FLYER_PERIOD_BASE = 100;  // after each firing tick: 100..163 ticks
constexpr int32_t FLYER_PERIOD_MASK = 63;
constexpr int32_t FLYER_CHECK_PERIOD = 30;  // ticks between the waiting flyers' looks at variable 19
constexpr int FLYER_TOP_SPEED_SHIFT = 4;    // a waking sleeper gains a sixteenth of its top speed an update

enum FlyerMode : int32_t {
    FLYER_HUNTING = 0,
    FLYER_WAITING = 1,  // type 6: circles home, never fires
    FLYER_ASLEEP = 2,   // type 9: hangs still
    FLYER_AT_SLOT = 3,  // type 19: after a shot at the player
};

// ActorDef words of types 7, 6, 9 and 19.
constexpr uint32_t FLYER_DEF_STEER_GAIN = 0x3c;
constexpr uint32_t FLYER_DEF_SPEED = 0x40;  // the sleeper's top speed
constexpr uint32_t FLYER_DEF_SHOT_TRAVEL = 0x44;
constexpr uint32_t FLYER_DEF_SHOT_PERIOD = 0x48;
constexpr uint32_t FLYER_DEF_HIT_POINTS = 0x4c;
constexpr uint32_t SLEEPER_DEF_HEIGHT = 0x50;
constexpr uint32_t SLEEPER_DEF_HEADING = 0x58;
constexpr uint32_t RAIDER_DEF_AIM_MODE = 0x58;
constexpr uint32_t RAIDER_DEF_SLOT = 0x5c;
// The gunship's.
constexpr uint32_t GUNSHIP_DEF_STEER_GAIN = 0x3c;
constexpr uint32_t GUNSHIP_DEF_SPEED = 0x40;
constexpr uint32_t GUNSHIP_DEF_HIT_POINTS = 0x44;
constexpr uint32_t GUNSHIP_DEF_ANIM = 0x48;
constexpr uint32_t GUNSHIP_DEF_GUN = 0x50;

// The state the flight model moves.
struct Flight {
    Vec3 home;
    Vec3 position;
    Vec3 heading;  // kept near unit length
    Fixed speed;   // a tick
    Vec3 bank;     // an eased copy of the last steering, added to the up hint
    Fixed steer_gain;
};

struct GuardFlyer {
    Actor actor;
    int32_t mode;  // FlyerMode
    Flight flight;
    int32_t check_countdown;  // types 6 and 9
    Fixed top_speed;          // type 9
    GunTimer gun;
};

struct SlotRaider {
    GuardFlyer flyer;
    int32_t slot;
};

struct Gunship {
    Actor actor;
    Flight flight;
    FrameSequence sequence;
    GunTimer gun;
};

int32_t objtype_handle_guard_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_waiting_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_sleeper_flyer(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_slot_raider(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_gunship(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

void objtype_fly_guard_flyer(GuardFlyer* flyer, int32_t ticks);
void objtype_fly_slot_raider(SlotRaider* raider, int32_t ticks);
void objtype_fly_gunship(Gunship* gunship, int32_t ticks);

// One steering and move of the flight model toward target T, leading it
// by the lead axis; answers the distance to T after the move.
Fixed flight_steer(Flight* flight, int32_t ticks, const Vec3& target, const Vec3& lead);
// The hunter's target: home when it is more than 5.0 (horizontally) from
// home, else the player.
Vec3 flight_hunt_target(const Flight* flight);
