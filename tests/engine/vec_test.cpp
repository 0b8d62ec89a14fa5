/*
 * Tests the fixed-point vector routines against literal results, against formulas built from the
 * same fixed-point primitives, and against double arithmetic in random sweeps. Values are 16.16,
 * so 65536 is 1.0, and tolerances such as 4 or 200 are in raw units. The lengths come in several
 * qualities, from approximate to exact, and the normalising routines are checked against the
 * length they divide by, since its error passes into the result. Literal results pin down rounding
 * and wrapping, so a change that is merely as accurate can still fail here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "engine/maths/mat.h"
#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// The reference length in raw units, so a unit vector gives about 65536. The products are formed
// in double because even moderate components would overflow 32 bits when squared.
double length_of(const Vec3& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

TEST(Vec2Length, KnownValues) {
    struct Case {
        Vec2 v;
        Fixed fast, precise;
    };
    // The two table lengths err in different directions here: for 1.0 the fast one gives 66572,
    // 1.6% too long, and the precise one 65420, 0.2% too short. For (3, 4) they give about 5.09
    // and 4.96. A single raw unit is too small for the precise version, which returns 0.
    const Case cases[] = {{{65536, 0}, 66572, 65420},
                          {{196608, 262144}, 333376, 325184},
                          {{65536, 65536}, 94128, 92080},
                          {{1, 0}, 1, 0},
                          {{0, 0}, 0, 0},
                          {{-65536, 0}, 66572, 65420},
                          {{0, -65536}, 66572, 65420}};
    for (const Case& c : cases) {
        EXPECT_EQ(vec2_length_fast(c.v), c.fast) << c.v.x << "," << c.v.y;
        EXPECT_EQ(vec2_length_precise(c.v), c.precise) << c.v.x << "," << c.v.y;
    }
}

// Fast is within 1.9% of the true length (the worst cell corner of the
// table), precise within 0.77%; short vectors, where the shifted-out bits
// dominate, are left out.
TEST(Vec2Length, SweepAgainstHypot) {
    // The fixed seed makes a failure repeatable. The random right shift of 0 to 26 bits spreads
    // the components over many magnitudes; without it nearly all of them would be close to 2^30.
    std::mt19937 gen(1);
    std::uniform_int_distribution<int32_t> d(-(1 << 30) + 1, (1 << 30) - 1);
    std::uniform_int_distribution<int> shift(0, 26);
    for (int i = 0; i < 200000; ++i) {
        const Vec2 v = {d(gen) >> shift(gen), d(gen) >> shift(gen)};
        const double h = std::hypot(double(v.x), double(v.y));
        if (h < 4096) continue;
        ASSERT_NEAR(vec2_length_fast(v) / h, 1.0, 0.019) << v.x << "," << v.y;
        ASSERT_NEAR(vec2_length_precise(v) / h, 1.0, 0.0077) << v.x << "," << v.y;
    }
}

// The table needs components below 2^30; larger ones are measured at a
// reduced scale and saturate at the top instead of shifting by a negative
// count.
TEST(Vec2Length, ComponentsOfTwoToThe30AndMoreAreDefined) {
    const Vec2 big[] = {{1 << 30, 0},           {INT32_MIN, 0},     {0, INT32_MIN}, {INT32_MAX, INT32_MAX},
                        {INT32_MIN, INT32_MIN}, {1 << 30, 1 << 29}, {-(1 << 30), 3}};
    for (const Vec2& v : big) {
        const double h = std::hypot(double(v.x), double(v.y));
        // The true length can exceed what 32 bits hold: for two components of INT32_MIN it is
        // about 3.04e9. The expected value is therefore capped at INT32_MAX, which is where the
        // functions saturate.
        const double want = std::min(h, double(INT32_MAX));
        EXPECT_NEAR(vec2_length_fast(v) / want, 1.0, 0.019) << v.x << "," << v.y;
        EXPECT_NEAR(vec2_length_precise(v) / want, 1.0, 0.0077) << v.x << "," << v.y;
        // A result that wrapped would come out negative.
        EXPECT_GT(vec2_length_fast(v), 0);
    }
    EXPECT_EQ(vec2_length_fast({INT32_MIN, INT32_MIN}), INT32_MAX);
    // Just below the limit the table path is used unchanged.
    EXPECT_EQ(vec2_length_fast({(1 << 30) - 1, 0}), vec2_length_fast({(1 << 30) - 64, 0}));
}

TEST(VecLength, ApproximateAndCompositeLengths) {
    // For (3, 4) the value is 4 plus half of 3, so 5.5 instead of 5. In three dimensions (1, 2, 3)
    // gives 3 plus a quarter of 1 + 2, which is 3.75. Signs and the order of the components make
    // no difference.
    EXPECT_EQ(vec2_length_approx({196608, 262144}), 360448);
    EXPECT_EQ(vec2_length_approx({-196608, -262144}), 360448);
    EXPECT_EQ(vec3_length_approx({65536, 131072, 196608}), 245760);
    EXPECT_EQ(vec3_length_approx({-196608, 65536, -131072}), 245760);
    // The same small offset on both points cancels, so the distances must equal the lengths above.
    // The xz versions are given differing y values to show that y is ignored.
    EXPECT_EQ(vec2_distance_approx({196608 + 5, 7}, {5, 262144 + 7}), 360448);
    EXPECT_EQ(vec3_distance_approx({1, 2, 3}, {1 + 65536, 2 - 131072, 3 + 196608}), 245760);
    EXPECT_EQ(vec3_distance_xz_approx({0, 999, 0}, {196608, -5, 262144}), 360448);
    EXPECT_EQ(vec3_distance_xz_fast({10, 999, 20}, {10 + 196608, 0, 20 + 262144}), 333376);
    // |INT32_MIN| keeps its machine value (the sum wraps as it did); no
    // undefined negation.
    EXPECT_EQ(vec3_length_approx({INT32_MIN, 0, 0}), INT32_MIN >> 2);

    const Vec3 v = {3 * ONE, 4 * ONE, 12 * ONE};
    // The fast and precise lengths in three dimensions are the flat length applied twice, first to
    // x and y, then to that result and z. The exact one takes the root of the squared sum: 9 + 16
    // + 144 = 169 gives 13.
    EXPECT_EQ(vec3_length_fast(v), vec2_length_fast({vec2_length_fast({v.x, v.y}), v.z}));
    EXPECT_EQ(vec3_length_precise(v), vec2_length_precise({vec2_length_precise({v.x, v.y}), v.z}));
    EXPECT_EQ(vec3_length_sq(v), 169 * ONE);
    EXPECT_EQ(vec3_length_exact(v), 13 * ONE);
    EXPECT_EQ(vec3_length_sq_coarse({ONE, 0, 0}), ONE);
    EXPECT_EQ(vec3_length_sq_coarse({ONE / 2, ONE / 2, 0}), ONE / 2);
}

TEST(VecLength, ThreeDimensionalSweepAgainstDouble) {
    std::mt19937 gen(2);
    // Together with the halving below this keeps each component within 45.0. The squared length is
    // then at most 3 * 45 * 45 = 6075, well inside the 32768 where a signed 16.16 value ends.
    std::uniform_int_distribution<int32_t> d(-(180 << 16) / 2, (180 << 16) / 2);
    for (int i = 0; i < 50000; ++i) {
        const Vec3 v = {d(gen) / 2, d(gen) / 2, d(gen) / 2};
        const double h = length_of(v);
        if (h < 65536) continue;
        // The bounds are about twice those of the flat lengths, because the second step takes in
        // the error of the first and adds its own. The exact length has to be within 2 raw units.
        ASSERT_NEAR(vec3_length_fast(v) / h, 1.0, 0.037);
        ASSERT_NEAR(vec3_length_precise(v) / h, 1.0, 0.0154);
        ASSERT_NEAR(vec3_length_exact(v), h, 2.0);
    }
}

TEST(VecNormalise, ThresholdsAndResults) {
    // The plain version turns a zero vector into the x axis and returns 0. The caller thus gets a
    // usable direction, and only the return value tells that there was none.
    Vec3 v = {0, 0, 0};
    EXPECT_EQ(vec3_normalise(&v), 0);
    EXPECT_EQ(v.x, ONE);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    v = {10, 0, 0};
    EXPECT_EQ(vec3_normalise(&v), 10);
    EXPECT_EQ(v.x, ONE);

    v = {3 * ONE, 0, 4 * ONE};
    const Fixed precise = vec3_length_precise(v);
    // The return value is the length before the change. The result is only as close to 1.0 as that
    // length was, here within 1%.
    EXPECT_EQ(vec3_normalise_precise(&v), precise);
    EXPECT_EQ(v.x, fix_mul(3 * ONE, fix_recip(precise)));
    EXPECT_EQ(v.z, fix_mul(4 * ONE, fix_recip(precise)));
    EXPECT_NEAR(length_of(v), ONE, ONE * 0.01);

    v = {10, 0, 0};  // short vectors stay unchanged for the other flavours
    vec3_normalise_precise(&v);
    vec3_normalise_negated(&v);
    EXPECT_EQ(v.x, 10);
    Vec2 w = {10, 0};
    vec2_normalise(&w);
    EXPECT_EQ(w.x, 10);

    v = {0, 2 * ONE, 0};
    // The return value stays positive, only the vector is reversed. The fast length is a little
    // too long, so y ends near -0.98 and not at -1.0, which the margin of 1/32 allows for.
    EXPECT_EQ(vec3_normalise_negated(&v), vec3_length_fast({0, 2 * ONE, 0}));
    EXPECT_LT(v.y, -ONE + ONE / 32);

    w = {3 * ONE, 4 * ONE};
    const Fixed fast = vec2_length_fast(w);
    EXPECT_EQ(vec2_normalise(&w), fast);
    EXPECT_EQ(w.x, fix_mul(3 * ONE, fix_recip(fast)));

    v = {1, 0, 0};  // its square is below one raw unit: length 0, unchanged
    EXPECT_EQ(vec3_normalise_exact(&v), 0);
    EXPECT_EQ(v.x, 1);
    // For 5.0 along an axis the square, 25.0, has an exact root, so the returned length is 5.0
    // without any tolerance.
    v = {0, 0, 5 * ONE};
    EXPECT_EQ(vec3_normalise_exact(&v), 5 * ONE);
    EXPECT_EQ(v.z, fix_mul(5 * ONE, fix_recip(5 * ONE)));
}

TEST(VecRenormalise, NewtonStepNearUnitLength) {
    Vec3 v = {ONE, 0, 0};
    vec3_renormalise(&v);
    EXPECT_EQ(v.x, ONE);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);

    const Vec3 drifted = {40000, 30000, 38000};  // length about 0.97
    // 98304 is 1.5 in 16.16, so k is 1.5 minus half the squared length. For a unit vector it is
    // exactly 1.0, which is why the axis above comes back unchanged.
    const Fixed k = 98304 - (vec3_length_sq_coarse(drifted) >> 1);
    v = drifted;
    vec3_renormalise(&v);
    EXPECT_EQ(v.x, fix_mul(drifted.x, k));
    EXPECT_EQ(v.y, fix_mul(drifted.y, k));
    EXPECT_EQ(v.z, fix_mul(drifted.z, k));
    EXPECT_NEAR(length_of(v), ONE, 200);  // one step from 0.964: error 1.5 e^2
}

// k = 1.5 - s / 2 from the coarse squared length s, for every s below 3.0,
// near unit length or not.
TEST(VecRenormalise, OneNewtonStepWhereverItConverges) {
    struct Case {
        const char* what;
        Vec3 v, after;
    };
    // Products round down, towards minus infinity, so opposite components can differ by one raw
    // unit: 37573 against -37574. With k = 1.5 the vector (7, -3, 2) gives 10.5, -4.5 and 3,
    // stored as 10, -5 and 3.
    const Case cases[] = {
        {"length 0.931", {61014, 0, 0}, {65080, 0, 0}},
        {"length 1.068", {69992, 0, 0}, {65071, 0, 0}},
        {"length 0.931 on the diagonal", {35226, 35226, -35226}, {37573, 37573, -37574}},
        {"length 1.5: k = 0.375", {0, 0, 3 * ONE / 2}, {0, 0, 36864}},
        {"squared 2.99998: k is one raw unit", {100008, 53696, 0}, {1, 0, 0}},
        {"coarse square 0: k = 1.5", {7, -3, 2}, {10, -5, 3}},
        {"zero", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3 v = c.v;
        vec3_renormalise(&v);
        EXPECT_EQ(v.x, c.after.x);
        EXPECT_EQ(v.y, c.after.y);
        EXPECT_EQ(v.z, c.after.z);
    }
}

// Where it is used (headings turned a little each frame) the step is
// repeated: from any squared length well inside (0, 3) it reaches unit
// length and keeps the direction.
TEST(VecRenormalise, RepeatedStepsReachUnitLength) {
    const Vec3 dir = {23000, -41000, 47000};  // length about 0.66
    for (const double length : {0.1, 0.5, 0.931, 1.068, 1.4, 1.7}) {
        // Divides out the length of dir itself, so v starts with the length named in the list.
        const double scale = length / (length_of(dir) / ONE);
        Vec3 v = {Fixed(dir.x * scale), Fixed(dir.y * scale), Fixed(dir.z * scale)};
        // Short vectors grow by at most half per step: 0.1 goes to 0.15, 0.22, 0.33, 0.47, 0.66,
        // 0.85, 0.97 and then settles. Starting at 1.7 the first step shrinks it to about 0.09,
        // and it has to climb back from there. Twelve steps cover both.
        for (int i = 0; i < 12; ++i) vec3_renormalise(&v);
        EXPECT_NEAR(length_of(v), ONE, 16) << length;
        const double cosine =
            (double(v.x) * dir.x + double(v.y) * dir.y + double(v.z) * dir.z) / (length_of(v) * length_of(dir));
        EXPECT_GT(cosine, 0.99999) << length;
    }
}

// At a squared length of 3.0 the step collapses the vector and beyond it
// flips it; a component whose quarter squared passes 31 bits wraps the
// coarse square. Those vectors are normalised exactly.
TEST(VecRenormalise, WhereTheStepWouldCollapseOrFlipItNormalisesExactly) {
    struct Case {
        const char* what;
        Vec3 v;
    };
    // At length 2.0 the squared length is 4, so k would be -0.5 and the result would point
    // backwards. At 4.0 a quarter of the component is 65536, whose square is 2^32 and wraps to 0,
    // so k would be 1.5 and the vector would grow to 6.0. 46341 is the first integer whose square
    // passes INT32_MAX, and -185361 reaches -46341 because the shift rounds down.
    const Case cases[] = {
        {"squared exactly 3.0", {100000, 53712, 0}},
        {"length 2.0", {2 * ONE, 0, 0}},
        {"large", {3000 * ONE, 4000 * ONE, 0}},
        {"most negative", {INT32_MIN, INT32_MIN, INT32_MIN}},
        {"4.0: the coarse square wraps to 0", {4 * ONE, 0, 0}},
        {"a quarter of 46341", {185364, 0, 0}},
        {"a quarter of -46341", {0, -185361, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3 v = c.v;
        vec3_renormalise(&v);
        EXPECT_NEAR(length_of(v), ONE, 4);
        // A positive dot product with the input shows that the direction was not reversed, which
        // the length check alone would miss.
        EXPECT_GT(double(v.x) * c.v.x + double(v.y) * c.v.y + double(v.z) * c.v.z, 0);
    }
}

// Scales by a power of two and so keeps the ratio of the components up to shifted-out bits. The
// returned length for (3, 4, 0) is the approximate 4.75, and a shift right by 3 brings it to 0.59,
// inside the range from a half to one. A zero vector stays zero.
TEST(VecNormalisePow2, ScalesIntoHalfToOne) {
    Vec3 v = {196608, 262144, 0};
    EXPECT_EQ(vec3_normalise_pow2(&v), 311296);
    EXPECT_EQ(v.x, 24576);
    EXPECT_EQ(v.y, 32768);
    EXPECT_EQ(v.z, 0);
    v = {3, -1, 0};  // length 3: shifted left by 14
    EXPECT_EQ(vec3_normalise_pow2(&v), 3);
    EXPECT_EQ(v.x, 3 << 14);
    EXPECT_EQ(v.y, -(1 << 14));
    v = {0, 0, 0};
    EXPECT_EQ(vec3_normalise_pow2(&v), 0);
    EXPECT_EQ(v.x, 0);
}

TEST(VecProducts, DotCrossScaleAndAddScaled) {
    const Vec3 x = {ONE, 0, 0}, y = {0, ONE, 0}, z = {0, 0, ONE};
    Vec3 out;
    vec3_cross(y, z, &out);  // right = up x forward
    EXPECT_EQ(out.x, ONE);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    vec3_cross(z, x, &out);
    EXPECT_EQ(out.y, ONE);
    // Worked by hand: x is 3 * 5 - 4 * 0.5 = 13, y is 4 * -1 - 2 * 5 = -14 and z is 2 * 0.5 - 3 *
    // -1 = 4.
    const Vec3 a = {2 * ONE, 3 * ONE, 4 * ONE}, b = {-ONE, ONE / 2, 5 * ONE};
    EXPECT_EQ(vec3_dot(a, b), (-2 + 1.5 + 20) * ONE);
    EXPECT_EQ(vec2_dot({2 * ONE, 3 * ONE}, {-ONE, ONE / 2}), -ONE / 2);
    vec3_cross(a, b, &out);
    EXPECT_EQ(out.x, 15 * ONE - 2 * ONE);
    EXPECT_EQ(out.y, -4 * ONE - 10 * ONE);
    EXPECT_EQ(out.z, ONE + 3 * ONE);
    Vec3 in_place = a;  // the output may be an input here
    vec3_cross(in_place, b, &in_place);
    EXPECT_EQ(in_place.x, out.x);
    EXPECT_EQ(in_place.y, out.y);
    EXPECT_EQ(in_place.z, out.z);

    Vec3 s = a;
    vec3_scale(ONE / 2, &s);
    EXPECT_EQ(s.x, ONE);
    EXPECT_EQ(s.z, 2 * ONE);
    // Computes a + 2b, for example 2 + 2 * -1 = 0 in x. The factor comes after both vectors.
    vec3_add_scaled(a, b, 2 * ONE, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 4 * ONE);
    EXPECT_EQ(out.z, 14 * ONE);
    Vec2 w = {ONE, 2 * ONE};
    vec2_scale(3 * ONE, &w);
    EXPECT_EQ(w.y, 6 * ONE);
    Vec2 w2;
    vec2_add_scaled({ONE, ONE}, {ONE, -ONE}, ONE / 4, &w2);
    EXPECT_EQ(w2.x, 5 * ONE / 4);
    EXPECT_EQ(w2.y, 3 * ONE / 4);
    // A quarter of the way from the first point to the second: 0 towards 4 gives 1, and 10 towards
    // 2 gives 8.
    vec2_lerp({0, 10 * ONE}, {4 * ONE, 2 * ONE}, ONE / 4, &w2);
    EXPECT_EQ(w2.x, ONE);
    EXPECT_EQ(w2.y, 8 * ONE);
}

TEST(VecEase, QuarterAndEighthWithArithmeticShift) {
    Vec3 v = {0, 0, 0};
    vec3_ease_quarter({4, 4, 4}, &v);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 1);
    EXPECT_EQ(v.z, 1);
    v = {0, 0, 0};
    // The step is the difference shifted right by 2, and -1 stays -1 under that shift. Easing down
    // by one raw unit therefore arrives at once.
    vec3_ease_quarter({-1, 0, 0}, &v);
    EXPECT_EQ(v.x, -1);
    // The eighth version weighs one part target with seven parts current value: (16 + 7 * 8) >> 3
    // = 9, (8 + 0) >> 3 = 1 and (0 - 56) >> 3 = -7.
    v = {8, 0, -8};
    vec3_ease_eighth({16, 8, 0}, &v);
    EXPECT_EQ(v.x, (16 + 56) >> 3);
    EXPECT_EQ(v.y, 1);
    EXPECT_EQ(v.z, -7);
}

TEST(VecAngles, FromAnglesPolarAndRotate) {
    Vec3 v;
    // The arguments are length, pitch and yaw. A full turn is 4096 units, so 1024 is a quarter
    // turn, and with both angles at 0 the vector points along +z.
    vec3_from_angles(2 * ONE, 0, 0, &v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 2 * ONE);
    vec3_from_angles(ONE, 1024, 0, &v);  // straight up
    EXPECT_EQ(v.y, ONE);
    EXPECT_EQ(v.x, 0);
    vec3_from_angles(ONE, 0, 1024, &v);  // a quarter turn of yaw points along +x
    EXPECT_EQ(v.x, ONE);
    EXPECT_EQ(v.z, 0);

    Fixed length;
    Angle angle;
    vec2_to_polar({0, 65536}, &length, &angle);
    EXPECT_EQ(angle, 1024);
    // The polar length is the fast one, so it shows the same 66572 for 1.0 as the table at the
    // top.
    EXPECT_EQ(length, 66572);
    vec2_to_polar({-65536, 0}, &length, &angle);
    EXPECT_EQ(angle, 2048);

    Vec2 w = {ONE, 0};
    vec2_rotate(1024, &w);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, ONE);
    w = {ONE, 2 * ONE};
    vec2_rotate(2048, &w);
    EXPECT_EQ(w.x, -ONE);
    EXPECT_EQ(w.y, -2 * ONE);
}

TEST(VecArrays, TranslateRotateAndTransform) {
    const Vec3 in[3] = {{ONE, 0, 0}, {0, 2 * ONE, 0}, {ONE, ONE, ONE}};
    Vec3 out[3];
    vec3_array_translate(3, in, {ONE, -ONE, 5}, out);
    EXPECT_EQ(out[0].x, 2 * ONE);
    EXPECT_EQ(out[1].y, ONE);
    EXPECT_EQ(out[2].z, ONE + 5);

    Mat43 m;
    mat33_from_angles(300, 200, 100, &m);
    // The position is made non-zero so that the two array functions must differ: the rotating one
    // has to ignore it and the transforming one has to add it. Each element is compared bit for
    // bit with the function for a single vector.
    m.position = {7 * ONE, 8 * ONE, 9 * ONE};
    vec3_array_rotate(m, in, out, 3);
    for (int i = 0; i < 3; ++i) {
        Vec3 one;
        mat33_transform(m, in[i], &one);
        EXPECT_EQ(out[i].x, one.x);
        EXPECT_EQ(out[i].y, one.y);
        EXPECT_EQ(out[i].z, one.z);
    }
    vec3_array_transform(m, in, out, 3);
    for (int i = 0; i < 3; ++i) {
        Vec3 one;
        mat43_transform(m, in[i], &one);
        EXPECT_EQ(out[i].x, one.x);
        EXPECT_EQ(out[i].y, one.y);
        EXPECT_EQ(out[i].z, one.z);
    }
    Vec3 untouched = {1, 2, 3};
    // A count of zero or below must write nothing. The output here is a single vector, which keeps
    // its value through both calls.
    vec3_array_rotate(m, in, &untouched, 0);
    vec3_array_translate(-1, in, {1, 1, 1}, &untouched);
    EXPECT_EQ(untouched.x, 1);
}

}  // namespace
