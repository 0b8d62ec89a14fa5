/*
 * Checks the fixed-point matrix routines: building rotations from angles or direction vectors,
 * copying, transposing, inverting and transforming. Where the result is fully determined the words
 * are compared exactly; where rounding enters, a double-precision calculation or an orthonormality
 * measure gives the expected value and the tolerance. Vectors are rows multiplied from the left,
 * so a matrix's rows are its right, up and forward axes, with the position as a fourth row.
 */
#include "engine/maths/mat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// 1.0 in fixed point is 65536, hence the divisions by 65536.0 wherever a value is turned into a
// double.
constexpr Fixed ONE = FIX_ONE;

// Compares exact words, with no tolerance. A Mat43 can be passed too, but its position is not
// looked at, so tests check that separately.
void expect_rows(const Mat33& m, const Vec3 (&rows)[3], const char* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.row[k].x, rows[k].x) << what << " row " << k;
        EXPECT_EQ(m.row[k].y, rows[k].y) << what << " row " << k;
        EXPECT_EQ(m.row[k].z, rows[k].z) << what << " row " << k;
    }
}

// Exact equality of the nine rotation words; a difference of one unit counts as different.
bool same(const Mat33& a, const Mat33& b) {
    for (int k = 0; k < 3; ++k) {
        if (a.row[k].x != b.row[k].x || a.row[k].y != b.row[k].y || a.row[k].z != b.row[k].z) return false;
    }
    return true;
}

// Double-precision product of the three axis rotations built from the same
// table sines and cosines: Rz(roll) Rx(pitch) Ry(yaw).
void reference_from_angles(Angle yaw, Angle pitch, Angle roll, double out[3][3]) {
    double r[3][3][3];
    const int axes[3] = {MAT_AXIS_ROLL, MAT_AXIS_PITCH, MAT_AXIS_YAW};
    const Angle angles[3] = {roll, pitch, yaw};
    for (int n = 0; n < 3; ++n) {
        Mat33 m;
        // The factors come from the routine under test's own axis rotations, so the table's error
        // is in both results and a comparison shows just the rounding of the products.
        mat33_axis_rotation(axes[n], angles[n], &m);
        for (int i = 0; i < 3; ++i) {
            r[n][i][0] = m.row[i].x / 65536.0;
            r[n][i][1] = m.row[i].y / 65536.0;
            r[n][i][2] = m.row[i].z / 65536.0;
        }
    }
    // Roll times pitch is formed first and must start at zero because the loop adds into it; yaw
    // is multiplied on afterwards.
    double t[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) t[i][j] += r[0][i][k] * r[1][k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The caller's array arrives uninitialised, so each entry is cleared before the sum.
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k) out[i][j] += t[i][k] * r[2][k][j];
        }
}

TEST(MatBasics, IdentityCopyTransposeAndRows) {
    Mat43 m;
    mat43_identity(&m);
    expect_rows(m, {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}, "identity");
    EXPECT_EQ(m.position.x, 0);
    Mat33 r = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    mat33_transpose(&r);
    expect_rows(r, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}, "transpose");
    Mat33 t;
    mat33_transpose_copy(r, &t);
    // Transposing the transposed matrix gives the original rows back, which the next copy then
    // starts from.
    expect_rows(t, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, "transpose copy");
    Mat33 c;
    mat33_copy(t, &c);
    EXPECT_TRUE(same(c, t));
    mat33_identity(&c);
    expect_rows(c, {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}, "mat33 identity");

    // Row 3 is the position, so k = 3 stores (3, 30, 300) there; the check of position.y against
    // 30 below relies on this.
    for (int k = 0; k < 4; ++k) mat_set_row(&m, k, {k, 10 * k, 100 * k});
    Mat43 copy;
    mat43_copy(m, &copy);
    for (int k = 0; k < 4; ++k) {
        Vec3 row;
        mat_get_row(copy, k, &row);
        EXPECT_EQ(row.x, k);
        EXPECT_EQ(row.z, 100 * k);
    }
    EXPECT_EQ(copy.position.y, 30);
    Vec3 row;
    mat_set_row(&t, 2, {5, 6, 7});
    mat_get_row(t, 2, &row);
    EXPECT_EQ(row.y, 6);
}

