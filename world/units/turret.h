// Emplacements: stationary guns and one inert prop. The pop-up turret
// (type 27) hides until it is hit or a trigger record arrives, rises,
// fires a while and sinks again; the spinning turret (type 28) sprays
// bursts as it turns; the sector gun (type 32) fires only at a player in
// front of it; the tracking turret (type 44) opens and follows a player in
// range and sweeps round when the player is away; the slot turret (type
// 10) shoots at the unit of its target slot, else at the player; the flak
// battery (type 35) sprays along a fixed direction for a limited time; the
// inert prop (type 42) stands and shows one frame.
//
// None of them checks OBJ_FLAG_DEAD: a wreck goes on turning and firing.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"
#include "world/units/anim.h"
#include "world/weapons/gun_timer.h"

// The 12-bit angle of the vector from the player to the point.
Angle obj_angle_to_player(const Vec3& point);

// ActorDef words of the pop-up turret.
constexpr uint32_t POPUP_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t POPUP_DEF_HEIGHT = 0x40;
constexpr uint32_t POPUP_DEF_TICKS_PER_FRAME = 0x44;
constexpr uint32_t POPUP_DEF_HEADING = 0x48;
constexpr uint32_t POPUP_DEF_TIME_UP = 0x4c;
constexpr uint32_t POPUP_DEF_GUN = 0x50;
constexpr uint32_t POPUP_DEF_BYTES = 0x60;
constexpr int32_t POPUP_HIT_ARMING_MASK = 15;
constexpr int32_t POPUP_TRIGGER_ARMING_MASK = 255;
constexpr int32_t POPUP_HIT_POINTS_PER_SINK = 8;
constexpr Angle POPUP_FACING_OFFSET = 0x400;

enum PopupState : int32_t {
    POPUP_HIDDEN = 0,
    POPUP_RISING = 1,
    POPUP_FIRING = 2,
    POPUP_SINKING = 3,
};

struct PopupTurret {
    Actor actor;
    Vec3 position;
    int32_t state;             // PopupState
    int32_t arming_countdown;  // negative: not armed
    Angle heading;
    int32_t time_up;
    GunTimer gun;
    int32_t frame;
    int32_t frame_count;  // 0: the model is not animated
    int32_t state_time;
    int32_t ticks_per_frame;  // at least 1
};

// ActorDef words of the spinning turret.
constexpr uint32_t SPIN_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t SPIN_DEF_HEIGHT = 0x40;
constexpr uint32_t SPIN_DEF_SPEED = 0x44;  // 1.0: a turn in 64 ticks
constexpr uint32_t SPIN_DEF_GUN = 0x48;
constexpr uint32_t SPIN_DEF_SHOT_DAMAGE = 0x60;
constexpr uint32_t SPIN_DEF_BYTES = 0x64;
constexpr int SPIN_SPEED_SHIFT = 10;
constexpr int32_t SPIN_RATE_STEADY = 10;  // rates up to this do not grow when hit
constexpr int32_t SPIN_SPRAY_MASK = 0x1FFF;
constexpr int32_t SPIN_SPRAY_HALF = 0x1000;

struct SpinTurret {
    Actor actor;
    Angle yaw;
    Vec3 position;
    int32_t spin_rate;  // angle units a tick
    GunBurstTimer gun;
};

// ActorDef words of the sector gun.
constexpr uint32_t SECTOR_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t SECTOR_DEF_HEIGHT = 0x40;
constexpr uint32_t SECTOR_DEF_YAW = 0x44;
constexpr uint32_t SECTOR_DEF_GUN = 0x48;
constexpr uint32_t SECTOR_DEF_SHOT_DAMAGE = 0x60;
constexpr uint32_t SECTOR_DEF_BYTES = 0x64;

struct SectorGun {
    Actor actor;
    Vec3 position;
    Vec3 forward;
    GunBurstTimer gun;
};

