/*
 * Builds, copies, transposes and inverts rotations and placements. Frames come either from three
 * angles or from two directions, where one direction is kept and the other only settles the turn
 * about it. Since a Mat43 starts with its rotation, the Mat33 functions work on one directly and
 * leave its position alone. Functions that read and write matrices take copies or build locally
 * first, so a result may replace its source.
 */
#include "engine/maths/mat.h"

namespace {

constexpr Mat33 MAT33_IDENTITY = {{{FIX_ONE, 0, 0}, {0, FIX_ONE, 0}, {0, 0, FIX_ONE}}};

struct AngleTrig {
    Fixed s;
    Fixed c;
};

AngleTrig trig(Angle a) {
    AngleTrig t;
    fix_sin_cos(a, &t.s, &t.c);
    return t;
}

// The full product; the zero-angle cases below give the same words with
// fewer multiplications.
void from_angles_general(const AngleTrig& y, const AngleTrig& p, const AngleTrig& r, Mat33* out) {
    const Fixed sp_sr = fix_mul(p.s, r.s);
    const Fixed sp_cr = fix_mul(p.s, r.c);
    // Row 0 follows the right axis through the turns: roll gives (r.c, r.s, 0), pitch makes that
    // (r.c, r.s * p.c, r.s * p.s), and yaw then mixes x with z.
    out->row[0] = {wrap_add(fix_mul(sp_sr, y.s), fix_mul(r.c, y.c)), fix_mul(p.c, r.s),
                   wrap_sub(fix_mul(sp_sr, y.c), fix_mul(y.s, r.c))};
    out->row[1] = {wrap_sub(fix_mul(sp_cr, y.s), fix_mul(y.c, r.s)), fix_mul(p.c, r.c),
                   wrap_add(fix_mul(sp_cr, y.c), fix_mul(y.s, r.s))};
    out->row[2] = {fix_mul(y.s, p.c), -p.s, fix_mul(p.c, y.c)};
}

}  // namespace

void mat43_identity(Mat43* m) {
    mat33_identity(m);
    m->position = {0, 0, 0};
}

void mat33_identity(Mat33* m) { *m = MAT33_IDENTITY; }

void mat43_copy(const Mat43& src, Mat43* dst) { *dst = src; }

void mat33_copy(const Mat33& src, Mat33* dst) { *dst = src; }

void mat33_transpose(Mat33* m) {
    const Mat33 t = *m;
    mat33_transpose_copy(t, m);
}

void mat33_transpose_copy(const Mat33& src, Mat33* dst) {
    // Without this copy an in-place transpose would read row 0 after it had been overwritten.
    const Mat33 s = src;
    dst->row[0] = {s.row[0].x, s.row[1].x, s.row[2].x};
    dst->row[1] = {s.row[0].y, s.row[1].y, s.row[2].y};
    dst->row[2] = {s.row[0].z, s.row[1].z, s.row[2].z};
}

// The position lies outside the row array, so index 3 is picked out here; k is not otherwise
// checked and must be 0..3.
void mat_get_row(const Mat43& m, int k, Vec3* out) { *out = k == MAT_ROW_POSITION ? m.position : m.row[k]; }

void mat_get_row(const Mat33& m, int k, Vec3* out) { *out = m.row[k]; }

void mat_set_row(Mat43* m, int k, const Vec3& v) {
    if (k == MAT_ROW_POSITION) m->position = v;
    else m->row[k] = v;
}

void mat_set_row(Mat33* m, int k, const Vec3& v) { m->row[k] = v; }

void mat33_axis_rotation(int axis, Angle angle, Mat33* out) {
    const AngleTrig t = trig(angle);
    *out = MAT33_IDENTITY;
    switch (axis) {
        case MAT_AXIS_PITCH:
            out->row[1] = {0, t.c, t.s};
            out->row[2] = {0, -t.s, t.c};
            break;
        case MAT_AXIS_YAW:
            // A yaw of 1024 has sine 65536 and cosine 0, so the forward row becomes (65536, 0, 0):
            // forward turns to +x.
            out->row[0] = {t.c, 0, -t.s};
            out->row[2] = {t.s, 0, t.c};
            break;
        case MAT_AXIS_ROLL:
            out->row[0] = {t.c, t.s, 0};
            out->row[1] = {-t.s, t.c, 0};
            break;
        default: break;
    }
}

