/*
 * Checks the fixed-point maths: first the lookup tables against the formulas that define them,
 * then the functions by known values and by sweeps against floating point. A Fixed holds 65536 for
 * 1.0. Angles have two scales: 4096 units to a turn for sine and cosine, 256 for fix_atan2. The
 * random sweeps use fixed seeds, so a failing input comes back on the next run.
 */
#include "engine/maths/fix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "engine/maths/bit.h"

namespace {

constexpr double PI = 3.14159265358979323846;

double exact_sin(int angle) { return std::sin(2 * PI * angle / 4096); }

TEST(FixTables, SineTableIsTheRoundedQuarterWave) {
    for (int i = 0; i < SINE_TABLE_ENTRIES; ++i) {
        ASSERT_EQ(SINE_TABLE[i], std::lround(32768.0 * exact_sin(i))) << i;
    }
    EXPECT_EQ(SINE_TABLE[0], 0);
    EXPECT_EQ(SINE_TABLE[1], 50);
    // The last entry is already the full 32768, since the exact 32767.96 rounds up; that value
    // does not fit a signed 16-bit integer.
    EXPECT_EQ(SINE_TABLE[1023], 32768);
}

TEST(FixTables, ByteLogTableIsTheFloorOfLog2) {
    // Zero has no logarithm; its entry is defined as 0 and the loop starts at 1.
    EXPECT_EQ(BYTE_LOG_TABLE[0], 0);
    for (int i = 1; i < BYTE_LOG_ENTRIES; ++i) {
        ASSERT_EQ(BYTE_LOG_TABLE[i], static_cast<int>(std::floor(std::log2(i)))) << i;
    }
}

// Rows stand for a larger component of 32 to 63, columns for the smaller one. An entry packs the
// length times 128 above a two-bit class k. For [0][0] the length is floor(128 * hypot(32.5, 0.5))
// = 4160 and k is 3, so the entry is 4160 * 4 + 3 = 16643.
TEST(FixTables, VecLengthTableFollowsItsFormula) {
    for (int r = 0; r < VEC_LENGTH_ROWS; ++r) {
        const int major = 32 + r;
        for (int c = 0; c < VEC_LENGTH_COLUMNS; ++c) {
            // The smaller component cannot exceed the larger, so these cells hold 0.
            if (c > major) {
                ASSERT_EQ(VEC_LENGTH_TABLE[r][c], 0) << r << "," << c;
                continue;
            }
            const double t = (c + 0.5) / major;
            // The class falls as the ratio of the components grows: 3 close to an axis, 0 from
            // 0.6935 up to the diagonal.
            const int k = t < 0.1703 ? 3 : t < 0.3367 ? 2 : t < 0.6935 ? 1 : 0;
            const long length = static_cast<long>(std::floor(128 * std::hypot(major + 0.5, c + 0.5)));
            ASSERT_EQ(VEC_LENGTH_TABLE[r][c], (length << 2) | k) << r << "," << c;
        }
    }
    EXPECT_EQ(VEC_LENGTH_TABLE[0][0], 16643);
    EXPECT_EQ(VEC_LENGTH_TABLE[0][1], 16659);
    EXPECT_EQ(VEC_LENGTH_TABLE[0][2], 16691);
    EXPECT_EQ(VEC_LENGTH_TABLE[0][3], 16739);
    EXPECT_EQ(VEC_LENGTH_TABLE[31][63], 45976);
}

TEST(FixMul, ShiftsTheFullProductTowardMinusInfinity) {
    EXPECT_EQ(fix_mul(FIX_ONE, FIX_ONE), FIX_ONE);
    EXPECT_EQ(fix_mul(3 * FIX_ONE, FIX_ONE / 2), 3 * FIX_ONE / 2);
    EXPECT_EQ(fix_mul(1, 1), 0);
    EXPECT_EQ(fix_mul(-1, 1), -1);  // rounds down, not toward 0
    // The true result does not fit, and the low 32 bits are kept without saturation: the shifted
    // product is 2^46 - 65536, which leaves -65536.
    EXPECT_EQ(fix_mul(INT32_MAX, INT32_MAX), static_cast<int32_t>((int64_t{INT32_MAX} * INT32_MAX) >> 16));
}

TEST(FixSinCos, KnownValues) {
    struct Case {
        Angle angle;
        Fixed sine, cosine;
    };
    // Angles wrap in both directions: 4096 + 512 acts as 512, and -1 as 4095. At 512 the sine and
    // cosine differ, 46340 against 46270, because the cosine is that of 513.
    const Case cases[] = {
        {0, 0, 65536},   {1024, 65536, 0}, {2048, 0, -65536}, {3072, -65536, 0}, {4096 + 512, 46340, 46270},
        {1, 100, 65536}, {1023, 65536, 0}, {4095, 0, 65536},  {-1, 0, 65536},    {-1024, -65536, 0}};
    for (const Case& c : cases) {
        Fixed s, co;
        fix_sin_cos(c.angle, &s, &co);
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
    }
}

// The complementary value read from T[1023 - i] is that of the next unit:
// the cosine in quadrants 0 and 2, the sine in quadrants 1 and 3.
TEST(FixSinCos, SweepAgainstDoubleWithTheOneUnitShift) {
    for (int a = 0; a < 4096; ++a) {
        Fixed s, c;
        fix_sin_cos(a, &s, &c);
        // Bit 10 is the low bit of the quadrant number, so it is clear in quadrants 0 and 2. At
        // angle 0 the cosine is compared with that of 1; at 1024 it is the sine that is compared
        // with the next unit.
        const bool shifted_cosine = ((a >> 10) & 1) == 0;
        const double want_s = 65536 * exact_sin(shifted_cosine ? a : a + 1);
        const double want_c = 65536 * std::cos(2 * PI * (shifted_cosine ? a + 1 : a) / 4096);
        // A table entry is off by up to 0.5 at a scale of 32768, which doubles to 1.0 at the scale
        // of 65536.
        ASSERT_NEAR(s, want_s, 1.0) << a;
        ASSERT_NEAR(c, want_c, 1.0) << a;
    }
}

TEST(FixSinCos, PairTakesTheSineOfOneAndTheCosineOfTheOther) {
    Fixed s, c, s_ref, c_ref, unused;
    fix_sin_cos_pair(300, 2500, &s, &c);
    fix_sin_cos(300, &s_ref, &unused);
    fix_sin_cos(2500, &unused, &c_ref);
    EXPECT_EQ(s, s_ref);
    EXPECT_EQ(c, c_ref);
}

TEST(FixAtan2, KnownValues) {
    struct Case {
        Fixed x, y;
        int32_t angle;
    };
    // Arguments come as x, y, the reverse of std::atan2. The last case shows the linear octant: 32
    // * 1 / 2 = 16, where the true angle is about 18.9. The zero vector gives 0.
    const Case cases[] = {{1, 0, 0},     {0, 1, 64}, {-1, 0, 128}, {0, -1, -64}, {1, 1, 32},
                          {-1, -1, -96}, {0, 0, 0},  {-1, 1, 96},  {1, -1, -32}, {2, 1, 16}};
    for (const Case& c : cases) EXPECT_EQ(fix_atan2(c.x, c.y), c.angle) << c.x << "," << c.y;
}

// Octant-linear in the tangent: within 2.9 units of the true angle (at a
// tangent of 0.52), plus one for the truncating division.
TEST(FixAtan2, SweepAgainstDoubleAtan2) {
    std::mt19937 gen(7);
    // The limits keep both coordinates below 2^26 in size, so 32 times either still fits in 32
    // bits; larger inputs have their own test.
    std::uniform_int_distribution<int32_t> d(-(1 << 26) + 1, (1 << 26) - 1);
    for (int i = 0; i < 20000; ++i) {
        const Fixed x = d(gen), y = d(gen);
        if (x == 0 && y == 0) continue;
        const double want = std::atan2(y, x) * 128 / PI;
        double diff = fix_atan2(x, y) - want;
        if (diff > 128) diff -= 256;  // -128 and 128 are the same direction
        if (diff < -128) diff += 256;
        ASSERT_LE(std::abs(diff), 3.91) << x << "," << y;
    }
}

// Beyond |2^26| the x 32 no longer fits in 32 bits, and along an axis one
// of the two quotients would divide by zero.
TEST(FixAtan2, HugeInputsAndAxesGiveTheDirection) {
    struct Case {
        Fixed x, y;
        int32_t angle;
    };
    // INT32_MIN with INT32_MAX gives 97 and not 96: the sizes differ by one, so 32 * y / |x|
    // truncates to 31, and 128 - 31 = 97.
    const Case cases[] = {{INT32_MIN, 0, 128},        {0, INT32_MIN, -64},        {INT32_MAX, 0, 0},
                          {0, INT32_MAX, 64},         {INT32_MAX, INT32_MAX, 32}, {INT32_MIN, INT32_MIN, -96},
                          {INT32_MIN, INT32_MAX, 97}, {1 << 30, 1 << 29, 16},     {-(1 << 30), 1 << 29, 112}};
    for (const Case& c : cases) EXPECT_EQ(fix_atan2(c.x, c.y), c.angle) << c.x << "," << c.y;
}

// The state moves by (input - state) >> 2, and the new state is also returned. The shift rounds
// down, so an input of -1 moves a zero state to -1, whereas a division by 4 would leave it at 0.
TEST(FixSmooth, QuarterStepWithArithmeticShift) {
    Fixed state = 0;
    EXPECT_EQ(fix_smooth(100, &state), 25);
    EXPECT_EQ(state, 25);
    state = 0;
    fix_smooth(-1, &state);
    EXPECT_EQ(state, -1);
    state = 40;
    fix_smooth(0, &state);
    EXPECT_EQ(state, 30);
}

// The root of a / 65536, scaled by 65536 again, equals 256 * sqrt(a), rounded to nearest. That is
// why the raw input 1 gives 256. Negative inputs give 0.
TEST(FixSqrt, KnownValuesAndSweep) {
    EXPECT_EQ(fix_sqrt(65536), 65536);
    EXPECT_EQ(fix_sqrt(4 * 65536), 131072);
    EXPECT_EQ(fix_sqrt(2 * 65536), 92682);
    EXPECT_EQ(fix_sqrt(0), 0);
    EXPECT_EQ(fix_sqrt(1), 256);
    EXPECT_EQ(fix_sqrt(INT32_MAX), std::lround(256 * std::sqrt(static_cast<double>(INT32_MAX))));
    EXPECT_EQ(fix_sqrt(-1), 0);
    EXPECT_EQ(fix_sqrt(INT32_MIN), 0);
    std::mt19937 gen(3);
    std::uniform_int_distribution<int32_t> d(0, INT32_MAX);
    for (int i = 0; i < 20000; ++i) {
        const Fixed a = d(gen);
        ASSERT_EQ(fix_sqrt(a), std::llround(256 * std::sqrt(static_cast<long double>(a)))) << a;
    }
}

TEST(FixDiv, KnownValuesAndTiesToEven) {
    // The quotient is a * 65536 / b; here 21845.33 rounds to 21845. The halves below go to the
    // even neighbour, so 1.5 and 2.5 both become 2.
    EXPECT_EQ(fix_div(65536, 3 * 65536), 21845);
    EXPECT_EQ(fix_div(1, 131072), 0);    // 0.5
    EXPECT_EQ(fix_div(3, 131072), 2);    // 1.5
    EXPECT_EQ(fix_div(5, 131072), 2);    // 2.5
    EXPECT_EQ(fix_div(-1, 131072), 0);   // -0.5
    EXPECT_EQ(fix_div(-3, 131072), -2);  // -1.5
    EXPECT_EQ(fix_div(7 * 65536, 2 * 65536), 3 * 65536 + 32768);
    EXPECT_EQ(fix_div(-65536, 65536), -65536);
}

TEST(FixDiv, ZeroDivisorAndOverflowGiveTheSaturatedWord) {
    EXPECT_EQ(fix_div(65536, 0), FIX_DIV_OVERFLOW);
    EXPECT_EQ(fix_div(0, 0), FIX_DIV_OVERFLOW);
    EXPECT_EQ(fix_div(INT32_MIN, 0), FIX_DIV_OVERFLOW);
    EXPECT_EQ(fix_div(INT32_MAX, 65535), FIX_DIV_OVERFLOW);
    EXPECT_EQ(fix_div(INT32_MAX, 1), FIX_DIV_OVERFLOW);
    EXPECT_EQ(fix_div(INT32_MIN, -1), FIX_DIV_OVERFLOW);
    // The largest quotients that fit.
    EXPECT_EQ(fix_div(32767, 1), 32767 * 65536);
    // The range is not symmetric: -32768 * 65536 is exactly INT32_MIN, while +32768 would already
    // overflow.
    EXPECT_EQ(fix_div(-32768, 1), INT32_MIN);
    EXPECT_EQ(fix_div(INT32_MAX, 65536), INT32_MAX);
    EXPECT_EQ(fix_div(INT32_MIN, 65536), INT32_MIN);
}

TEST(FixDiv, SweepAgainstLongDouble) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int32_t> d(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> shift(0, 31);
    for (int i = 0; i < 50000; ++i) {
        // A random right shift spreads the sizes from full 32-bit words down to 0 and -1.
        // Unshifted draws would almost never be small, and the sweep would miss large quotients.
        const Fixed a = d(gen) >> shift(gen);
        const Fixed b = d(gen) >> shift(gen);
        if (b == 0) continue;
        const long double q = static_cast<long double>(a) * 65536 / b;
        // nearbyint follows the current rounding mode, by default ties to even, as fix_div rounds.
        // The range is tested after rounding, since rounding can carry a quotient over the limit.
        const long double r = std::nearbyint(q);
        const Fixed want = (r < -2147483648.0L || r > 2147483647.0L) ? FIX_DIV_OVERFLOW : static_cast<Fixed>(r);
        ASSERT_EQ(fix_div(a, b), want) << a << "/" << b;
    }
}

TEST(FixRecip, KnownValuesAndSaturation) {
    // The dividend is 2^32 - 1, not 2^32, so the reciprocal of 1.0 is 65535 and that of 3 is
    // exactly 0x55555555. The signed form works on the magnitude, limits it to 0x7FFFFFFF and puts
    // the sign back; zero gives the positive limit.
    EXPECT_EQ(fix_recip(65536), 65535);
    EXPECT_EQ(fix_recip(-65536), -65535);
    EXPECT_EQ(fix_recip(0), 0x7FFFFFFF);
    EXPECT_EQ(fix_recip(1), 0x7FFFFFFF);
    EXPECT_EQ(fix_recip(2), 0x7FFFFFFF);
    EXPECT_EQ(fix_recip(3), 0x55555555);
    EXPECT_EQ(fix_recip(-1), static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(fix_recip(-2), -0x7FFFFFFF);
    EXPECT_EQ(fix_recip(INT32_MIN), -1);
    EXPECT_EQ(fix_recip(INT32_MAX), 2);
    EXPECT_EQ(fix_recip_unsigned(0), 0xFFFFFFFFu);
    EXPECT_EQ(fix_recip_unsigned(1), 0xFFFFFFFFu);
    EXPECT_EQ(fix_recip_unsigned(0x10000), 0xFFFFu);
    EXPECT_EQ(fix_recip_unsigned(0xFFFFFFFFu), 1u);
}

TEST(BitLowestIndex, PowersAndMixedWords) {
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(bit_lowest_index(1u << i), i);
        // Here the bits above i are set too and must not change the answer.
        EXPECT_EQ(bit_lowest_index(0xFFFFFFFFu << i), i);
    }
    EXPECT_EQ(bit_lowest_index(0x00050000u), 16);
    // Zero gives the same answer as a word with bit 0 set, so a caller has to tell the two apart
    // itself.
    EXPECT_EQ(bit_lowest_index(0), 0);
}

}  // namespace

TEST(FixQuotient, EqualsTheSixtyFourBitDivisionEverywhere) {
    // Both widths, both signs, the ends of the 32-bit range and the one
    // 32-bit quotient that overflows (INT32_MIN / -1).
    const int64_t values[] = {0,
                              1,
                              -1,
                              7,
                              -7,
                              65535,
                              -65536,
                              INT32_MAX,
                              INT32_MIN,
                              int64_t{INT32_MAX} + 1,
                              int64_t{INT32_MIN} - 1,
                              int64_t{1} << 40,
                              -(int64_t{1} << 40),
                              INT64_MAX,
                              INT64_MIN + 1};
    for (const int64_t a : values) {
        for (const int64_t b : values) {
            if (b == 0) continue;
            // The reference division must itself be defined. The list therefore stops at INT64_MIN
            // + 1, because INT64_MIN / -1 overflows 64 bits, and zero takes part only as a
            // dividend.
            EXPECT_EQ(fix_quotient(a, b), a / b) << a << " / " << b;
        }
    }
}