TEST(MatAxisRotation, RowsPerAxis) {
    Fixed s, c;
    // The expected entries use the same sine and cosine lookup as the rotation, so exact equality
    // can be asked for.
    fix_sin_cos(300, &s, &c);
    Mat33 m;
    mat33_axis_rotation(MAT_AXIS_PITCH, 300, &m);
    expect_rows(m, {{ONE, 0, 0}, {0, c, s}, {0, -s, c}}, "pitch");
    mat33_axis_rotation(MAT_AXIS_YAW, 300, &m);
    expect_rows(m, {{c, 0, -s}, {0, ONE, 0}, {s, 0, c}}, "yaw");
    mat33_axis_rotation(MAT_AXIS_ROLL, 300, &m);
    expect_rows(m, {{c, s, 0}, {-s, c, 0}, {0, 0, ONE}}, "roll");
    // An axis number that is none of the three gives the identity.
    mat33_axis_rotation(7, 300, &m);
    expect_rows(m, {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}, "other axis");
}

TEST(MatFromAngles, KnownValues) {
    Mat33 m;
    mat33_from_angles(0, 0, 0, &m);
    expect_rows(m, {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}, "zero");
    // A full turn is 4096 units, so 1024 is a quarter: sine 1 and cosine 0 put -1 in the right
    // row's z and 1 in the forward row's x.
    mat33_from_angles(1024, 0, 0, &m);
    expect_rows(m, {{0, 0, -ONE}, {0, ONE, 0}, {ONE, 0, 0}}, "quarter yaw");
    Mat33 wrapped, plain;
    // Angles wrap at 4096, in both directions and over several turns: 5000 - 4096 = 904, and
    // below, 200 + 8192 becomes 200 and -100 becomes 3996.
    mat33_from_angles(5000, 0, 0, &wrapped);
    mat33_from_angles(904, 0, 0, &plain);
    EXPECT_TRUE(same(wrapped, plain));
    mat33_from_angles(300 - 4096, 200 + 8192, -100, &wrapped);
    mat33_from_angles(300, 200, 3996, &plain);
    EXPECT_TRUE(same(wrapped, plain));
}

// Angle 4095 has sine 0 and cosine 1.0 like angle 0, but is not 0, so it
// takes the general product: the short cuts must give the same words.
TEST(MatFromAngles, ShortCutsEqualTheGeneralProduct) {
    // None of the samples is 0, so the zeros written in the calls alone decide which short cut is
    // taken. The quarter, half and three-quarter turns are among them.
    const Angle samples[] = {1, 300, 1024, 1500, 2048, 2900, 3072, 4000};
    constexpr Angle ZERO_LIKE = 4095;
    for (Angle a : samples) {
        for (Angle b : samples) {
            Mat33 cut, general;
            mat33_from_angles(a, b, 0, &cut);
            mat33_from_angles(a, b, ZERO_LIKE, &general);
            EXPECT_TRUE(same(cut, general)) << "yaw pitch " << a << " " << b;
            mat33_from_angles(a, 0, b, &cut);
            mat33_from_angles(a, ZERO_LIKE, b, &general);
            EXPECT_TRUE(same(cut, general)) << "yaw roll " << a << " " << b;
            mat33_from_angles(0, a, b, &cut);
            mat33_from_angles(ZERO_LIKE, a, b, &general);
            EXPECT_TRUE(same(cut, general)) << "pitch roll " << a << " " << b;
        }
        // With two angles at zero one rotation remains, and it too has to match the general
        // product word for word.
        Mat33 cut, general;
        mat33_from_angles(a, 0, 0, &cut);
        mat33_from_angles(a, ZERO_LIKE, ZERO_LIKE, &general);
        EXPECT_TRUE(same(cut, general)) << "yaw " << a;
        mat33_from_angles(0, a, 0, &cut);
        mat33_from_angles(ZERO_LIKE, a, ZERO_LIKE, &general);
        EXPECT_TRUE(same(cut, general)) << "pitch " << a;
        mat33_from_angles(0, 0, a, &cut);
        mat33_from_angles(ZERO_LIKE, ZERO_LIKE, a, &general);
        EXPECT_TRUE(same(cut, general)) << "roll " << a;
    }
}

TEST(MatFromAngles, SweepAgainstDoubleProduct) {
    std::mt19937 gen(9);
    std::uniform_int_distribution<Angle> d(0, 4095);
    for (int i = 0; i < 3000; ++i) {
        const Angle yaw = d(gen), pitch = d(gen), roll = d(gen);
        Mat33 m;
        mat33_from_angles(yaw, pitch, roll, &m);
        double want[3][3];
        reference_from_angles(yaw, pitch, roll, want);
        for (int r = 0; r < 3; ++r) {
            // The tolerance is 3 units of 1/65536, room for the rounding of the fixed-point
            // products.
            ASSERT_NEAR(m.row[r].x, want[r][0] * 65536, 3.0) << yaw << " " << pitch << " " << roll;
            ASSERT_NEAR(m.row[r].y, want[r][1] * 65536, 3.0) << yaw << " " << pitch << " " << roll;
            ASSERT_NEAR(m.row[r].z, want[r][2] * 65536, 3.0) << yaw << " " << pitch << " " << roll;
        }
    }
}

