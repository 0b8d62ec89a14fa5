// Standing an object upright at a position, facing along a direction:
// on the ground, at a height above it, or where it is.
#pragma once

#include "engine/maths/mat.h"

void obj_place_above_ground(Vec3* position, const Vec3* direction, Mat43* matrix, Fixed offset);
void obj_place_on_ground(Vec3* position, const Vec3* direction, Mat43* matrix);
void obj_place_at(const Vec3* position, const Vec3* direction, Mat43* matrix);
