// Two-component vectors: table lengths, approximate lengths and the small
// 2-D operations. Every product is a Fixed product (fix_mul).
#pragma once

#include "engine/maths/fix.h"

struct Vec2 {
    Fixed x;
    Fixed y;
};
static_assert(sizeof(Vec2) == 8);

// Lengths up to this are too short to normalise.
constexpr Fixed VEC_NORMALISE_THRESHOLD = 16;

// Table length, about 1/64 accurate.
Fixed vec2_length_fast(const Vec2& v);
// Table length with the first-order correction from the cell remainders.
Fixed vec2_length_precise(const Vec2& v);
// a + b - (min(a, b) >> 1) with a = |x|, b = |y|.
Fixed vec2_length_approx(const Vec2& v);
Fixed vec2_distance_approx(const Vec2& a, const Vec2& b);

// Scales x, y by fix_recip of the fast length when it is above the
// threshold; returns that length.
Fixed vec2_normalise(Vec2* v);

Fixed vec2_dot(const Vec2& a, const Vec2& b);
void vec2_scale(Fixed s, Vec2* v);
void vec2_add_scaled(const Vec2& p, const Vec2& d, Fixed t, Vec2* out);
// out = a + (b - a) * t.
void vec2_lerp(const Vec2& a, const Vec2& b, Fixed t, Vec2* out);
// Fast length, and the direction as an Angle (fix_atan2 * 16).
void vec2_to_polar(const Vec2& v, Fixed* length, Angle* angle);
void vec2_rotate(Angle angle, Vec2* v);
