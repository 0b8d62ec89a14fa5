// The player's manoeuvres: three angle animators (yaw, pitch, roll) that
// take an axis out of the pilot's hands and move it along a programmed
// curve, or hold it where it is.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"

enum ManeuverKind : int {
    MANEUVER_NONE = 0,
    MANEUVER_END = 5,
    MANEUVER_ROLL_LEFT = 6,
    MANEUVER_ROLL_RIGHT = 7,
    MANEUVER_DEATH_TUMBLE = 8,
    MANEUVER_JOLT = 9,
    MANEUVER_START = 12,
};

enum ManeuverAxis : int {
    MANEUVER_AXIS_YAW = 0,
    MANEUVER_AXIS_PITCH = 1,
    MANEUVER_AXIS_ROLL = 2,
};

constexpr int ANGLE_ANIMATORS = 3;

struct AngleAnimator {
    uint8_t active;
    Angle base;        // the angle when the manoeuvre started
    int32_t offset;    // how far it has moved from the base
    int32_t target;    // the offset at which it ends
    int32_t max_step;  // 0: a hold (the axis keeps its angle)
    int32_t acceleration;
    int32_t step;
    int32_t accelerate_below;  // the step grows while the offset is below
    int32_t decelerate_above;  // the step shrinks while the offset is above
    int32_t sign;              // < 0: base - offset, else base + offset
};

extern AngleAnimator angle_animators[ANGLE_ANIMATORS];
extern int maneuver_kind;

// No manoeuvre: all animators inactive, kind 0.
void maneuver_reset();
// Starts a manoeuvre from the given angles (the player's, at the start).
// While one runs only the end, the tumble and the start replace it; other
// starts are ignored. Answers true when it started.
bool maneuver_start(int kind, Angle yaw, Angle pitch, Angle roll);
// One tick of an axis's animator, writing the player's angle; false when
// the animator is inactive (the pilot steers that axis).
bool maneuver_step_axis(int axis, Angle* angle);
// Ends the manoeuvre when no animator still has a way to go.
bool maneuver_check_done();
