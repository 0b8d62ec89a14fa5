// The lead aim of the enemies' aimed shots: where a target moving along
// its horizontal forward axis will be when the shot gets there.
#pragma once

#include "engine/maths/vec3.h"

// Each round looks 32 ticks ahead: the shot flies s / 2 (s is x64) and the
// target v / 2; at most six rounds, so at most 192 ticks.
constexpr int AIM_LEAD_ROUNDS = 6;
constexpr int AIM_LEAD_ROUND_TICKS = 32;
constexpr int32_t AIM_LEAD_HORIZON_TICKS = AIM_LEAD_ROUNDS * AIM_LEAD_ROUND_TICKS;

// out: the unit direction from the muzzle m for a shot of speed s (x64)
// and travel at a target at p0 moving along the horizontal part of its
// forward axis f at speed v (x64). Aims half a step short of the last
// predicted point. Worked in 64 bits, so far targets do not wrap.
void aim_lead_target(const Vec3& m, Vec3* out, Fixed s, const Vec3& p0, const Vec3& f, Fixed v, Fixed travel);
