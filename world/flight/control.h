// The player's per-tick work: the action flags collected from the control
// counters, the steering of roll, yaw and pitch from the axes, and the
// flags applied (lasers, missiles, speed command, thrust, rolls).
#pragma once

constexpr int MISSILE_REFUSED_SOUND = 11;

void control_collect_flags();
void control_steer_tick();
void control_apply_flags();
