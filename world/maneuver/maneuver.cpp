// The manoeuvre programs and the animator step.
#include "world/maneuver/maneuver.h"

#include "engine/maths/rng.h"

AngleAnimator angle_animators[ANGLE_ANIMATORS] = {};
int maneuver_kind = MANEUVER_NONE;

namespace {

constexpr int32_t TURN = ANGLE_FULL_TURN;
constexpr int32_t HALF_TURN = ANGLE_FULL_TURN / 2;
constexpr int32_t TUMBLE_OFFSET = 0x8000;  // eight turns
constexpr int32_t JOLT_BASE = 50;
constexpr int32_t JOLT_RANDOM_MASK = 63;
constexpr Angle START_PITCH = -400;

AngleAnimator inactive() { return AngleAnimator{}; }

// A max_step of 0 makes maneuver_step_axis claim the axis without writing its angle. A hold never
// runs out by itself, so maneuver_check_done passes over it.
AngleAnimator hold(Angle angle) {
    AngleAnimator a{};
    a.active = 1;
    a.base = angle;
    return a;
}

AngleAnimator curve(Angle base, int32_t target, int32_t max_step, int32_t acceleration, int32_t step,
                    int32_t accelerate_below, int32_t decelerate_above, int32_t sign) {
    return AngleAnimator{1, base, 0, target, max_step, acceleration, step, accelerate_below, decelerate_above, sign};
}

int32_t sign_down_if(bool negative) { return negative ? -1 : 1; }

// The programs of the kinds, from the angles at the start.
bool program(int kind, Angle y, Angle p, Angle r, AngleAnimator out[ANGLE_ANIMATORS]) {
    AngleAnimator& yaw = out[MANEUVER_AXIS_YAW];
    AngleAnimator& pitch = out[MANEUVER_AXIS_PITCH];
    AngleAnimator& roll = out[MANEUVER_AXIS_ROLL];
    yaw = pitch = roll = inactive();
    switch (kind) {
        case MANEUVER_END: {
            // The distance back to level: a roll of 300 gets target 300 and sign -1, ending at 0.
            const int32_t level = r < 0 ? -r : r;
            pitch = curve(p, 800, 10, 1, 1, 100, 1000, -1);
            roll = curve(r, level, 10, 1, 1, 100, 1000, sign_down_if(r > 0));
            return true;
        }
        case MANEUVER_ROLL_LEFT:
            yaw = hold(y);
            // Both rolls finish level: from 300 the left one travels 3796 up to 4096, the right
            // one 4396 down to -4096, and the wrap in maneuver_step_axis makes either 0.
            roll = curve(r, TURN - r, 150, 2, 0, 500, (TURN - r) - 500, 1);
            return true;
        case MANEUVER_ROLL_RIGHT:
            yaw = hold(y);
            roll = curve(r, r + TURN, 150, 2, 0, 500, (r + TURN) - 500, -1);
            return true;
        case MANEUVER_DEATH_TUMBLE:
            // The steps 2, 4 and so on up to 44 add up to 506, past the 500 mark, so the speed
            // stays at 44. decelerate_above equals the target, so the tumble does not slow down.
            yaw = curve(y, TUMBLE_OFFSET, 150, 2, 0, 500, TUMBLE_OFFSET, sign_down_if(r > 0));
            pitch = curve(p, TUMBLE_OFFSET, 60, 2, 0, 500, TUMBLE_OFFSET, 1);
            roll = curve(r, TUMBLE_OFFSET, 60, 2, 0, 500, TUMBLE_OFFSET, sign_down_if(r < 0));
            return true;
        case MANEUVER_JOLT: {
            // A kick of 50 to 113. The steps 1 to 4 add up to 10, and it coasts at 4 from there
            // until the last 10.
            const int32_t target = JOLT_BASE + (rng_next() & JOLT_RANDOM_MASK);
            yaw = curve(y, target, 10, 1, 0, 10, target - 10, sign_down_if(r > 0));
            return true;
        }
        // The given pitch is ignored: from -400, a travel of 400 ends level.
        case MANEUVER_START: pitch = curve(START_PITCH, -START_PITCH, 10, 1, 1, 100, 1000, 1); return true;
        default: return false;
    }
}

bool may_replace(int kind) { return kind == MANEUVER_END || kind == MANEUVER_DEATH_TUMBLE || kind == MANEUVER_START; }

void end_all() {
    for (AngleAnimator& a : angle_animators) a.active = 0;
    maneuver_kind = MANEUVER_NONE;
}

}  // namespace

void maneuver_reset() {
    for (AngleAnimator& a : angle_animators) a = inactive();
    maneuver_kind = MANEUVER_NONE;
}

bool maneuver_start(int kind, Angle yaw, Angle pitch, Angle roll) {
    if (maneuver_kind != MANEUVER_NONE && !may_replace(kind)) return false;
    // Built aside, so an unknown kind leaves the running manoeuvre untouched.
    AngleAnimator next[ANGLE_ANIMATORS];
    if (!program(kind, yaw, pitch, roll, next)) return false;
    for (int i = 0; i < ANGLE_ANIMATORS; ++i) angle_animators[i] = next[i];
    maneuver_kind = kind;
    return true;
}

bool maneuver_step_axis(int axis, Angle* angle) {
    if (axis < 0 || axis >= ANGLE_ANIMATORS) return false;
    AngleAnimator& a = angle_animators[axis];
    if (!a.active) return false;
    if (a.max_step == 0) return true;
    if (a.offset > a.decelerate_above) {
        a.step -= a.acceleration;
    } else if (a.offset < a.accelerate_below) {
        a.step += a.acceleration;
    }
    // At least 1, so a slowing axis cannot stop short of its target.
    a.step = a.step < 1 ? 1 : (a.step > a.max_step ? a.max_step : a.step);
    a.offset += a.step;
    // Landing exactly on the target leaves the animator active; the next tick overshoots, is
    // clamped and ends it.
    if (a.offset > a.target) {
        a.offset = a.target;
        a.active = 0;
    }
    Angle v = a.sign < 0 ? a.base - a.offset : a.base + a.offset;
    if (v < -HALF_TURN) {
        v += TURN;
    } else if (v > HALF_TURN) {
        v -= TURN;
    }
    *angle = v;
    // The yaw's arrival ends the whole manoeuvre, whatever way pitch and roll have left. The angle
    // is already written, so the answer is still true.
    if (!a.active && axis == MANEUVER_AXIS_YAW) end_all();
    return true;
}

// Ends the manoeuvres whose yaw is held or inactive and so never arrives. With none running it
// answers true as well.
bool maneuver_check_done() {
    for (const AngleAnimator& a : angle_animators) {
        if (a.active && a.max_step != 0 && a.offset != a.target) return false;
    }
    end_all();
    return true;
}
