// The sky: the colour the 3-D view is cleared to, and the sphere around
// the camera on which the stars and sky billboards lie (only the camera's
// orientation moves them, never its position). Game thread only.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"

// The sphere: radius 5 sqrt 2 (sqrt 2 in 16.16, truncated, times 5),
// raised by 0.15.
constexpr Fixed SKY_SQRT2 = 0x16A09;
constexpr int32_t SKY_RADIUS_FACTOR = 5;
constexpr Fixed SKY_RAISE = 0x2666;
constexpr int SKY_COLOUR_MAX = 31;

// The sky colour: red min(4 f, 31), green and blue min(4 f + g, 31), f
// the flash level and g the gray level.
uint16_t sky_colour();
// flag 0 does nothing; else the view is filled with the sky colour. A
// display fill, outside the canvas lock.
void view_fill_background(int flag);

// The point of the sky sphere at an azimuth and an elevation (0 the
// horizon, 1024 straight up).
void sky_direction(Angle azimuth, Angle elevation, Vec3* out);

// The sky projection of the build: focal length 320.25 or 160.25 and the
// centre added to projected points, (320.25, 160.25) or (160.25, 80.25).
Fixed sky_focal_length();
Fixed sky_centre_x();
Fixed sky_centre_y();
// The world-to-camera rotation of the camera's angles (no translation).
void sky_view_matrix(Angle yaw, Angle pitch, Angle roll, Mat33* out);
