// Object guns: a timer inside the firing object's record that paces its
// shots (a period; optionally only while the target is in range;
// optionally in bursts with pauses), alternates between the model's two
// gun points and carries the shot's parameters.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

struct ActorDef;
struct StreamRecord;

// Words of a type's ActorDef tail, in this order; each type says where
// its definition lies. The burst words are read by burst guns only.
struct GunDef {
    Fixed range;        // range-tested guns fire only while the target is nearer
    Fixed shot_speed;   // x64: the shot moves shot_speed / 64 a tick
    Fixed shot_travel;  // the distance after which the shot ends
    int32_t period;     // ticks between shots
    int32_t shots_per_burst;
    int32_t pause;  // ticks between bursts
};
constexpr uint32_t GUN_DEF_WORDS = 4;
constexpr uint32_t GUN_DEF_BURST_WORDS = 6;

// The definition at a byte offset of a type's ActorDef (a short "tACT"
// reads 0 for the words it lacks); the burst words only when asked.
GunDef gun_def_read(const ActorDef* def, uint32_t offset, bool burst);

constexpr int32_t AIM_STRAIGHT = 0;  // aimed (with lead at a target), flies straight
constexpr int32_t AIM_HOMING = 1;    // straight at the target, then homes
constexpr int32_t GUN_DAMAGE_BASE = 5;
constexpr int32_t GUN_DAMAGE_MASK = 3;

struct GunTimer {
    int32_t aim_mode;      // AIM_STRAIGHT or AIM_HOMING
    int32_t barrel_phase;  // 0 or 1: the gun point of the next shot
    int32_t damage;
    StreamRecord* projectile;  // the shot's model record; null: the gun fires nothing
    Fixed range;
    Fixed shot_speed;
    Fixed shot_travel;
    int32_t period;
    int32_t countdown;  // ticks to the next shot
};

struct GunBurstTimer : GunTimer {
    int32_t pause_countdown;
    int32_t pause_period;
    int32_t shots_per_burst;
    int32_t shots_left;  // in the current burst
};

// Any aim mode other than 0 counts as homing: the shots know only the two.
void gun_timer_init(const GunDef& def, GunTimer* timer, int32_t aim_mode, StreamRecord* projectile);
// True when a shot is due this frame.
bool gun_timer_tick(GunTimer* timer, int32_t ticks);
// As gun_timer_tick, but a due shot waits, ready, while distance >= range.
bool gun_timer_tick_in_range(GunTimer* timer, int32_t ticks, Fixed distance);
void gun_burst_init(const GunDef& def, GunBurstTimer* timer, int32_t aim_mode, StreamRecord* projectile);
// Shots one period apart while a burst lasts; a pause that runs out with
// the target in range starts the next burst one period later.
bool gun_burst_tick(GunBurstTimer* timer, int32_t ticks, Fixed distance);