// ActorDef words of the tracking turret.
constexpr uint32_t TRACKING_DEF_SWEEP_RATE = 0x3c;
constexpr uint32_t TRACKING_DEF_HIT_POINTS = 0x40;
constexpr uint32_t TRACKING_DEF_HEIGHT = 0x44;
constexpr uint32_t TRACKING_DEF_FIRE_FLOOR = 0x48;
constexpr uint32_t TRACKING_DEF_ANIM = 0x4c;
constexpr uint32_t TRACKING_DEF_GUN = 0x54;
constexpr uint32_t TRACKING_DEF_BYTES = 0x64;
constexpr int TRACKING_SWEEP_SHIFT = 6;

struct TrackingTurret {
    Actor actor;
    Vec3 position;
    Vec3 forward;
    Angle sweep_yaw;
    int32_t sweep_rate;
    Fixed fire_floor;
    uint8_t open;
    FrameSequence animation;
    GunTimer gun;
};

// ActorDef words of the slot turret.
constexpr uint32_t SLOT_TURRET_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t SLOT_TURRET_DEF_HEADING = 0x40;
constexpr uint32_t SLOT_TURRET_DEF_HEIGHT = 0x44;
constexpr uint32_t SLOT_TURRET_DEF_TURNING = 0x48;  // one byte
constexpr uint32_t SLOT_TURRET_DEF_GUN = 0x4c;
constexpr uint32_t SLOT_TURRET_DEF_AIM_MODE = 0x5c;
constexpr uint32_t SLOT_TURRET_DEF_SLOT = 0x60;
constexpr uint32_t SLOT_TURRET_DEF_BYTES = 0x64;

struct SlotTurret {
    Actor actor;
    Vec3 position;
    Vec3 forward;
    uint8_t turning;
    GunTimer gun;
    int32_t slot;
};

// ActorDef words of the flak battery.
constexpr uint32_t FLAK_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t FLAK_DEF_HEIGHT = 0x40;
constexpr uint32_t FLAK_DEF_FACING = 0x44;
constexpr uint32_t FLAK_DEF_FIRE_YAW = 0x48;
constexpr uint32_t FLAK_DEF_GUN = 0x4c;
constexpr uint32_t FLAK_DEF_SHOT_DAMAGE = 0x5c;
constexpr uint32_t FLAK_DEF_FIRING_TIME = 0x60;  // units of 64 ticks; 0 or less: no end
constexpr uint32_t FLAK_DEF_BYTES = 0x64;
constexpr int32_t FLAK_FIRING_UNIT = 64;
constexpr int32_t FLAK_FIRING_UNLIMITED = 0x40000000;
constexpr int32_t FLAK_RISE_MASK = 0x1FFF;
constexpr int32_t FLAK_SPREAD_MASK = 0xFFF;
constexpr int32_t FLAK_SPREAD_HALF = 0x800;

struct FlakBattery {
    Actor actor;
    Vec3 position;
    Vec3 fire_direction;
    GunTimer gun;
    int32_t firing_time_left;  // negative: stopped for good
};

// ActorDef words of the inert prop.
constexpr uint32_t PROP_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t PROP_DEF_HEIGHT = 0x40;
constexpr uint32_t PROP_DEF_ANIM = 0x44;
constexpr uint32_t PROP_DEF_BYTES = 0x4c;

struct InertProp {
    Actor actor;
    Vec3 position;
    FrameSequenceShort animation;
};

int32_t objtype_handle_popup_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_spin_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_sector_gun(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_tracking_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_slot_turret(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_flak_battery(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_inert_prop(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

void objtype_step_popup_turret(PopupTurret* turret, int32_t ticks);
void objtype_step_spin_turret(SpinTurret* turret, int32_t ticks);
void objtype_step_sector_gun(SectorGun* gun, int32_t ticks);
void objtype_step_tracking_turret(TrackingTurret* turret, int32_t ticks);
void objtype_step_slot_turret(SlotTurret* turret, int32_t ticks);
void objtype_fire_flak_battery(FlakBattery* battery, int32_t ticks);
void objtype_step_nothing(InertProp* prop, int32_t ticks);
