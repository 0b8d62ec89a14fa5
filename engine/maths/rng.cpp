#include "engine/maths/rng.h"

#include "engine/maths/wrap.h"

namespace {

// Advanced by every draw; the game thread is its one writer.
int32_t rng_state = 1;

}  // namespace

void rng_seed(int32_t seed) { rng_state = (seed == 0 || seed == RNG_MODULUS) ? 1 : seed; }

// 16807 * seed mod (2^31 - 1) in 32-bit arithmetic without a division:
// the product's bits above 31 are folded back in, since 2^31 = 1 mod m.
int32_t rng_next() {
    const int32_t hi = rng_state >> 16;
    const int32_t lo = rng_state & 0xFFFF;
    const int32_t p = hi * RNG_MULTIPLIER;  // below 2^30 in magnitude
    int32_t r = wrap_add(wrap_add((p & 0x7FFF) << 16, lo * RNG_MULTIPLIER), p >> 15);
    if (r < 0) r = wrap_sub(r, RNG_MODULUS);
    rng_state = r;
    return r;
}

int32_t rng_masked(RngRange range) { return wrap_add(range.base, rng_next() & range.mask); }
