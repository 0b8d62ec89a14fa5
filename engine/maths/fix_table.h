// Compile-time generators of the maths lookup tables.
//
// The tables are built by the compiler from their defining formulas, so no
// table is pasted in as data; tests check them whole against the same
// formulas evaluated with the C library.
#pragma once

#include <array>
#include <cstdint>

constexpr int SINE_TABLE_ENTRIES = 1024;  // a quarter turn of 4096 units
constexpr int32_t SINE_TABLE_SCALE = 32768;
constexpr int BYTE_LOG_ENTRIES = 256;
constexpr int VEC_LENGTH_ROWS = 32;     // major-axis cells 32..63
constexpr int VEC_LENGTH_COLUMNS = 64;  // minor-axis cells 0..63
constexpr int VEC_LENGTH_MAJOR_FIRST = 32;

using SineTable = std::array<int32_t, SINE_TABLE_ENTRIES>;
using ByteLogTable = std::array<uint8_t, BYTE_LOG_ENTRIES>;
using VecLengthTable = std::array<std::array<uint16_t, VEC_LENGTH_COLUMNS>, VEC_LENGTH_ROWS>;

namespace fix_table_detail {

constexpr long double PI = 3.141592653589793238462643383279502884L;
constexpr int SINE_SERIES_TERMS = 24;

// Taylor series; the argument never exceeds a quarter turn, where 24 terms
// are far below the last bit of a long double.
constexpr long double sine_series(long double x) {
    long double term = x;
    long double sum = x;
    for (int n = 1; n < SINE_SERIES_TERMS; ++n) {
        term *= -x * x / static_cast<long double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr uint32_t isqrt(uint64_t n) {
    uint64_t lo = 0;
    uint64_t hi = 1u << 16;
    while (hi * hi <= n) hi <<= 1;
    while (hi - lo > 1) {
        const uint64_t mid = (lo + hi) / 2;
        if (mid * mid <= n) lo = mid;
        else hi = mid;
    }
    return static_cast<uint32_t>(lo);
}

// The shift applied to the minor remainder, from t = (c + 0.5) / M against
// 0.1703, 0.3367 and 0.6935, compared exactly in integers.
constexpr uint16_t minor_shift(int major, int minor) {
    const int t10000 = 10000 * (2 * minor + 1);  // 20000 * (c + 0.5)
    if (t10000 < 3406 * major) return 3;
    if (t10000 < 6734 * major) return 2;
    if (t10000 < 13870 * major) return 1;
    return 0;
}

}  // namespace fix_table_detail

// T[i] = 32768 * sin(2 pi i / 4096), rounded to nearest (never a tie).
constexpr SineTable make_sine_table() {
    SineTable t{};
    for (int i = 0; i < SINE_TABLE_ENTRIES; ++i) {
        const long double x = 2 * fix_table_detail::PI * i / 4096;
        const long double v = SINE_TABLE_SCALE * fix_table_detail::sine_series(x);
        t[i] = static_cast<int32_t>(v + 0.5L);
    }
    return t;
}

// floor(log2 i), with entry 0 = 0.
constexpr ByteLogTable make_byte_log_table() {
    ByteLogTable t{};
    for (int i = 2; i < BYTE_LOG_ENTRIES; ++i) t[i] = static_cast<uint8_t>(t[i / 2] + 1);
    return t;
}

// (floor(128 * hypot(M + 0.5, c + 0.5)) << 2) | k for c <= M, else 0.
// 128 * hypot(M + 0.5, c + 0.5) = sqrt(4096 * ((2M + 1)^2 + (2c + 1)^2)),
// so the floor is an exact integer square root.
constexpr VecLengthTable make_vec_length_table() {
    VecLengthTable t{};
    for (int r = 0; r < VEC_LENGTH_ROWS; ++r) {
        const int major = VEC_LENGTH_MAJOR_FIRST + r;
        for (int c = 0; c < VEC_LENGTH_COLUMNS && c <= major; ++c) {
            const uint64_t a = 2 * major + 1;
            const uint64_t b = 2 * c + 1;
            const uint32_t length = fix_table_detail::isqrt(4096 * (a * a + b * b));
            t[r][c] = static_cast<uint16_t>((length << 2) | fix_table_detail::minor_shift(major, c));
        }
    }
    return t;
}
