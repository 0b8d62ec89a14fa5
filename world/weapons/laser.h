// The player's lasers: two guns that fire in turn, each shot a short
// sprite animation of a bolt shrinking toward the aim point. A bolt's age
// counts the ticks since its shot; it hits the auto-target once it has
// travelled as far as the target is away (LASER_BOLT_REACH a tick).
//
// The bolts fire and age on the tick (game thread, inside the tick work)
// and are tested and drawn on the frame.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

constexpr int LASER_BOLT_LEFT = 0;
constexpr int LASER_BOLT_RIGHT = 1;
constexpr int LASER_BOLTS = 2;
constexpr int32_t LASER_BOLT_IDLE = -1;
constexpr Fixed LASER_BOLT_REACH = 0x6000;  // 0.375 a tick of age
// The offset table's length, and so the most frames a bolt is drawn for.
constexpr int32_t LASER_BOLT_AGES = 9;

// Where a bolt of each age is drawn, in 640-wide pixels from the aim point
// (the 320-wide programs halve every value).
struct LaserBoltOffset {
    Fixed right_x;  // the right bolt's left edge: aim x + right_x
    Fixed left_x;   // the left bolt's left edge: aim x - left_x
    Fixed y;        // both: aim y + y
};
extern const LaserBoltOffset LASER_BOLT_OFFSETS[LASER_BOLT_AGES];

extern int32_t laser_bolt_age[LASER_BOLTS];  // LASER_BOLT_IDLE, else the age in ticks
extern uint8_t laser_gun_side;               // 1: the left gun fires next

void lasers_reset();

// On the tick of a shot: the gun of this side starts its bolt.
void hud_fire_laser();
// On every playing tick after the player's actions.
void hud_advance_bolts();
// A bolt (the right one first) old enough to have reached distance d is
// used up; true when one was.
bool hud_test_bolt_hit(Fixed d);
// The age at which a bolt ends: the laser image's frame count, at most
// the offset table's length; a missing image (frame_count 0) counts as the
// table's length so the shot keeps its flight time.
int32_t laser_bolt_end_age(int32_t frame_count);
// Ends the bolts that reached laser_bolt_end_age(frame_count).
void hud_end_bolts(int32_t frame_count);
// Once a frame after the gauges: ends the bolts that ran past the image,
// draws the live ones, then the crosshair.
void hud_draw_bolts();
