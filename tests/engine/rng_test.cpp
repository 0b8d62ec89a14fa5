/*
 * Compares the generator with known draws of the Park-Miller sequence and with a plain 64-bit
 * modular product. Each test seeds it first, because the state is shared between calls and carries
 * over from test to test. Seeds outside the normal range and the masked draw are covered too.
 */
#include "engine/maths/rng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The 64-bit product cannot overflow for a 32-bit seed. It serves as a reference for seeds from 1
// to 0x7FFFFFFE.
int32_t reference_next(int32_t seed) { return static_cast<int32_t>(int64_t{16807} * seed % 0x7FFFFFFF); }

// Park and Miller, CACM 1988: from seed 1 the 10000th draw is 1043618065.
TEST(Rng, ParkMillerPublishedSequence) {
    rng_seed(1);
    EXPECT_EQ(rng_next(), 16807);
    EXPECT_EQ(rng_next(), 282475249);
    EXPECT_EQ(rng_next(), 1622650073);
    EXPECT_EQ(rng_next(), 984943658);
    EXPECT_EQ(rng_next(), 1144108930);
    int32_t last = 0;
    // Starts at 5 because five draws are already taken, so the last one is the 10000th.
    for (int i = 5; i < 10000; ++i) last = rng_next();
    EXPECT_EQ(last, 1043618065);
}

TEST(Rng, MatchesTheModularProductForEdgeAndRandomSeeds) {
    // 127773 and 2836 are the quotient and remainder of 0x7FFFFFFF divided by 16807, where a split
    // multiplication changes its course.
    std::vector<int32_t> seeds = {1,          2,          0x7FFF,     0x8000,     0xFFFF, 0x10000,
                                  0x7FFF0000, 0x7FFFFFFE, 0x7FFFFFFD, 127773,     127774, 999999,
                                  1043618065, 0x40000000, 0x3FFFFFFF, 0x12345678, 2836,   16807};
    std::mt19937 gen(5);
    std::uniform_int_distribution<int32_t> d(1, 0x7FFFFFFE);
    for (int i = 0; i < 100000; ++i) seeds.push_back(d(gen));
    for (int32_t s : seeds) {
        rng_seed(s);
        const int32_t got = rng_next();
        ASSERT_EQ(got, reference_next(s)) << s;
        ASSERT_GE(got, 1);
        ASSERT_LE(got, 0x7FFFFFFE);
    }
    rng_seed(0x7FFFFFFE);
    // This seed is -1 modulo 0x7FFFFFFF, so the draw is 2147483647 - 16807.
    EXPECT_EQ(rng_next(), 2147466840);
}

// A clock-derived seed of 0 would make every draw 0 for the whole mission.
TEST(Rng, SeedZeroActsAsOne) {
    // Both values are 0 modulo 0x7FFFFFFF, and 0 times 16807 stays 0.
    for (int32_t bad : {0, 0x7FFFFFFF}) {
        rng_seed(bad);
        EXPECT_EQ(rng_next(), 16807) << bad;
        EXPECT_EQ(rng_next(), 282475249) << bad;
    }
}

TEST(Rng, NegativeSeedsAreDefined) {
    for (int32_t s : {-1, INT32_MIN, -123456789}) {
        rng_seed(s);
        for (int i = 0; i < 4; ++i) rng_next();  // runs clean under the sanitizers
    }
    SUCCEED();
}

TEST(Rng, MaskedAddsTheMaskedDrawToTheBase) {
    rng_seed(1);
    EXPECT_EQ(rng_masked({100, 0xFF}), 100 + (16807 & 0xFF));
    EXPECT_EQ(rng_masked({-50, 0x3F}), -50 + (282475249 & 0x3F));
    // The full mask keeps the whole third draw, so the sum passes INT32_MAX and wraps to
    // -524833576. The expected value is added unsigned because signed overflow is undefined.
    EXPECT_EQ(rng_masked({INT32_MAX, 0x7FFFFFFF}), static_cast<int32_t>(0x7FFFFFFFu + 1622650073u));
}

}  // namespace