TEST(MatFrames, FromForwardUpKnownValueAndOrthonormality) {
    Mat43 m;
    const Vec3 p = {ONE, 2 * ONE, 3 * ONE};
    mat43_from_forward_up({0, 0, ONE}, {0, ONE, 0}, p, &m);
    // The words fall just short of 65536 because normalising loses a unit or two. They are pinned
    // exactly, so a change in rounding shows up here.
    expect_rows(m, {{65534, 0, 0}, {0, 65535, 0}, {0, 0, 65535}}, "forward up");
    EXPECT_EQ(m.position.z, 3 * ONE);

    std::mt19937 gen(4);
    std::uniform_int_distribution<int32_t> d(-100 * ONE, 100 * ONE);
    for (int i = 0; i < 500; ++i) {
        const Vec3 f = {d(gen) / 10, d(gen) / 10, d(gen) / 10};
        // Very short directions are skipped, since too few significant bits would be left to
        // normalise.
        if (std::abs(f.x) + std::abs(f.y) + std::abs(f.z) < ONE) continue;
        mat43_from_forward_up(f, {0, ONE, 0}, p, &m);
        const double len_f = std::sqrt(double(f.x) * f.x + double(f.y) * f.y + double(f.z) * f.z);
        // Above 0.99 the direction lies within about 8 degrees of the up hint. Their cross product
        // is then short and loses precision, so the bounds below would not be a fair measure.
        if (std::abs(f.y) / len_f > 0.99) continue;  // nearly along the hint
        for (int k = 0; k < 3; ++k) {
            const Vec3& r = m.row[k];
            // 300 units are about 0.0046, the allowance for both row length and the right angles
            // between rows.
            EXPECT_NEAR(std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z), ONE, 300);
        }
        EXPECT_NEAR(vec3_dot(m.row[0], m.row[1]), 0, 300);
        EXPECT_NEAR(vec3_dot(m.row[1], m.row[2]), 0, 300);
        EXPECT_NEAR(m.row[2].x / 65536.0, f.x / len_f, 0.005);
        EXPECT_GT(m.row[1].y, 0);  // up stays on the hint's side
    }
}

TEST(MatFrames, FromUpSide) {
    Mat43 m;
    // Up crossed with the hint is (0, 1, 0) x (0, 0, 5) = (5, 0, 0), so right points along +x, and
    // the hint's length must drop out in the normalising.
    mat43_from_up_side({0, ONE, 0}, {0, 0, 5 * ONE}, {1, 2, 3}, &m);
    // r = up x hint, fast-normalised; f = r x up.
    Vec3 r;
    vec3_cross({0, ONE, 0}, {0, 0, 5 * ONE}, &r);
    vec3_normalise(&r);
    EXPECT_EQ(m.row[0].x, r.x);
    // The fast normalise is approximate: a length down to 1 - 1/32, or 63488 units, is accepted.
    // The exact check above uses the same routine and so sees the same error.
    EXPECT_GT(m.row[0].x, ONE - ONE / 32);
    EXPECT_EQ(m.row[1].y, ONE);
    // Forward is right crossed with up, (r, 0, 0) x (0, 1, 0) = (0, 0, r), so it inherits the
    // error of the right row.
    EXPECT_EQ(m.row[2].z, fix_mul(r.x, ONE));
    EXPECT_EQ(m.position.z, 3);
    // A hint along up leaves nothing to cross: the right row falls back to +x.
    mat43_from_up_side({0, ONE, 0}, {0, ONE, 0}, {0, 0, 0}, &m);
    EXPECT_EQ(m.row[0].x, ONE);
}

TEST(MatPlacement, MoveLocalAndInvertRigid) {
    Mat43 m;
    mat43_identity(&m);
    m.position = {ONE, 2 * ONE, 3 * ONE};
    Mat43 inv;
    mat43_invert_rigid(m, &inv);
    expect_rows(inv, {{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}, "pure translation");
    // Without a rotation, inverting just negates the position.
    EXPECT_EQ(inv.position.x, -ONE);
    EXPECT_EQ(inv.position.y, -2 * ONE);
    EXPECT_EQ(inv.position.z, -3 * ONE);

    mat33_from_angles(1024, 0, 0, &m);
    m.position = {0, 0, 0};
    // Moves 2 along the right row and 1 along the up row: 2 * (0, 0, -1) + (0, 1, 0) = (0, 1, -2).
    // World axes would have given (2, 1, 0).
    mat43_move_local(&m, 2 * ONE, ONE);  // right is (0, 0, -1), up (0, 1, 0)
    EXPECT_EQ(m.position.x, 0);
    EXPECT_EQ(m.position.y, ONE);
    EXPECT_EQ(m.position.z, -2 * ONE);
}

// How far a rotation's rows are from orthonormal: the table's sine and
// cosine of one angle are a unit apart, so the rows miss by up to ~0.3%.
double orthonormal_error(const Mat33& m) {
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vec3& a = m.row[i];
            const Vec3& b = m.row[j];
            // Both factors carry a scale of 65536, so the product is divided by it twice. Doubles
            // keep this measure free of fixed-point rounding.
            const double dot = (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / 65536.0 / 65536.0;
            worst = std::max(worst, std::abs(dot - (i == j ? 1.0 : 0.0)));
        }
    }
    return worst;
}

