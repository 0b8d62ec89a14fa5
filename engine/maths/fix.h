// Fixed-point numbers and angles: the 16.16 multiply, sine and cosine from
// the quarter-wave table, the octant arc tangent, square root, division and
// reciprocals.
//
// Floating point is used only inside fix_sqrt and fix_div; the build has no
// fast-math and no multiply-add contraction, so both give the same bits on
// every compiler (round to nearest, ties to even, the default mode).
#pragma once

#include <cstdint>

#include "engine/maths/fix_table.h"

using Fixed = int32_t;  // 16.16, 1.0 = FIX_ONE
using Angle = int32_t;  // 4096 units a turn; only the low 12 bits count

constexpr int FIX_SHIFT = 16;
constexpr Fixed FIX_ONE = 1 << FIX_SHIFT;
constexpr Angle ANGLE_FULL_TURN = 4096;
constexpr Angle ANGLE_MASK = ANGLE_FULL_TURN - 1;
constexpr Angle ANGLE_QUARTER_TURN = 1024;
constexpr int ANGLE_QUARTER_MASK = ANGLE_QUARTER_TURN - 1;
constexpr int ANGLE_QUARTER_SHIFT = 10;

// fix_div's answer for a zero divisor or a quotient beyond 32 bits.
constexpr Fixed FIX_DIV_OVERFLOW = INT32_MIN;
// fix_recip saturates to +-FIX_RECIP_MAX.
constexpr Fixed FIX_RECIP_MAX = INT32_MAX;

extern const SineTable SINE_TABLE;
extern const ByteLogTable BYTE_LOG_TABLE;
extern const VecLengthTable VEC_LENGTH_TABLE;

// The full 64-bit product shifted right by 16 (toward minus infinity) and
// truncated to 32 bits.
constexpr Fixed fix_mul(Fixed a, Fixed b) { return static_cast<Fixed>((static_cast<int64_t>(a) * b) >> FIX_SHIFT); }

constexpr Fixed fix_saturate(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<Fixed>(v);
}

inline void fix_sin_cos(Angle angle, Fixed* sine, Fixed* cosine) {
    const int i = angle & ANGLE_QUARTER_MASK;
    const int quadrant = (angle & ANGLE_MASK) >> ANGLE_QUARTER_SHIFT;
    const Fixed s = 2 * SINE_TABLE[i];
    const Fixed c = 2 * SINE_TABLE[ANGLE_QUARTER_MASK - i];
    switch (quadrant) {
        case 0:
            *sine = s;
            *cosine = c;
            break;
        case 1:
            *sine = c;
            *cosine = -s;
            break;
        case 2:
            *sine = -s;
            *cosine = -c;
            break;
        default:
            *sine = -c;
            *cosine = s;
            break;
    }
}

// The sine of a and the cosine of b.
void fix_sin_cos_pair(Angle a, Angle b, Fixed* sine_a, Fixed* cosine_b);

// Angle of (x, y) in 256ths of a turn, -128..128, linear in the tangent
// within each octant.
int32_t fix_atan2(Fixed x, Fixed y);

// state = (value + 3 * state) >> 2; returns the new state.
Fixed fix_smooth(Fixed value, Fixed* state);

// 256 * sqrt(a) to the nearest integer; 0 for a <= 0.
Fixed fix_sqrt(Fixed a);

// Round to nearest, ties to even, for |v| < 2^51: adding 1.5 * 2^52 leaves
// no fraction bits, so the FPU's own rounding does the work. Without
// fast-math the compiler may not fold the pair away.
inline double fix_round_even(double v) {
    constexpr double ROUNDER = 6755399441055744.0;  // 1.5 * 2^52
    return (v + ROUNDER) - ROUNDER;
}

// a / b truncated toward zero, exactly as the 64-bit division gives it, by
// a 32-bit divide when both fit: a fraction of the 64-bit divide's cost on
// common CPUs, for the divisions made per edge, per row and per angle.
// b must not be 0.
inline int64_t fix_quotient(int64_t a, int64_t b) {
    const bool narrow = a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b) && b != -1;
    return narrow ? int64_t{static_cast<int32_t>(a) / static_cast<int32_t>(b)} : a / b;
}

// a * 65536.0 / b in double precision, to the nearest integer; a zero
// divisor or a quotient beyond 32 bits gives FIX_DIV_OVERFLOW.
inline Fixed fix_div(Fixed a, Fixed b) {
    if (b == 0) return FIX_DIV_OVERFLOW;
    const double q = static_cast<double>(a) * 65536.0 / b;
    // |q| <= 2^47 here, well inside fix_round_even's range.
    const double r = fix_round_even(q);
    if (r < -2147483648.0 || r > 2147483647.0) return FIX_DIV_OVERFLOW;
    return static_cast<Fixed>(r);
}

// 0xFFFFFFFF / |a| with the sign of a, saturated to +-FIX_RECIP_MAX.
Fixed fix_recip(Fixed a);

// 0xFFFFFFFF / a; 0xFFFFFFFF for a = 0.
uint32_t fix_recip_unsigned(uint32_t a);
