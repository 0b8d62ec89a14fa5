// The game's one random-number generator: Park and Miller's minimal
// standard (seed' = 16807 * seed mod (2^31 - 1)).
#pragma once

#include <cstdint>

constexpr int32_t RNG_MULTIPLIER = 16807;
constexpr int32_t RNG_MODULUS = 0x7FFFFFFF;

// A pair of words {base, mask}: rng_masked gives base + (draw & mask).
struct RngRange {
    int32_t base;
    int32_t mask;
};

// Sets the seed. A seed of 0 (or the modulus) would make every draw 0, so
// it becomes 1.
void rng_seed(int32_t seed);
// The next number, 1..2147483646.
int32_t rng_next();
int32_t rng_masked(RngRange range);