void mat33_from_angles(Angle yaw, Angle pitch, Angle roll, Mat33* out) {
    // Masking comes first so that a full turn, 4096, counts as zero in the tests below.
    yaw &= ANGLE_MASK;
    pitch &= ANGLE_MASK;
    roll &= ANGLE_MASK;
    const int nonzero = (yaw != 0) + (pitch != 0) + (roll != 0);
    if (nonzero == 0) {
        *out = MAT33_IDENTITY;
        return;
    }
    if (nonzero == 1) {
        if (yaw != 0) mat33_axis_rotation(MAT_AXIS_YAW, yaw, out);
        else if (pitch != 0) mat33_axis_rotation(MAT_AXIS_PITCH, pitch, out);
        else mat33_axis_rotation(MAT_AXIS_ROLL, roll, out);
        return;
    }
    const AngleTrig y = trig(yaw);
    const AngleTrig p = trig(pitch);
    const AngleTrig r = trig(roll);
    // At least two angles are nonzero from here on. A zero angle has sine 0 and cosine exactly
    // 65536, and fix_mul by 65536 returns the other factor unchanged, so leaving those products
    // out loses no bits.
    if (roll == 0) {
        out->row[0] = {y.c, 0, -y.s};
        out->row[1] = {fix_mul(y.s, p.s), p.c, fix_mul(y.c, p.s)};
        out->row[2] = {fix_mul(y.s, p.c), -p.s, fix_mul(p.c, y.c)};
    } else if (pitch == 0) {
        out->row[0] = {fix_mul(r.c, y.c), r.s, -fix_mul(r.c, y.s)};
        out->row[1] = {-fix_mul(r.s, y.c), r.c, fix_mul(r.s, y.s)};
        out->row[2] = {y.s, 0, y.c};
    } else if (yaw == 0) {
        out->row[0] = {r.c, fix_mul(r.s, p.c), fix_mul(r.s, p.s)};
        out->row[1] = {-r.s, fix_mul(r.c, p.c), fix_mul(r.c, p.s)};
        out->row[2] = {0, -p.s, p.c};
    } else {
        from_angles_general(y, p, r, out);
    }
}

void mat43_from_forward_up(const Vec3& forward, const Vec3& up_hint, const Vec3& position, Mat43* out) {
    Vec3 f = forward;
    vec3_normalise_exact(&f);
    Vec3 along = f;
    vec3_scale(vec3_dot(up_hint, f), &along);
    // Taking away the part of up_hint along f leaves the part at right angles: with f = (0, 0, 1),
    // a hint of (0, 1, 1) becomes (0, 1, 0). A hint parallel to forward leaves no direction to
    // normalise.
    Vec3 u = {wrap_sub(up_hint.x, along.x), wrap_sub(up_hint.y, along.y), wrap_sub(up_hint.z, along.z)};
    vec3_normalise_exact(&u);
    Vec3 r;
    vec3_cross(u, f, &r);
    const Vec3 p = position;
    out->row[0] = r;
    out->row[1] = u;
    out->row[2] = f;
    out->position = p;
}

// Here up is kept as given and forward_hint gives way: the second cross product drops its part
// along up. Neither up nor f is normalised, so up must already have unit length, and the hint must
// not lie along it.
void mat43_from_up_side(const Vec3& up, const Vec3& forward_hint, const Vec3& position, Mat43* out) {
    Vec3 r;
    vec3_cross(up, forward_hint, &r);
    vec3_normalise(&r);
    Vec3 f;
    vec3_cross(r, up, &f);
    const Vec3 u = up;
    const Vec3 p = position;
    out->row[0] = r;
    out->row[1] = u;
    out->row[2] = f;
    out->position = p;
}

void mat43_move_local(Mat43* m, Fixed a, Fixed b) {
    vec3_add_scaled(m->position, m->row[0], a, &m->position);
    vec3_add_scaled(m->position, m->row[1], b, &m->position);
}

void mat43_invert_rigid(const Mat43& src, Mat43* dst) {
    Mat43 inverse;
    mat33_transpose_copy(src, &inverse);
    Vec3 p;
    // A point goes back as (v - position) times the transpose, so the new offset is the negated,
    // rotated position. With a yaw of 1024 and position (1, 0, 0) it is (0, 0, -1). The transpose
    // is the inverse only while the rows are perpendicular unit vectors.
    mat33_transform(inverse, src.position, &p);
    inverse.position = {wrap_neg(p.x), wrap_neg(p.y), wrap_neg(p.z)};
    *dst = inverse;
}
