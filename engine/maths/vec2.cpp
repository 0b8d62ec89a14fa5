/*
 * Measures, scales, blends and turns two-component fixed-point vectors. Lengths come either from
 * the shared table lookup, which normalising and the polar form use, or from a cheaper sum of the
 * two sides.
 */
#include "engine/maths/vec2.h"

#include <algorithm>

#include "engine/maths/vec_length.h"
#include "engine/maths/wrap.h"

namespace {

// The longer side plus half the shorter: 300 and 400 give 700 - 150 = 550, where the true length
// is 500.
Fixed approx_rule(Fixed a, Fixed b) { return wrap_sub(wrap_add(a, b), std::min(a, b) >> 1); }

}  // namespace

Fixed vec2_length_fast(const Vec2& v) { return vec_table_length<false>(v.x, v.y); }

Fixed vec2_length_precise(const Vec2& v) { return vec_table_length<true>(v.x, v.y); }

Fixed vec2_length_approx(const Vec2& v) { return approx_rule(wrap_abs(v.x), wrap_abs(v.y)); }

Fixed vec2_distance_approx(const Vec2& a, const Vec2& b) {
    return approx_rule(wrap_abs(wrap_sub(a.x, b.x)), wrap_abs(wrap_sub(a.y, b.y)));
}

Fixed vec2_normalise(Vec2* v) {
    const Fixed length = vec2_length_fast(*v);
    // A vector at or below the threshold stays unscaled, so the returned length tells the caller
    // whether it was normalised.
    if (length > VEC_NORMALISE_THRESHOLD) vec2_scale(fix_recip(length), v);
    return length;
}

Fixed vec2_dot(const Vec2& a, const Vec2& b) { return wrap_add(fix_mul(a.x, b.x), fix_mul(a.y, b.y)); }

void vec2_scale(Fixed s, Vec2* v) {
    v->x = fix_mul(v->x, s);
    v->y = fix_mul(v->y, s);
}

void vec2_add_scaled(const Vec2& p, const Vec2& d, Fixed t, Vec2* out) {
    out->x = wrap_add(p.x, fix_mul(d.x, t));
    out->y = wrap_add(p.y, fix_mul(d.y, t));
}

// A t of 0 gives a and FIX_ONE gives exactly b; t is not clamped.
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
    // Both components are saved because the y line still needs the old x.
    const Fixed x = v->x;
    const Fixed y = v->y;
    v->x = wrap_sub(fix_mul(c, x), fix_mul(s, y));
    v->y = wrap_add(fix_mul(s, x), fix_mul(c, y));
}
