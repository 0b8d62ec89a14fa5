// The star field: a fixed field of dim stars on the sky sphere in eight
// azimuth sectors, built once and drawn each frame three sectors at a time
// (those ahead of the camera's yaw).
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

constexpr int STAR_SECTORS = 8;
// A sector's stars are projected through a buffer of 256 points, so the
// field holds at most 2048.
constexpr int STARS_PER_SECTOR_MAX = 256;
constexpr int STARS_MAX = STAR_SECTORS * STARS_PER_SECTOR_MAX;
// Stars at this depth (5.0) or nearer are not plotted.
constexpr Fixed STAR_MIN_DEPTH = 5 * FIX_ONE;

// n & ~7 stars (at most STARS_MAX) from the random generator; a second
// build gives the first one's memory back.
void stars_build(int n);
// Stars per sector (0 when none were built).
int stars_per_sector();
// Direction and colour of star i (sector after sector); i inside the field.
Vec3 star_direction(int i);
uint16_t star_colour(int i);
// The three sectors ahead of the yaw, plotted into the open canvas.
void stars_draw(Angle yaw, Angle pitch, Angle roll);
