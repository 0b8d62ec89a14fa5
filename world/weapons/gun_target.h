// The auto-target: the nearest object drawn under the crosshair this
// frame, which the lasers hit and the missiles home on. Objects offer
// themselves while they are drawn; after the 3-D view the choice is made,
// a laser bolt that has reached it does its damage, and it becomes the
// target until the next frame's choice.
//
// Targets are kept by object id, so a target that died in between is
// simply gone.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

struct GameObject;

constexpr Fixed GUN_TARGET_DISTANCE_START = 10 * FIX_ONE;
constexpr Fixed LASER_DAMAGE_RANGE = 6 * FIX_ONE;  // no damage from here on
constexpr int32_t GUN_POWER_NORMAL = 4;
constexpr int32_t GUN_POWER_EASY = 6;  // difficulty 0

extern Fixed gun_target_distance;
extern uint32_t gun_target_nearest;  // object id, 0: none
extern uint8_t gun_target_lockable;
extern uint32_t gun_target;  // the last frame's choice, 0: none
extern int32_t gun_power;

void gun_target_reset();
// Before the objects are drawn.
void gun_target_begin_frame();
// From an object drawn under the crosshair: the nearest offer wins; a lock
// flag raises the lock light for the frame when its offer is the nearest
// so far.
void gun_target_offer(GameObject* object, Fixed distance, bool lock);
// After the 3-D view: a bolt that reached the nearest object damages it,
// and it becomes the target.
void gun_target_resolve();
// The target, or null (none, or it has died since).
GameObject* gun_target_get();
// The lock light: a lockable target, and the radar not jammed.
bool gun_target_lock_indicator();
void gun_set_power(int32_t n);
// The laser's damage at a distance: full power up to 5.33, falling to 0 at
// 6.0; never negative and never above the power.
int32_t gun_laser_damage(Fixed distance, int32_t power);
