// View-space projection of single points and sizes, the view-volume tests
// of spheres, and the reciprocal table that replaces their division.
//
// The view volume is |x| <= z, |y| <= z/2; screen y grows downward.
#pragma once

#include <cstdint>

#include "engine/maths/fix.h"
#include "engine/maths/vec3.h"

// Visibility codes, one byte per point or sphere.
constexpr uint8_t VIS_OFF = 0;
constexpr uint8_t VIS_IN = 1;
constexpr uint8_t VIS_NEAR = 2;  // at or behind the near limit
// view_project_point's answer when it wrote its results.
constexpr uint8_t VIEW_POINT_PROJECTED = 0;

constexpr int RECIPROCAL_TABLE_ENTRIES = 2048;
constexpr int RECIPROCAL_MANTISSA_FIRST = 2048;  // entry m - 2048 for m in 2048..4095
constexpr Fixed VIEW_POINT_NEAR = 1024;          // 1/64 unit
constexpr Fixed VIEW_SPHERE_NEAR = 1024;
constexpr int VIEW_SIZE_FACTOR = 160;   // view_project_sizes, every build
constexpr Fixed VIEW_SIZE_NEAR = 2048;  // the array projections' near limit, 1/32 unit

// Entry i = 4096.0 / (2048 + i), that is 2^28 / (2048 + i) as a raw word.
extern Fixed reciprocal_table[RECIPROCAL_TABLE_ENTRIES];

// One pair of a model's sprite-size list: the world size of the sprite at
// a vertex.
struct SpriteSizeEntry {
    uint32_t vertex;
    Fixed size;
};
static_assert(sizeof(SpriteSizeEntry) == 8);

void view_build_reciprocal_table();

// Projects a camera-space point and a radius through the reciprocal table:
// VIS_NEAR (nothing written) at or behind the near limit, else
// VIEW_POINT_PROJECTED with the screen x, y and the projected radius
// written (screen z is left alone). Results beyond 32 bits saturate.
uint8_t view_project_point(Fixed radius, Fixed* size, const Vec3& view_point, Vec3* screen_point);

uint8_t view_sphere_visible(const Vec3& centre, Fixed radius);
// As view_sphere_visible with the volume's apex moved back by the radius.
uint8_t view_sphere_visible_lenient(const Vec3& centre, Fixed radius);

// out[i] = fix_div(size, view_points[vertex].z) * 160 for each entry; an
// entry whose vertex is not below point_count, or whose point lies at or
// behind the near limit (z <= 1/32), gives 0. count <= 0 writes nothing.
void view_project_sizes(const Vec3* view_points, int point_count, const SpriteSizeEntry* entries, Fixed* out,
                        int count);
