#include "render/view/view.h"

#include "engine/build/build_settings.h"

Fixed reciprocal_table[RECIPROCAL_TABLE_ENTRIES];

namespace {

constexpr Fixed RECIPROCAL_NUMERATOR = 4096 << FIX_SHIFT;
constexpr int32_t VIEW_SMALL_VALUE = 8192;  // below this f * v fits in 32 bits
constexpr int VIEW_POINT_BASE_FOCAL = 160;  // the table gives 160 * v / z

// The depth's 12-bit mantissa m (2048..4095) and its shift e: z = m << e.
struct DepthMantissa {
    int32_t mantissa;
    int shift;
};

DepthMantissa depth_mantissa(Fixed z) {
    uint32_t s = static_cast<uint32_t>(z);
    int e = -11;
    if (z >= FIX_ONE) {
        s >>= 16;
        e = 5;
    }
    if (s >= 256) {
        s >>= 8;
        e += 8;
    }
    e += BYTE_LOG_TABLE[s];
    const int32_t m = e > 0 ? z >> e : z << -e;
    return {m, e};
}

// f * v * 5/128 = 160 * v / z, split so that the product of a large v
// cannot overflow.
int64_t table_scale(int64_t f, Fixed v) {
    if (v > -VIEW_SMALL_VALUE && v < VIEW_SMALL_VALUE) {
        const int64_t p = f * v;
        return (p >> 5) + (p >> 7);
    }
    const int64_t u = f * (v >> 6);
    return 2 * u + (u >> 1);
}

// One side of a view-volume test: outside when the sphere lies wholly
// beyond the plane |c| = b.
bool outside(int64_t c, int64_t r, int64_t b) { return c > 0 ? c - r > b : c + r < -b; }

uint8_t sphere_code(const Vec3& centre, Fixed radius, int64_t b) {
    if (b <= VIEW_SPHERE_NEAR) return VIS_NEAR;
    const int64_t r = radius;
    if (outside(2 * static_cast<int64_t>(centre.y), 2 * r, b)) return VIS_OFF;
    if (outside(centre.x, r, b)) return VIS_OFF;
    return VIS_IN;
}

}  // namespace

void view_build_reciprocal_table() {
    for (int i = 0; i < RECIPROCAL_TABLE_ENTRIES; ++i) {
        reciprocal_table[i] = fix_div(RECIPROCAL_NUMERATOR, (RECIPROCAL_MANTISSA_FIRST + i) << FIX_SHIFT);
    }
}

uint8_t view_project_point(Fixed radius, Fixed* size, const Vec3& view_point, Vec3* screen_point) {
    const Fixed z = view_point.z;
    if (z <= VIEW_POINT_NEAR) return VIS_NEAR;
    const DepthMantissa d = depth_mantissa(z);
    const int64_t entry = reciprocal_table[d.mantissa - RECIPROCAL_MANTISSA_FIRST];
    const int64_t f = d.shift > 0 ? entry >> d.shift : entry << -d.shift;
    const int64_t factor = build->focal_length / VIEW_POINT_BASE_FOCAL;
    const int64_t cx = static_cast<int64_t>(build->projection_centre_x) << FIX_SHIFT;
    const int64_t cy = static_cast<int64_t>(build->projection_centre_y) << FIX_SHIFT;
    screen_point->x = fix_saturate(cx + factor * table_scale(f, view_point.x));
    screen_point->y = fix_saturate(cy - factor * table_scale(f, view_point.y));
    *size = fix_saturate(factor * table_scale(f, radius));
    return VIEW_POINT_PROJECTED;
}

uint8_t view_sphere_visible(const Vec3& centre, Fixed radius) { return sphere_code(centre, radius, centre.z); }

uint8_t view_sphere_visible_lenient(const Vec3& centre, Fixed radius) {
    return sphere_code(centre, radius, static_cast<int64_t>(centre.z) + radius);
}

void view_project_sizes(const Vec3* view_points, int point_count, const SpriteSizeEntry* entries, Fixed* out,
                        int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t vertex = entries[i].vertex;
        if (point_count <= 0 || vertex >= static_cast<uint32_t>(point_count)) {
            out[i] = 0;
            continue;
        }
        // A point at or behind the near limit has no screen size (its depth
        // would be a near-zero or negative divisor).
        if (view_points[vertex].z <= VIEW_SIZE_NEAR) {
            out[i] = 0;
            continue;
        }
        const int64_t q = fix_div(entries[i].size, view_points[vertex].z);
        out[i] = fix_saturate(q * VIEW_SIZE_FACTOR);
    }
}
