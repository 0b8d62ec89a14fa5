// Three-component vectors (x right, y up, z forward): lengths, distances,
// normalisation, products and the point-array helpers. Every product is a
// Fixed product (fix_mul); sums wrap in 32 bits.
//
// Outputs may be one of the inputs everywhere except the array functions
// whose comment says otherwise.
#pragma once

#include "engine/maths/fix.h"

struct Vec3 {
    Fixed x;
    Fixed y;
    Fixed z;
};
static_assert(sizeof(Vec3) == 12);

struct Mat33;
struct Mat43;

// Lengths and distances.
Fixed vec3_length_fast(const Vec3& v);
Fixed vec3_length_precise(const Vec3& v);
Fixed vec3_length_exact(const Vec3& v);
// x*x + y*y + z*z; wraps beyond a length of about 181.0.
Fixed vec3_length_sq(const Vec3& v);
// Sum of ((c >> 2)^2 >> 12) in 32-bit products, for near-unit vectors.
Fixed vec3_length_sq_coarse(const Vec3& v);
// Largest |component| + (sum of the other two) >> 2.
Fixed vec3_length_approx(const Vec3& v);
Fixed vec3_distance_xz_fast(const Vec3& a, const Vec3& b);
Fixed vec3_distance_approx(const Vec3& a, const Vec3& b);
Fixed vec3_distance_xz_approx(const Vec3& a, const Vec3& b);

// Normalisation in place; each returns the length it measured.
Fixed vec3_normalise(Vec3* v);  // too short: becomes (1, 0, 0)
Fixed vec3_normalise_negated(Vec3* v);
Fixed vec3_normalise_precise(Vec3* v);
Fixed vec3_normalise_exact(Vec3* v);
// One Newton step toward unit length (k = 1.5 - coarse squared length / 2)
// wherever the step converges; a vector whose coarse squared length is 3.0
// or more, or whose components wrap the coarse square, would collapse or
// flip and is normalised exactly instead.
void vec3_renormalise(Vec3* v);
// Shifts all components so that the approximate length lies in [0.5, 1.0);
// returns the approximate length measured before.
Fixed vec3_normalise_pow2(Vec3* v);

Fixed vec3_dot(const Vec3& a, const Vec3& b);
void vec3_cross(const Vec3& a, const Vec3& b, Vec3* out);
void vec3_scale(Fixed s, Vec3* v);
void vec3_add_scaled(const Vec3& p, const Vec3& d, Fixed t, Vec3* out);
// v = (target + 3v) >> 2 and (target + 7v) >> 3, each component.
void vec3_ease_quarter(const Vec3& target, Vec3* v);
void vec3_ease_eighth(const Vec3& target, Vec3* v);
// (sin yaw cos pitch, sin pitch, cos yaw cos pitch) * length.
void vec3_from_angles(Fixed length, Angle pitch, Angle yaw, Vec3* out);

// Point arrays; dst and out must not overlap src and in (except exactly).
void vec3_array_translate(int count, const Vec3* src, const Vec3& offset, Vec3* dst);
// Each point by m's rotation (rows 0-2).
void vec3_array_rotate(const Mat33& m, const Vec3* in, Vec3* out, int count);
// Each point by m's rotation, then plus m's position.
void vec3_array_transform(const Mat43& m, const Vec3* in, Vec3* out, int count);
