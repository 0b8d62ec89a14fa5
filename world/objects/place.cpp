/*
 * Stands objects upright; the ground placements first set the height from the terrain, then share
 * obj_place_at to build the matrix.
 */
#include "world/objects/place.h"

#include "render/terrain/terrain.h"

namespace {
constexpr Vec3 UP{0, FIX_ONE, 0};
}

// Overwrites position->y, so the caller's own height is lost.
void obj_place_above_ground(Vec3* position, const Vec3* direction, Mat43* matrix, Fixed offset) {
    position->y = static_cast<Fixed>(static_cast<uint32_t>(terrain_height(*position)) + static_cast<uint32_t>(offset));
    obj_place_at(position, direction, matrix);
}

void obj_place_on_ground(Vec3* position, const Vec3* direction, Mat43* matrix) {
    obj_place_above_ground(position, direction, matrix, 0);
}

void obj_place_at(const Vec3* position, const Vec3* direction, Mat43* matrix) {
    mat43_from_up_side(UP, *direction, *position, matrix);
}
