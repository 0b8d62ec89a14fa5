/*
 * Fills the 8-bit build's shade tables and checks single bytes of them against colours worked out
 * by hand. Each table holds one palette index per palette entry: the entry's colour is fogged or
 * flashed in 5-bit channels, and the result looked up in the inverse colour map. A scrambled
 * palette and map test that rule alone; the exact palette then tests it with a map that gives
 * every entry back. The last tests go through the global shade block and palette_index.
 */
#include "render/index8/remap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/build/build_settings.h"
#include "render/colour/shade.h"
#include "tests/support/exact_palette.h"

namespace {

constexpr int BUILD_640_8 = 2;

// Channels must be 0..31: nothing is masked, so a larger one would spill into its neighbour.
uint16_t rgb(int r, int g, int b) { return static_cast<uint16_t>(r << 10 | g << 5 | b); }

// A palette and a map of no structure: every table entry must be the map
// at the rule's colour, whatever the map holds.
struct ScrambledPalette {
    uint8_t palette[768];
    uint8_t map[INVERSE_COLOUR_MAP_BYTES];
    ScrambledPalette() {
        uint32_t s = 12345;
        // The fixed seed repeats the same bytes on every run; bits 16..23 are taken because the
        // low bits of such a generator cycle quickly.
        auto next = [&s] { return s = s * 1103515245u + 12345u, static_cast<uint8_t>(s >> 16); };
        for (uint8_t& b : palette) b = next();
        for (uint8_t& b : map) b = next();
        std::memset(palette, 0, 3);               // entry 0 black
        std::memset(palette + 3 * 255, 0xFF, 3);  // entry 255 white
    }
    // Eight bits to five: 255 becomes 31.
    int channel(int j, int k) const { return palette[3 * j + k] >> 3; }
};

struct RuleCase {
    const char* what;
    int gray;
    int table;  // 0..7 fog, 8..14 flash 1..7
    int entry;  // palette entry
    uint16_t expected_colour;
};

TEST(Remap, TablesLookTheRuleColourUpInTheMap) {
    const ScrambledPalette p;
    RemapTable tables[SHADE_TABLE_COUNT];
    // Fog n moves a channel n/8 of the way to (0, gray, gray), dropping the fraction: 31 + (0 -
    // 31) * 7 / 8 = 31 - 27 = 4.
    const RuleCase cases[] = {
        {"fog 7 at gray 16 takes white to (4, 18, 18)", 16, 7, 255, rgb(4, 18, 18)},
        {"flash 7 takes black to (28, 28, 28)", 16, 14, 0, rgb(28, 28, 28)},
        {"flash 1 adds 4 to black", 0, 8, 0, rgb(4, 4, 4)},
        {"flash 7 stops white at 31", 0, 14, 255, rgb(31, 31, 31)},
        {"fog 4 at gray 31 halves the way to (0, 31, 31)", 31, 4, 0, rgb(0, 15, 15)},
        {"gray past 31 counts as 31", 99, 4, 0, rgb(0, 15, 15)},
    };
    for (const RuleCase& c : cases) {
        remap_fill_tables(c.gray, p.palette, p.map, tables);
        EXPECT_EQ(tables[c.table].index[c.entry], p.map[c.expected_colour]) << c.what;
    }
}

TEST(Remap, FogTableZeroMapsEachEntryBackThroughTheMap) {
    const ScrambledPalette p;
    RemapTable tables[SHADE_TABLE_COUNT];
    remap_fill_tables(20, p.palette, p.map, tables);
    for (int j = 0; j < PALETTE_ENTRIES; ++j) {
        const uint16_t c = rgb(p.channel(j, 0), p.channel(j, 1), p.channel(j, 2));
        ASSERT_EQ(tables[0].index[j], p.map[c]) << "entry " << j;
    }
}

TEST(Remap, ExactPaletteFogZeroIsTheIdentity) {
    exact_palette_install();
    RemapTable tables[SHADE_TABLE_COUNT];
    remap_fill_tables(16, palette_bytes, InverseColourMap, tables);
    for (int j = 0; j < PALETTE_ENTRIES; ++j) ASSERT_EQ(tables[0].index[j], j);
}

TEST(Remap, BuildFillsTheShadeBlockOfThe8BitBuild) {
    // The build is selected first, since the tables' size depends on it.
    build_select_index(BUILD_640_8);
    exact_palette_install();
    shade_build_tables(16);
    EXPECT_EQ(shade_block.table_bytes, 256u);
    ASSERT_NE(shade_block.base, nullptr);
    EXPECT_EQ(current_shade_table, shade_block.base);
    // With a flash the fog argument 3 plays no part: flash 7 is table 7 + 7 = 14, at byte 3584.
    const auto* flash7 = static_cast<const uint8_t*>(shade_table_for(7, 3));
    EXPECT_EQ(flash7, static_cast<const uint8_t*>(shade_block.base) + 14 * 256);
    EXPECT_EQ(flash7[0], palette_index(rgb(28, 28, 28)));
    EXPECT_EQ(static_cast<const uint8_t*>(shade_table_for(0, 7))[255], palette_index(rgb(4, 18, 18)));
    build_select_index(0);
}

TEST(Remap, Bit15MapsLikeClear) {
    exact_palette_install();
    for (uint16_t c : {uint16_t{0}, rgb(4, 18, 18), uint16_t{0x7FFF}, exact_palette_colour(77)}) {
        EXPECT_EQ(palette_index(static_cast<uint16_t>(c | 0x8000)), palette_index(c));
    }
    EXPECT_EQ(palette_index(exact_palette_colour(77)), 77);
}

}  // namespace
