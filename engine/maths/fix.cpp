/*
 * Defines the lookup tables, computed at compile time, and the fixed-point functions that are not
 * inline. No function here keeps state between calls: fix_smooth works on its caller's. Zero
 * inputs get a set answer before any division.
 */
#include "engine/maths/fix.h"

#include <cmath>

#include "engine/maths/wrap.h"

// constexpr alone would make these local to this file; the header's extern declarations, seen
// first, give them external linkage.
constexpr SineTable SINE_TABLE = make_sine_table();
constexpr ByteLogTable BYTE_LOG_TABLE = make_byte_log_table();
constexpr VecLengthTable VEC_LENGTH_TABLE = make_vec_length_table();

// The last entry rounds up to full scale, so the cosine of 0, read from entry 1023, is exactly
// 65536.
static_assert(SINE_TABLE[0] == 0 && SINE_TABLE[1] == 50 && SINE_TABLE[1023] == 32768);
static_assert(VEC_LENGTH_TABLE[0][0] == 16643 && VEC_LENGTH_TABLE[0][3] == 16739);
static_assert(VEC_LENGTH_TABLE[31][63] == 45976);

namespace {

constexpr int ATAN_OCTANT = 32;  // units of 1/256 turn per octant
constexpr int ATAN_QUARTER = 2 * ATAN_OCTANT;
constexpr int ATAN_HALF = 4 * ATAN_OCTANT;
constexpr int ATAN_CASE_X_NEGATIVE = 1;
constexpr int ATAN_CASE_Y_NEGATIVE = 2;
constexpr int ATAN_CASE_STEEP = 4;

}  // namespace

void fix_sin_cos_pair(Angle a, Angle b, Fixed* sine_a, Fixed* cosine_b) {
    Fixed unused;
    fix_sin_cos(a, sine_a, &unused);
    fix_sin_cos(b, &unused, cosine_b);
}

// Only the quotient of the case at hand is formed, so neither divides by 0;
// 64-bit products keep the x 32 exact for any 32-bit input.
int32_t fix_atan2(Fixed x, Fixed y) {
    if (x == 0 && y == 0) return 0;
    const int64_t ax = abs_u32(x);
    const int64_t ay = abs_u32(y);
    int kind = 0;
    if (x < 0) kind |= ATAN_CASE_X_NEGATIVE;
    if (y < 0) kind |= ATAN_CASE_Y_NEGATIVE;
    if (ay > ax) kind |= ATAN_CASE_STEEP;
    if (kind & ATAN_CASE_STEEP) {
        // Dividing the smaller side by the larger keeps q within 0..32: (1, 2) gives 32 / 2 = 16,
        // so the angle is 64 - 16 = 48.
        const int32_t q = static_cast<int32_t>(fix_quotient(ax * ATAN_OCTANT, ay));
        switch (kind) {
            case 4: return ATAN_QUARTER - q;
            case 5: return q + ATAN_QUARTER;
            case 6: return q - ATAN_QUARTER;
            default: return -ATAN_QUARTER - q;
        }
    }
    const int32_t p = static_cast<int32_t>(fix_quotient(ay * ATAN_OCTANT, ax));
    switch (kind) {
        case 0: return p;
        case 1: return ATAN_HALF - p;
        case 2: return -p;
        default: return p - ATAN_HALF;
    }
}

// The shift rounds down, so a rising state can settle up to 3 below value: state 0 with value 3
// stays 0.
Fixed fix_smooth(Fixed value, Fixed* state) {
    *state = wrap_add(value, wrap_mul(3, *state)) >> 2;
    return *state;
}

Fixed fix_sqrt(Fixed a) {
    if (a <= 0) return 0;
    const double root = std::sqrt(a / 65536.0) * 65536.0;  // at most 11863284
    return static_cast<Fixed>(fix_round_even(root));
}

uint32_t fix_recip_unsigned(uint32_t a) { return a == 0 ? 0xFFFFFFFFu : 0xFFFFFFFFu / a; }

Fixed fix_recip(Fixed a) {
    const uint32_t u = fix_recip_unsigned(abs_u32(a));
    // Inputs of magnitude 0 to 2 end at the maximum; 65536 gives 65535, one short of 1.0.
    const Fixed magnitude = u > static_cast<uint32_t>(FIX_RECIP_MAX) ? FIX_RECIP_MAX : static_cast<Fixed>(u);
    return a < 0 ? -magnitude : magnitude;
}