// The inverse undoes the placement up to the rotation's own error and the
// rounding of each product.
TEST(MatPlacement, RigidInverseTimesPlacementIsIdentity) {
    std::mt19937 gen(6);
    std::uniform_int_distribution<Angle> a(0, 4095);
    std::uniform_int_distribution<int32_t> d(-1000 * ONE, 1000 * ONE);
    for (int i = 0; i < 500; ++i) {
        Mat43 m;
        mat33_from_angles(a(gen), a(gen), a(gen), &m);
        m.position = {d(gen), d(gen), d(gen)};
        Mat43 inv;
        mat43_invert_rigid(m, &inv);
        Mat33 transpose;
        mat33_transpose_copy(m, &transpose);
        // The inverse rotation is exactly the transpose, with no division or rounding, so it
        // undoes the rotation only as far as the rows are orthonormal.
        EXPECT_TRUE(same(inv, transpose));
        Mat43 in_place = m;
        // Source and destination are the same object here, so the routine must not overwrite a
        // value it still has to read.
        mat43_invert_rigid(in_place, &in_place);
        EXPECT_TRUE(same(in_place, inv));
        EXPECT_EQ(in_place.position.z, inv.position.z);

        const double error = orthonormal_error(m);
        for (int k = 0; k < 3; ++k) {
            Vec3 r;
            // Sending row k of the rotation through its transpose gives row k of the identity, off
            // by the rows' own error.
            mat33_transform(inv, m.row[k], &r);
            // The error is relative, so it is scaled to fixed-point units, plus 4 for rounding. An
            // error of 0.003 allows about 201 units.
            const double tolerance = error * 65536 + 4;
            EXPECT_NEAR(r.x, k == 0 ? ONE : 0, tolerance);
            EXPECT_NEAR(r.y, k == 1 ? ONE : 0, tolerance);
            EXPECT_NEAR(r.z, k == 2 ? ONE : 0, tolerance);
        }
        const Vec3 point = {d(gen) / 4, d(gen) / 4, d(gen) / 4};
        Vec3 there, back;
        mat43_transform(m, point, &there);
        mat43_transform(inv, there, &back);
        const double size = std::max({std::abs(double(point.x)), std::abs(double(point.y)), std::abs(double(point.z))});
        // Each coordinate collects the error of three terms, each up to error times the largest
        // coordinate of the point. The position does not enter, as the inverse's own position
        // cancels it up to rounding, covered by the 16.
        const double tolerance = 3 * error * size + 16;
        EXPECT_NEAR(back.x, point.x, tolerance);
        EXPECT_NEAR(back.y, point.y, tolerance);
        EXPECT_NEAR(back.z, point.z, tolerance);
    }
}

TEST(MatTransform, RowVectorsAndInPlace) {
    Mat43 m;
    m.row[0] = {ONE, 2 * ONE, 3 * ONE};
    m.row[1] = {4 * ONE, 5 * ONE, 6 * ONE};
    m.row[2] = {7 * ONE, 8 * ONE, 9 * ONE};
    m.position = {ONE / 2, 0, -ONE};
    // With v = (1, 0, 2), x is 1*1 + 0*4 + 2*7 = 15, y is 2 + 16 = 18 and z is 3 + 18 = 21.
    // Multiplying by columns instead would give 7 for x.
    Vec3 v = {ONE, 0, 2 * ONE};
    Vec3 out;
    mat33_transform(m, v, &out);
    EXPECT_EQ(out.x, 15 * ONE);
    EXPECT_EQ(out.y, 18 * ONE);
    EXPECT_EQ(out.z, 21 * ONE);
    // The result overwrites the input. If x were stored before z was worked out, z would be
    // computed from 15.5 instead of 1; the correct value is 21 - 1 = 20.
    mat43_transform(m, v, &v);  // in place
    EXPECT_EQ(v.x, 15 * ONE + ONE / 2);
    EXPECT_EQ(v.z, 20 * ONE);
}

}  // namespace
