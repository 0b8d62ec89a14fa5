/*
 * Measures, normalises, combines and transforms three-component Fixed vectors, holding no state
 * between calls. Most normalisers measure a length, scale by its reciprocal and return the
 * measured length, so the caller can spot a vector too short to have a direction. Renormalising
 * uses a Newton step or an exact root instead, and the power-of-two form uses shifts. The various
 * lengths differ in their low bits, so swapping one for another changes results.
 */
#include "engine/maths/vec3.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/maths/mat.h"
#include "engine/maths/vec2.h"
#include "engine/maths/vec_length.h"
#include "engine/maths/wrap.h"

namespace {

constexpr Fixed RENORMALISE_THREE_HALVES = 98304;  // 1.5
// The Newton step k = 1.5 - s / 2 moves every squared length s in (0, 3)
// toward 1.0; at 3.0 it collapses the vector and beyond it flips it. The
// coarse square is a 32-bit product: a component whose quarter is above
// 46340 (about 2.83) wraps it, and the sum it gives means nothing.
constexpr Fixed RENORMALISE_SQ_LIMIT = 3 * FIX_ONE;
constexpr Fixed COARSE_QUARTER_LIMIT = 46340;  // the largest whose square fits 31 bits
constexpr int POW2_TARGET_BIT = 15;            // approximate length in [2^15, 2^16)

// The double root is only an estimate, since a double keeps 53 significant bits. The two loops
// move it to the floor root, r * r <= n < (r + 1) * (r + 1). The caller's sum is at most 3 * 2^62,
// so neither product overflows.
uint64_t isqrt64(uint64_t n) {
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// Unit length by an exact 64-bit square root; the zero vector stays. The
// components are first shifted up to 31 bits so that tiny vectors keep
// their direction.
void normalise_wide(Vec3* v) {
    const uint32_t largest = std::max({abs_u32(v->x), abs_u32(v->y), abs_u32(v->z)});
    if (largest == 0) return;
    // Puts the top bit of the largest magnitude at bit 30: a largest of 4 has 29 leading zeros and
    // shifts by 28. A magnitude of 2^31 has none, so the max keeps the shift from going negative.
    const int up = std::max(std::countl_zero(largest) - 1, 0);
    const int64_t x = int64_t{v->x} << up, y = int64_t{v->y} << up, z = int64_t{v->z} << up;
    const uint64_t length =
        isqrt64(static_cast<uint64_t>(x * x) + static_cast<uint64_t>(y * y) + static_cast<uint64_t>(z * z));
    const int64_t l = static_cast<int64_t>(length);
    // The shift is in both x and l and cancels. From (3, 4, 0) the length is 5 << 28 and the
    // result (39321, 52428, 0), about 0.6 and 0.8.
    v->x = static_cast<Fixed>(x * FIX_ONE / l);
    v->y = static_cast<Fixed>(y * FIX_ONE / l);
    v->z = static_cast<Fixed>(z * FIX_ONE / l);
}

// Whether one Newton step moves v toward unit length.
bool newton_converges(const Vec3& v) {
    const auto fits = [](Fixed c) { return c >> 2 >= -COARSE_QUARTER_LIMIT && c >> 2 <= COARSE_QUARTER_LIMIT; };
    // The range tests come first: within them each coarse square is at most 524266, so the sum
    // cannot wrap and the comparison holds.
    return fits(v.x) && fits(v.y) && fits(v.z) && vec3_length_sq_coarse(v) < RENORMALISE_SQ_LIMIT;
}

// Quartering takes four bits off the square: 1.0 becomes 16384, its square 2^28 fits in 32 bits,
// and >> 12 gives 65536 again.
Fixed coarse_square(Fixed c) {
    const Fixed q = c >> 2;
    return wrap_mul(q, q) >> 12;
}

// Takes magnitudes. 300, 400 and 1200 give 1200 + (700 >> 2) = 1375, against a true 1300.
Fixed approx3(Fixed a, Fixed b, Fixed c) {
    const Fixed largest = std::max({a, b, c});
    const Fixed rest = wrap_sub(wrap_add(wrap_add(a, b), c), largest);
    return wrap_add(largest, rest >> 2);
}

Fixed approx2(Fixed a, Fixed b) { return wrap_sub(wrap_add(a, b), std::min(a, b) >> 1); }

}  // namespace

Fixed vec3_length_fast(const Vec3& v) { return vec_table_length<false>(vec_table_length<false>(v.x, v.y), v.z); }

Fixed vec3_length_precise(const Vec3& v) { return vec_table_length<true>(vec_table_length<true>(v.x, v.y), v.z); }

Fixed vec3_length_exact(const Vec3& v) { return fix_sqrt(vec3_length_sq(v)); }

Fixed vec3_length_sq(const Vec3& v) { return vec3_dot(v, v); }

Fixed vec3_length_sq_coarse(const Vec3& v) {
    return wrap_add(wrap_add(coarse_square(v.x), coarse_square(v.y)), coarse_square(v.z));
}

Fixed vec3_length_approx(const Vec3& v) { return approx3(wrap_abs(v.x), wrap_abs(v.y), wrap_abs(v.z)); }

Fixed vec3_distance_xz_fast(const Vec3& a, const Vec3& b) {
    return vec2_length_fast({wrap_sub(a.x, b.x), wrap_sub(a.z, b.z)});
}

Fixed vec3_distance_approx(const Vec3& a, const Vec3& b) {
    return approx3(wrap_abs(wrap_sub(a.x, b.x)), wrap_abs(wrap_sub(a.y, b.y)), wrap_abs(wrap_sub(a.z, b.z)));
}

Fixed vec3_distance_xz_approx(const Vec3& a, const Vec3& b) {
    return approx2(wrap_abs(wrap_sub(a.x, b.x)), wrap_abs(wrap_sub(a.z, b.z)));
}

// A vector at or below the threshold becomes the x axis, so only the returned length tells that
// case from a real direction.
Fixed vec3_normalise(Vec3* v) {
    const Fixed length = vec3_length_fast(*v);
    if (length > VEC_NORMALISE_THRESHOLD) vec3_scale(fix_recip(length), v);
    else *v = {FIX_ONE, 0, 0};
    return length;
}

// Unlike vec3_normalise, a vector at or below the threshold stays as it was, not even negated.
Fixed vec3_normalise_negated(Vec3* v) {
    const Fixed length = vec3_length_fast(*v);
    if (length > VEC_NORMALISE_THRESHOLD) vec3_scale(-fix_recip(length), v);
    return length;
}

Fixed vec3_normalise_precise(Vec3* v) {
    const Fixed length = vec3_length_precise(*v);
    if (length > VEC_NORMALISE_THRESHOLD) vec3_scale(fix_recip(length), v);
    return length;
}

Fixed vec3_normalise_exact(Vec3* v) {
    const Fixed length = vec3_length_exact(*v);
    if (length > 0) vec3_scale(fix_recip(length), v);
    return length;
}

void vec3_renormalise(Vec3* v) {
    if (!newton_converges(*v)) {
        normalise_wide(v);
        return;
    }
    // A squared length of 1.21 gives k = 0.895 and takes the length from 1.1 to about 0.98. A very
    // short vector only grows by about 1.5 times a call.
    vec3_scale(RENORMALISE_THREE_HALVES - (vec3_length_sq_coarse(*v) >> 1), v);
}

Fixed vec3_normalise_pow2(Vec3* v) {
    const Fixed length = vec3_length_approx(*v);
    // e is the length's top set bit. A length of 5.0 is 327680 with e = 18, so everything shifts
    // right by 3 and the length becomes 40960, or 0.625.
    const int e = length == 0 ? 0 : 31 - std::countl_zero(static_cast<uint32_t>(length));
    if (e > POW2_TARGET_BIT) {
        const int n = e - POW2_TARGET_BIT;
        v->x >>= n;
        v->y >>= n;
        v->z >>= n;
    } else {
        const int n = POW2_TARGET_BIT - e;
        v->x = wrap_shl(v->x, n);
        v->y = wrap_shl(v->y, n);
        v->z = wrap_shl(v->z, n);
    }
    return length;
}

Fixed vec3_dot(const Vec3& a, const Vec3& b) {
    return wrap_add(wrap_add(fix_mul(a.x, b.x), fix_mul(a.y, b.y)), fix_mul(a.z, b.z));
}

// All three components are formed before any is written, so out may be a
// or b as well.
void vec3_cross(const Vec3& a, const Vec3& b, Vec3* out) {
    const Fixed x = wrap_sub(fix_mul(a.y, b.z), fix_mul(a.z, b.y));
    const Fixed y = wrap_sub(fix_mul(a.z, b.x), fix_mul(a.x, b.z));
    const Fixed z = wrap_sub(fix_mul(a.x, b.y), fix_mul(a.y, b.x));
    *out = {x, y, z};
}

void vec3_scale(Fixed s, Vec3* v) {
    v->x = fix_mul(v->x, s);
    v->y = fix_mul(v->y, s);
    v->z = fix_mul(v->z, s);
}

// out may be p or d, since each component is read before that same component is written.
void vec3_add_scaled(const Vec3& p, const Vec3& d, Fixed t, Vec3* out) {
    out->x = wrap_add(p.x, fix_mul(d.x, t));
    out->y = wrap_add(p.y, fix_mul(d.y, t));
    out->z = wrap_add(p.z, fix_mul(d.z, t));
}

// The shift rounds down, so v reaches the target from above but can stop up to 3 units short from
// below: target 100 and v 97 give 391 >> 2 = 97. Components must stay under 8192.0 in size or the
// sum wraps.
void vec3_ease_quarter(const Vec3& target, Vec3* v) {
    v->x = wrap_add(target.x, wrap_mul(3, v->x)) >> 2;
    v->y = wrap_add(target.y, wrap_mul(3, v->y)) >> 2;
    v->z = wrap_add(target.z, wrap_mul(3, v->z)) >> 2;
}

void vec3_ease_eighth(const Vec3& target, Vec3* v) {
    v->x = wrap_add(target.x, wrap_mul(7, v->x)) >> 3;
    v->y = wrap_add(target.y, wrap_mul(7, v->y)) >> 3;
    v->z = wrap_add(target.z, wrap_mul(7, v->z)) >> 3;
}

// Yaw turns from z toward x and pitch lifts toward y; with both 0 the result lies along z.
void vec3_from_angles(Fixed length, Angle pitch, Angle yaw, Vec3* out) {
    Fixed sy, cy, sp, cp;
    fix_sin_cos(yaw, &sy, &cy);
    fix_sin_cos(pitch, &sp, &cp);
    *out = {fix_mul(fix_mul(sy, cp), length), fix_mul(sp, length), fix_mul(fix_mul(cy, cp), length)};
}

void vec3_array_translate(int count, const Vec3* src, const Vec3& offset, Vec3* dst) {
    const Vec3 o = offset;  // offset may live in dst
    for (int i = 0; i < count; ++i) {
        dst[i] = {wrap_add(src[i].x, o.x), wrap_add(src[i].y, o.y), wrap_add(src[i].z, o.z)};
    }
}

void vec3_array_rotate(const Mat33& m, const Vec3* in, Vec3* out, int count) {
    const Mat33 r = m;  // m may live in out
    for (int i = 0; i < count; ++i) mat33_transform(r, in[i], &out[i]);
}

void vec3_array_transform(const Mat43& m, const Vec3* in, Vec3* out, int count) {
    const Mat43 r = m;
    for (int i = 0; i < count; ++i) mat43_transform(r, in[i], &out[i]);
}
