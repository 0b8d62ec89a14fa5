// Items the player collects or is served by: the pick-up (type 41), which
// posts its objective index in script variable 19 and vanishes when the
// player flies through it; the supply depot (type 29), which refills the
// gauges and the missiles a few times; and the objective switch (type 49),
// which changes its model or vanishes once its item has been collected.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"

constexpr int32_t PICKUP_SOUND = 3;
constexpr int32_t PICKUP_STATUS_WORD = 28;  // "O2 LOADED"
constexpr int32_t DEPOT_SOUND = 16;
constexpr int32_t DEPOT_GAUGE_SHARE = 100;  // of each gauge a refill
constexpr int32_t DEPOT_MISSILE_SHARE = 2;
constexpr int32_t ITEM_CHECK_PERIOD = 30;  // ticks between looks at variable 19
constexpr int ITEM_SPIN_SHIFT = 10;        // a spin word of 1.0 turns once in 64 ticks

// Type-word offsets of the pick-up and the depot.
constexpr uint32_t ITEM_DEF_YAW = 0x3c;
constexpr uint32_t ITEM_DEF_SPIN = 0x40;
constexpr uint32_t ITEM_DEF_HIT_POINTS = 0x44;
constexpr uint32_t ITEM_DEF_HEIGHT = 0x48;
constexpr uint32_t ITEM_DEF_RADIUS = 0x4c;
constexpr uint32_t DEPOT_DEF_SUPPLY = 0x50;  // then shields, lasers, thrust, missiles
constexpr uint32_t DEPOT_DEF_MISSILES = 0x60;
constexpr uint32_t DEPOT_DEF_REFILLS = 0x64;
constexpr uint32_t DEPOT_DEF_MISSILE_TYPE = 0x68;
constexpr uint32_t DEPOT_DEF_MISSILE_SPEED = 0x6c;
constexpr uint32_t DEPOT_DEF_MISSILE_DAMAGE = 0x70;
constexpr uint32_t DEPOT_DEF_MISSILE_EXTRA = 0x74;  // two words weapon_pickup is handed but ignores
constexpr uint32_t DEPOT_DEF_MISSILE_RELOAD = 0x7c;
// Of the objective switch.
constexpr uint32_t SWITCH_DEF_YAW = 0x38;
constexpr uint32_t SWITCH_DEF_HIT_POINTS = 0x3c;
constexpr uint32_t SWITCH_DEF_HEIGHT = 0x40;
constexpr uint32_t SWITCH_DEF_LOD_AFTER = 0x44;
constexpr uint32_t SWITCH_DEF_HIT_POINTS_AFTER = 0x48;
constexpr uint32_t SWITCH_SLOT_FAR_MODEL_AFTER = 5;
constexpr uint32_t SWITCH_SLOT_MODEL_AFTER = 6;

struct Pickup {
    Actor actor;
    Vec3 position;
    Angle yaw;        // 0..4095
    Angle spin_rate;  // a tick
    Fixed radius;     // horizontal
};

enum DepotStock : int32_t { STOCK_SUPPLY, STOCK_SHIELDS, STOCK_LASERS, STOCK_THRUST, STOCK_MISSILES, STOCKS };

struct SupplyDepot {
    Pickup item;  // radius: the near radius
    int32_t stock[STOCKS];
    int32_t refills;
    int32_t missile_type;
    Fixed missile_speed;
    int32_t missile_damage;
    int32_t missile_extra[2];
    int32_t missile_reload;
};

enum SwitchState : int32_t {
    SWITCH_WAITING = 0,
    SWITCH_COLLECTED = 1,
    SWITCH_CHANGED = 2,
    SWITCH_VANISHING = 3,
};

struct ObjectiveSwitch {
    Actor actor;
    Fixed height;
    int32_t state;  // SwitchState
    const ModelHeader* model_after;
    const ModelHeader* far_model_after;
    Fixed lod_after;
    int32_t hit_points_after;
    int32_t check_countdown;
};

int32_t objtype_handle_pickup(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_supply_depot(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
int32_t objtype_handle_objective_switch(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_step_objective_switch(ObjectiveSwitch* object, int32_t ticks);

// Takes min(n, *counter) from the counter and answers what it took; a
// counter of 0 or less (or n of 0 or less) gives nothing.
int32_t obj_take_up_to(int32_t* counter, int32_t n);
// A spin word (1.0 = a turn in 64 ticks) as a rate in angle units a tick.
Angle item_spin_rate(int32_t word);
// yaw + rate x ticks, kept within one turn.
Angle item_turn(Angle yaw, Angle rate, int32_t ticks);
