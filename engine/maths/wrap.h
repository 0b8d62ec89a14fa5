// 32-bit wrap-around arithmetic.
//
// The game's sums and products wrap in 32 bits, as the machine words did.
// Signed overflow is undefined in C++, so these go through unsigned words;
// the conversion back to int32_t is modular (C++20).
#pragma once

#include <cstdint>

constexpr int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrap_sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr int32_t wrap_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// |INT32_MIN| stays INT32_MIN, as on the machine.
constexpr int32_t wrap_abs(int32_t a) { return a < 0 ? wrap_neg(a) : a; }

// The magnitude as an unsigned word: exact for INT32_MIN too. Branch-free,
// since signs in vertex data are random.
constexpr uint32_t abs_u32(int32_t a) {
    const uint32_t sign = static_cast<uint32_t>(a >> 31);
    return (static_cast<uint32_t>(a) ^ sign) - sign;
}

// Left shift by 0..31 as on the machine (bits leave at the top).
constexpr int32_t wrap_shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
