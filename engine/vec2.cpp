/*
 * Measures, scales, blends and rotates two-component fixed-point vectors. The fast and precise
 * lengths share one table walk, which shifts the larger component to a fixed top bit, looks the
 * length up and shifts it back; the approximate ones need only additions and a halving.
 * Normalising and the polar conversion build on the fast length. Table lengths saturate, while the
 * sums and differences of components wrap.
 */
#include "engine/vec2.h"

#include <algorithm>
#include <bit>

#include "engine/wrap.h"

namespace {

constexpr int CELL_SHIFT = 24;                   // the cell is bits 24..29 after normalising
constexpr int NORMALISED_TOP_BIT = 29;           // the major component lands in [2^29, 2^30)
constexpr int64_t CELL_HALF = 1 << (CELL_SHIFT - 1);
constexpr int ENTRY_SHIFT = 15;
constexpr uint32_t ENTRY_MINOR_SHIFT_MASK = 3;

// The table walk shared by the fast and the precise length. Components of
// 2^30 and more (the table's limit) are measured at a half or a quarter of
// their size and the result is scaled back up, saturating at the top.
template <bool PRECISE>
Fixed table_length(Fixed x, Fixed y) {
    const uint32_t ax = abs_u32(x);
    const uint32_t ay = abs_u32(y);
    uint32_t major = std::max(ax, ay);
    uint32_t minor = std::min(ax, ay);
    if (major == 0) return 0;
    // A major of 0x10000 has top bit 16, so it moves up by 13 to 2^29 and falls in cell 32. A
    // major of 2^31 gives -2, which becomes scale_up 2.
    int shift = NORMALISED_TOP_BIT - (31 - std::countl_zero(major));
    int scale_up = 0;
    if (shift < 0) {
        scale_up = -shift;
        major >>= scale_up;
        minor >>= scale_up;
        shift = 0;
    }
    major <<= shift;
    minor <<= shift;
    const uint32_t major_cell = major >> CELL_SHIFT;
    const uint32_t minor_cell = minor >> CELL_SHIFT;
    const uint32_t entry = VEC_LENGTH_TABLE[major_cell - VEC_LENGTH_MAJOR_FIRST][minor_cell];
    int64_t sum = static_cast<int64_t>(entry) << ENTRY_SHIFT;
    if constexpr (PRECISE) {
        // The entry's low two bits double as the shift, 0 to 3, that weakens the minor component's
        // correction.
        const int k = static_cast<int>(entry & ENTRY_MINOR_SHIFT_MASK);
        // Offsets count from the middle of the cell, so a point there needs no correction.
        sum += static_cast<int64_t>(major - (major_cell << CELL_SHIFT)) - CELL_HALF;
        sum += (static_cast<int64_t>(minor - (minor_cell << CELL_SHIFT)) - CELL_HALF) >> k;
    }
    // At least one of shift and scale_up is 0. The sum is 64 bits wide, so scaling up cannot
    // overflow before the saturation.
    return fix_saturate((sum >> shift) << scale_up);
}

// The larger value plus about half the smaller: 300 and 400 give 700 - 150 = 550, where the true
// length is 500.
Fixed approx_rule(Fixed a, Fixed b) {
    return wrap_sub(wrap_add(a, b), std::min(a, b) >> 1);
}

}  // namespace

Fixed vec2_length_fast(const Vec2& v) {
    return table_length<false>(v.x, v.y);
}

Fixed vec2_length_precise(const Vec2& v) {
    return table_length<true>(v.x, v.y);
}

Fixed vec2_length_approx(const Vec2& v) {
    return approx_rule(wrap_abs(v.x), wrap_abs(v.y));
}

Fixed vec2_distance_approx(const Vec2& a, const Vec2& b) {
    return approx_rule(wrap_abs(wrap_sub(a.x, b.x)), wrap_abs(wrap_sub(a.y, b.y)));
}

Fixed vec2_normalise(Vec2* v) {
    const Fixed length = vec2_length_fast(*v);
    // A vector at or below the threshold keeps its components; the length returned is the one from
    // before scaling.
    if (length > VEC_NORMALISE_THRESHOLD) vec2_scale(fix_recip(length), v);
    return length;
}

Fixed vec2_dot(const Vec2& a, const Vec2& b) {
    return wrap_add(fix_mul(a.x, b.x), fix_mul(a.y, b.y));
}

void vec2_scale(Fixed s, Vec2* v) {
    v->x = fix_mul(v->x, s);
    v->y = fix_mul(v->y, s);
}

void vec2_add_scaled(const Vec2& p, const Vec2& d, Fixed t, Vec2* out) {
    out->x = wrap_add(p.x, fix_mul(d.x, t));
    out->y = wrap_add(p.y, fix_mul(d.y, t));
}

void vec2_lerp(const Vec2& a, const Vec2& b, Fixed t, Vec2* out) {
    out->x = wrap_add(a.x, fix_mul(wrap_sub(b.x, a.x), t));
    out->y = wrap_add(a.y, fix_mul(wrap_sub(b.y, a.y), t));
}

void vec2_to_polar(const Vec2& v, Fixed* length, Angle* angle) {
    constexpr int ATAN_TO_ANGLE = ANGLE_FULL_TURN / 256;
    *length = vec2_length_fast(v);
    *angle = fix_atan2(v.x, v.y) * ATAN_TO_ANGLE;
}

void vec2_rotate(Angle angle, Vec2* v) {
    Fixed s, c;
    fix_sin_cos(angle, &s, &c);
    // Both old components are needed for both results, so they are copied before v is overwritten.
    const Fixed x = v->x;
    const Fixed y = v->y;
    v->x = wrap_sub(fix_mul(c, x), fix_mul(s, y));
    v->y = wrap_add(fix_mul(s, x), fix_mul(c, y));
}
