/*
 * Checks the 15-bit colour code against arithmetic done afresh in the tests: conversion to the
 * display's format, the fog and flash shade tables, and the packing helpers. Conversion and table
 * building follow the global display_rgb565, so a test that changes it puts it back. The shade
 * tables hold colours already converted, and must be built again after such a change.
 */
#include "render/colour/colour.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "render/colour/rgb555.h"
#include "render/colour/shade.h"

namespace {

class DisplayFormat : public ::testing::Test {
protected:
    // saved_ is read when the fixture is built, before the test body runs, and is put back even
    // when an ASSERT ends the test early.
    ~DisplayFormat() override { display_rgb565 = saved_; }
    int saved_ = display_rgb565;
};

TEST_F(DisplayFormat, Every555ColourTo565AndUnchangedOn555) {
    for (uint32_t c = 0; c < 32768; ++c) {
        const uint16_t colour = static_cast<uint16_t>(c);
        // Green gets a sixth bit, left 0, so red and green move up and blue stays: white becomes
        // 0xF800 | 0x07C0 | 0x1F = 0xFFDF.
        const uint16_t expect = static_cast<uint16_t>(((c >> 10 & 31) << 11) | ((c >> 5 & 31) << 6) | (c & 31));
        display_rgb565 = 1;
        ASSERT_EQ(colour_to_display(colour), expect) << c;
        display_rgb565 = 0;
        ASSERT_EQ(colour_to_display(colour), colour) << c;
    }
    display_rgb565 = 1;
    EXPECT_EQ(colour_to_display(0x7FFF), 0xFFDF);
    EXPECT_EQ(colour_to_display(0x001F), 0x001F);
}

// An odd count converted every pixel but the last.
TEST_F(DisplayFormat, BufferConversionHandlesAnOddTail) {
    display_rgb565 = 1;
    for (int n : {1, 2, 3, 7, 8}) {
        std::vector<uint16_t> buffer(n + 1, 0x7FFF);
        colour_convert_buffer(buffer.data(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(buffer[i], 0xFFDF) << n << " " << i;
        EXPECT_EQ(buffer[n], 0x7FFF) << "past the count";
    }
    display_rgb565 = 0;
    std::vector<uint16_t> buffer(3, 0x7FFF);
    colour_convert_buffer_565(buffer.data(), 3);
    EXPECT_EQ(buffer[2], 0x7FFF);
}

struct Rgb {
    int r, g, b;
};

Rgb split(uint16_t c) { return {c >> 10 & 31, c >> 5 & 31, c & 31}; }

TEST(ShadeTables, FogAndFlashFollowTheirRulesForEveryColour) {
    std::vector<uint16_t> block(SHADE_TABLE_COUNT * SHADE_TABLE_ENTRIES);
    for (int gray : {16, 0, 31}) {
        shade_fill_tables_555(gray, block.data());
        for (int level = 0; level <= FOG_LEVEL_MAX; ++level) {
            const uint16_t* table = &block[(FOG_SHADE_TABLES + level) * SHADE_TABLE_ENTRIES];
            for (int c = 0; c < SHADE_TABLE_ENTRIES; ++c) {
                const Rgb in = split(static_cast<uint16_t>(c)), out = split(table[c]);
                // Red fades towards 0, green and blue towards gray. The division cuts towards
                // zero: with gray 16, level 7 and green 31, -15 x 7 / 8 = -13 and the result is
                // 18, where a right shift would give 17.
                ASSERT_EQ(out.r, in.r - in.r * level / 8);
                ASSERT_EQ(out.g, in.g + (gray - in.g) * level / 8);
                ASSERT_EQ(out.b, in.b + (gray - in.b) * level / 8);
            }
        }
        for (int level = 1; level <= FLASH_LEVEL_MAX; ++level) {
            const uint16_t* table = &block[(FLASH_SHADE_TABLES + level) * SHADE_TABLE_ENTRIES];
            for (int c = 0; c < SHADE_TABLE_ENTRIES; ++c) {
                const Rgb in = split(static_cast<uint16_t>(c)), out = split(table[c]);
                ASSERT_EQ(out.r, std::min(in.r + 4 * level, 31));
                ASSERT_EQ(out.g, std::min(in.g + 4 * level, 31));
                ASSERT_EQ(out.b, std::min(in.b + 4 * level, 31));
            }
        }
    }
}

TEST(ShadeTables, EdgeCases) {
    std::vector<uint16_t> block(SHADE_TABLE_COUNT * SHADE_TABLE_ENTRIES);
    shade_fill_tables_555(16, block.data());
    auto entry = [&](int table, uint16_t c) { return block[table * SHADE_TABLE_ENTRIES + c]; };
    EXPECT_EQ(entry(7, 0x7FFF), (4 << 10) | (18 << 5) | 18);
    EXPECT_EQ(entry(7, 0), (0 << 10) | (14 << 5) | 14);
    EXPECT_EQ(entry(FLASH_SHADE_TABLES + 7, 0), (28 << 10) | (28 << 5) | 28);
    // 3 + 4 x 7 = 31 just reaches full brightness, so 3 is the largest channel that level 7 does
    // not clamp.
    EXPECT_EQ(entry(FLASH_SHADE_TABLES + 7, (3 << 10) | (3 << 5) | 3), 0x7FFF);
    for (int c = 0; c < SHADE_TABLE_ENTRIES; c += 97) EXPECT_EQ(entry(0, c), c);
}

TEST(ShadeTables, BuiltForTheDisplayAndSelectedByFlashThenFog) {
    const int saved = display_rgb565;
    display_rgb565 = 1;
    shade_build_tables(OPTION_GRAY_DEFAULT);
    const uint16_t* fog0 = static_cast<const uint16_t*>(shade_table_for(0, 0));
    ASSERT_NE(fog0, nullptr);
    EXPECT_EQ(fog0[0x7FFF], 0xFFDF);
    EXPECT_EQ(shade_table_for(3, 5), fog0 + (FLASH_SHADE_TABLES + 3) * SHADE_TABLE_ENTRIES);
    EXPECT_EQ(shade_table_for(0, 5), fog0 + 5 * SHADE_TABLE_ENTRIES);
    display_rgb565 = saved;
    // The tables outlive this test, so they are built again once the format is back; otherwise
    // later tests could read colours in the wrong format.
    shade_build_tables(OPTION_GRAY_DEFAULT);
}

TEST(Rgb555, PackUnpackAccumulate) {
    EXPECT_EQ(rgb555_pack(255, 255, 255), 0x7FFF);
    EXPECT_EQ(rgb555_pack(8, 16, 24), (1 << 10) | (2 << 5) | 3);
    int32_t out[3];
    rgb555_unpack((1 << 10) | (2 << 5) | 31, out);
    // A 5-bit channel is scaled to 8 bits, times 8, and then to 16.16, times 65536, so 1 becomes 1
    // << 19. A weight of 65536 is 1.0, and accumulating onto zero gives the same scale.
    EXPECT_EQ(out[0], 1 << 19);
    EXPECT_EQ(out[1], 2 << 19);
    EXPECT_EQ(out[2], 31 << 19);
    int32_t acc[3] = {0, 0, 0};
    rgb555_accumulate((1 << 10) | (2 << 5) | 3, 65536, acc);
    EXPECT_EQ(acc[0], 8 << 16);
    EXPECT_EQ(acc[1], 16 << 16);
    EXPECT_EQ(acc[2], 24 << 16);
    EXPECT_EQ(pixel_pair(0x12345), 0x23452345u);
}

// A negative channel became 255 (white) instead of 0.
TEST(Rgb555, PackClampedClampsBothWays) {
    const int32_t acc[3] = {-5 << 16, 300 << 16, 128 << 16};
    EXPECT_EQ(rgb555_pack_clamped(acc), rgb555_pack(0, 255, 128));
    // -1 is the smallest step below zero and must still clamp to 0.
    const int32_t tiny[3] = {-1, 0, 255 << 16};
    EXPECT_EQ(rgb555_pack_clamped(tiny), rgb555_pack(0, 0, 255));
}

}  // namespace
