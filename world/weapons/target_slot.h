// Eight target slots through which the escort units are found: an escort
// files itself in a slot, and the slot turrets, raiders, slot shots and
// the arrival trigger reach it only through its number.
//
// Slots hold the object's id, so a slot whose object has gone is empty.
// Every reader answers false for a number outside 0..7 or an empty slot.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct Actor;

constexpr int32_t TARGET_SLOTS = 8;

// Start-up: all empty.
void target_slots_clear();
// Files an actor (numbers below 0 become 0, above 6 become 7); the number
// used.
int32_t target_slot_set(int32_t number, const Actor* object);
void target_slot_clear(int32_t number);
// The slot's object, or null.
Actor* target_slot_object(int32_t number);
// Whether point lies (horizontally) within reach of the slot object's
// sphere; target_slot_hit then sends it the damage and marks it hit.
bool target_slot_hit(int32_t number, Fixed reach, const Vec3& point, int32_t damage);
bool target_slot_in_reach(int32_t number, Fixed reach, const Vec3& point);
bool target_slot_position(int32_t number, Vec3* out);
// Also the object's forward axis (row 2 of its object-to-world matrix).
bool target_slot_state(int32_t number, Vec3* out_position, Vec3* out_forward);
