// Steering and action flags, once a tick while the game plays.
#include "world/flight/control.h"

#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/sound/sound.h"
#include "world/effects/effects.h"
#include "world/gauges/gauges.h"
#include "world/maneuver/maneuver.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/weapons/laser.h"
#include "world/weapons/missile.h"

namespace {

// Control counters become bits in action_flags, the axes become roll, yaw and pitch, and the bits
// are then spent on shots, missiles and rolls. A bit stays set until the code that acts on it
// clears it, so a request can outlast the tick that made it; the boost bit is cleared by the
// flight frame's speed step. A running manoeuvre takes over single axes from the player.
constexpr Fixed STEER_BASE = 3 * FIX_ONE;
constexpr int RATE_SHIFT = 14;
constexpr int YAW_SHIFT = 22;
constexpr int32_t HALF_TURN = ANGLE_FULL_TURN / 2;
constexpr int32_t ENGINE_PITCH_DIVISOR = 1024;

// The step may be larger than the snapping distance, so a value can pass its target and snap back
// on the next call: with rate 8 and step 12, 0 goes to 12 for a target of 9, then to 9.
int32_t toward(int32_t value, int32_t target, int32_t rate, int32_t step) {
    const int64_t gap = int64_t{target} - value;
    if ((gap < 0 ? -gap : gap) <= rate) return target;
    return fix_saturate(gap > 0 ? int64_t{value} + step : int64_t{value} - step);
}

void start_roll(uint32_t flag, int kind) {
    if (!(action_flags & flag)) return;
    action_flags &= ~flag;
    obj_broadcast(OBJ_MSG_DECOY, 0);
    player_start_maneuver(kind);
}

void speed_command_step(PlayerRecord* p) {
    // Both tests run in turn: when the demand is less than one step above the command, the step is
    // added and taken off again, so the command rests within a step of the demand.
    if (p->speed_demand > p->speed_command)
        p->speed_command = fix_saturate(int64_t{p->speed_command} + SPEED_COMMAND_STEP);
    if (p->speed_demand < p->speed_command)
        p->speed_command = fix_saturate(int64_t{p->speed_command} - SPEED_COMMAND_STEP);
    // The speed closes a quarter of its gap each tick: from 0 towards 400 it goes 100, 175, 231.
    p->speed = static_cast<Fixed>((3 * int64_t{p->speed} + p->speed_command) >> 2);
}

}  // namespace

void control_collect_flags() {
    const PlayerRecord* p = the_player;
    if (!p) return;
    if (control_counters[CONTROL_FIRE] > 0 && int64_t{game_clock} - p->last_laser_tick > p->laser_interval) {
        action_flags |= ACTION_FIRE;
    }
    if (control_counters[CONTROL_BOOST] > 0) action_flags |= ACTION_BOOST;
    // Only a count of exactly 1 asks for a missile, so higher counts neither launch another nor
    // repeat the refusal sound.
    if (control_counters[CONTROL_MISSILE] == 1) {
        if (p->next_missile_tick < game_clock) {
            action_flags |= ACTION_MISSILE;
        } else {
            sound_play_effect(MISSILE_REFUSED_SOUND);
        }
    }
    if (control_counters[CONTROL_ROLL_RIGHT] == 1) action_flags |= ACTION_ROLL_RIGHT;
    if (control_counters[CONTROL_ROLL_LEFT] == 1) action_flags |= ACTION_ROLL_LEFT;
}

void control_steer_tick() {
    PlayerRecord* p = the_player;
    if (!p) return;
    const int64_t b = int64_t{STEER_BASE} - p->speed;
    // The faster the craft, the slower it turns: 12 angle units a tick at speed 0, 8 at a speed of
    // FIX_ONE.
    const int32_t rate = static_cast<int32_t>(b >> RATE_SHIFT);
    maneuver_check_done();
    if (!maneuver_step_axis(MANEUVER_AXIS_ROLL, &p->roll)) {
        p->roll = toward(p->roll, fix_saturate(-2 * int64_t{control_axes.x}), rate, rate);
    }
    if (!maneuver_step_axis(MANEUVER_AXIS_YAW, &p->yaw)) {
        // Yaw follows the roll just updated above, so banking is what turns the craft. At a speed
        // of FIX_ONE a roll of 512 takes 16 off the yaw each tick.
        int64_t yaw = int64_t{p->yaw} - ((b * p->roll) >> YAW_SHIFT);
        if (yaw < -HALF_TURN) {
            yaw += ANGLE_FULL_TURN;
        } else if (yaw > HALF_TURN) {
            yaw -= ANGLE_FULL_TURN;
        }
        p->yaw = fix_saturate(yaw);
    }
    if (!maneuver_step_axis(MANEUVER_AXIS_PITCH, &p->pitch)) {
        p->pitch = toward(p->pitch, fix_saturate(-int64_t{control_axes.y}), rate, rate + (rate >> 1));
    }
}

void control_apply_flags() {
    PlayerRecord* p = the_player;
    if (!p) return;
    // The flag is tested first because lasers_consume spends energy when it is called.
    if ((action_flags & ACTION_FIRE) && lasers_consume(p->laser_cost)) {
        action_flags &= ~uint32_t{ACTION_FIRE};
        hud_fire_laser();
        p->last_laser_tick = game_clock;
    }
    if (action_flags & ACTION_MISSILE) {
        action_flags &= ~uint32_t{ACTION_MISSILE};
        missile_request();
        p->next_missile_tick = fix_saturate(int64_t{game_clock} + p->missile_reload);
    }
    speed_command_step(p);
    if (!thrust_set_burn(p->speed_command)) player_killed();
    sound_set_engine_pitch(p->speed / ENGINE_PITCH_DIVISOR);
    if (flight_mode != FLIGHT_TERRAIN) {
        // Roll requests made outside terrain flight are dropped, or they would start a roll once
        // terrain flight began.
        action_flags &= ~uint32_t{ACTION_ROLL_RIGHT | ACTION_ROLL_LEFT};
        return;
    }
    start_roll(ACTION_ROLL_RIGHT, MANEUVER_ROLL_RIGHT);
    start_roll(ACTION_ROLL_LEFT, MANEUVER_ROLL_LEFT);
}
