/*
 * Builds the 8-bit shade tables. Each palette entry is cut to 5-bit channels, shifted by a fog or
 * flash level and looked up in the colour map, which gives the palette index for the shaded
 * colour. remap_build_tables does this for the running palette, publishes the tables through
 * shade_block and selects the current one.
 */
#include "render/index8/remap.h"

#include <algorithm>

#include "render/colour/shade.h"

namespace {

constexpr int FOG_STEPS = 8;
constexpr int FLASH_STEP = 4;
constexpr int CHANNEL_MAX = 31;
constexpr int CHANNEL_SHIFT = 3;  // palette bytes to 5-bit channels

RemapTable remap_tables[SHADE_TABLE_COUNT];

struct Channels {
    int r, g, b;
};

Channels entry_channels(const uint8_t* palette, int j) {
    // Three bytes an entry; the shift turns 255 into 31 and values below 8 into 0.
    const uint8_t* e = palette + 3 * j;
    return {e[0] >> CHANNEL_SHIFT, e[1] >> CHANNEL_SHIFT, e[2] >> CHANNEL_SHIFT};
}

// Each channel must be 0..31 or it spills into its neighbour's bits. Channels 1, 2, 3 give 1024 +
// 64 + 3 = 1091.
uint8_t map_channels(const uint8_t* map, int r, int g, int b) { return map[r << 10 | g << 5 | b]; }

}  // namespace

void remap_fill_tables(int gray, const uint8_t* palette, const uint8_t* map, RemapTable* tables) {
    gray = std::clamp(gray, 0, GRAY_LEVEL_MAX);
    for (int j = 0; j < PALETTE_ENTRIES; ++j) {
        const Channels c = entry_channels(palette, j);
        // Red fades toward 0, green and blue toward the gray level, as the
        // 16-bit fog does; the result is looked up back into the palette.
        for (int level = 0; level <= FOG_LEVEL_MAX; ++level) {
            // At level 4 red 20 becomes 10, and green 10 with gray 20 becomes 15.
            tables[FOG_SHADE_TABLES + level].index[j] =
                map_channels(map, c.r - c.r * level / FOG_STEPS, c.g + (gray - c.g) * level / FOG_STEPS,
                             c.b + (gray - c.b) * level / FOG_STEPS);
        }
        // Starts at 1, since adding nothing would repeat fog level 0.
        for (int level = 1; level <= FLASH_LEVEL_MAX; ++level) {
            const int add = FLASH_STEP * level;
            // Level 3 adds 12, so a channel of 25 would reach 37 and is capped at 31.
            tables[FLASH_SHADE_TABLES + level].index[j] =
                map_channels(map, std::min(c.r + add, CHANNEL_MAX), std::min(c.g + add, CHANNEL_MAX),
                             std::min(c.b + add, CHANNEL_MAX));
        }
    }
}

void remap_build_tables(int gray) {
    remap_fill_tables(gray, palette_bytes, InverseColourMap, remap_tables);
    shade_block = {remap_tables, sizeof(RemapTable)};
    current_shade_table = shade_table_for(0, 0);
}
