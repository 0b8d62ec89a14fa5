// Rotations (Mat33) and placements (Mat43) of Fixed numbers.
//
// Points are row vectors: v carried through m is x*row0 + y*row1 + z*row2
// (+ position for a Mat43), so row k is where axis k goes. Rows are right,
// up and forward; the frame is left-handed (right = up x forward). Every
// product is a Fixed product and sums wrap in 32 bits.
#pragma once

#include "engine/maths/vec3.h"
#include "engine/maths/wrap.h"

struct Mat33 {
    Vec3 row[3];
};

// A Mat43 is its rotation followed by the position row, so it can be passed
// wherever a rotation is asked for.
struct Mat43 : Mat33 {
    Vec3 position;
};
static_assert(sizeof(Mat33) == 36 && sizeof(Mat43) == 48);

constexpr int MAT_ROW_POSITION = 3;
constexpr int MAT_AXIS_PITCH = 0;  // about x
constexpr int MAT_AXIS_YAW = 1;    // about y
constexpr int MAT_AXIS_ROLL = 2;   // about z

void mat43_identity(Mat43* m);
void mat33_identity(Mat33* m);
void mat43_copy(const Mat43& src, Mat43* dst);
void mat33_copy(const Mat33& src, Mat33* dst);
void mat33_transpose(Mat33* m);
void mat33_transpose_copy(const Mat33& src, Mat33* dst);

// Row k: 0 right, 1 up, 2 forward, 3 position (a Mat33 has rows 0..2).
void mat_get_row(const Mat43& m, int k, Vec3* out);
void mat_get_row(const Mat33& m, int k, Vec3* out);
void mat_set_row(Mat43* m, int k, const Vec3& v);
void mat_set_row(Mat33* m, int k, const Vec3& v);

// Rotation about one axis (MAT_AXIS_*); any other axis gives the identity.
void mat33_axis_rotation(int axis, Angle angle, Mat33* out);
// Rz(roll) Rx(pitch) Ry(yaw): a point turns by the roll, then the pitch,
// then the yaw.
void mat33_from_angles(Angle yaw, Angle pitch, Angle roll, Mat33* out);
// Frame whose forward row is the direction of forward.
void mat43_from_forward_up(const Vec3& forward, const Vec3& up_hint, const Vec3& position, Mat43* out);
// Frame whose up row is the unit vector up.
void mat43_from_up_side(const Vec3& up, const Vec3& forward_hint, const Vec3& position, Mat43* out);
// position += a * right + b * up.
void mat43_move_local(Mat43* m, Fixed a, Fixed b);
// Inverse of a rotation-plus-position placement; dst may be src.
void mat43_invert_rigid(const Mat43& src, Mat43* dst);

// in.x*row0 + in.y*row1 + in.z*row2; out may be in.
inline void mat33_transform(const Mat33& m, const Vec3& in, Vec3* out) {
    const Vec3 v = in;
    const Vec3* r = m.row;
    out->x = wrap_add(wrap_add(fix_mul(v.x, r[0].x), fix_mul(v.y, r[1].x)), fix_mul(v.z, r[2].x));
    out->y = wrap_add(wrap_add(fix_mul(v.x, r[0].y), fix_mul(v.y, r[1].y)), fix_mul(v.z, r[2].y));
    out->z = wrap_add(wrap_add(fix_mul(v.x, r[0].z), fix_mul(v.y, r[1].z)), fix_mul(v.z, r[2].z));
}

// mat33_transform plus the position row; out may be in.
inline void mat43_transform(const Mat43& m, const Vec3& in, Vec3* out) {
    mat33_transform(m, in, out);
    out->x = wrap_add(out->x, m.position.x);
    out->y = wrap_add(out->y, m.position.y);
    out->z = wrap_add(out->z, m.position.z);
}
