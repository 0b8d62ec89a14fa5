/*
 * Builds the fog and flash lookup tables and picks one by level. In 16-bit builds the tables are
 * computed as Colour555, converted in place for the display and then published through
 * shade_block; other builds leave the work to remap_build_tables. Lookups give null while
 * shade_block has no base.
 */
#include "render/colour/shade.h"

#include <algorithm>

#include "engine/build/build_settings.h"
#include "render/colour/colour.h"
#include "render/index8/remap.h"

ShadeTableBlock shade_block = {nullptr, 0};
const void* current_shade_table = nullptr;

namespace {

constexpr int FOG_STEPS = 8;
constexpr int FLASH_STEP = 4;
constexpr int CHANNEL_MAX = 31;

uint16_t shade_tables_16[SHADE_TABLE_COUNT * SHADE_TABLE_ENTRIES];

uint16_t pack(int r, int g, int b) { return static_cast<uint16_t>(r << 10 | g << 5 | b); }

// Red fades toward 0, green and blue toward the gray level: the fog
// colour is (0, F, F).
void fill_fog(int gray, int level, uint16_t* table) {
    for (int c = 0; c < SHADE_TABLE_ENTRIES; ++c) {
        const int r = c >> 10 & 31, g = c >> 5 & 31, b = c & 31;
        // Level 0 changes nothing, and level 7 stops an eighth short of the fog colour: red 31
        // becomes 31 - 217 / 8 = 4.
        table[c] =
            pack(r - r * level / FOG_STEPS, g + (gray - g) * level / FOG_STEPS, b + (gray - b) * level / FOG_STEPS);
    }
}

void fill_flash(int level, uint16_t* table) {
    for (int c = 0; c < SHADE_TABLE_ENTRIES; ++c) table[c] = shade_flash_colour(static_cast<uint16_t>(c), level);
}

}  // namespace

uint16_t shade_flash_colour(uint16_t colour, int level) {
    // Level 7 adds 28, so any channel of 3 or more ends at 31.
    const int add = FLASH_STEP * std::clamp(level, 0, FLASH_LEVEL_MAX);
    const int r = colour >> 10 & 31, g = colour >> 5 & 31, b = colour & 31;
    return pack(std::min(r + add, CHANNEL_MAX), std::min(g + add, CHANNEL_MAX), std::min(b + add, CHANNEL_MAX));
}

void shade_fill_tables_555(int gray, uint16_t* block) {
    gray = std::clamp(gray, 0, GRAY_LEVEL_MAX);
    for (int level = 0; level <= FOG_LEVEL_MAX; ++level) {
        fill_fog(gray, level, block + (FOG_SHADE_TABLES + level) * SHADE_TABLE_ENTRIES);
    }
    // Starts at 1 because FLASH_SHADE_TABLES + 0 is table 7, the last fog table, which would be
    // overwritten.
    for (int level = 1; level <= FLASH_LEVEL_MAX; ++level) {
        fill_flash(level, block + (FLASH_SHADE_TABLES + level) * SHADE_TABLE_ENTRIES);
    }
}

void shade_build_tables(int gray) {
    if (build->pixel_bytes != PIXELS_16) {
        remap_build_tables(gray);
        return;
    }
    shade_fill_tables_555(gray, shade_tables_16);
    colour_convert_buffer_565(shade_tables_16, SHADE_TABLE_COUNT * SHADE_TABLE_ENTRIES);
    shade_block = {shade_tables_16, SHADE_TABLE_ENTRIES * sizeof(uint16_t)};
    // Must follow the shade_block assignment, which shade_table_for reads.
    current_shade_table = shade_table_for(0, 0);
}

const void* shade_table_for(int flash, int fog) {
    if (shade_block.base == nullptr) return nullptr;
    // Any non-zero flash wins over fog: flash 3 with fog 5 gives table 10.
    const int index = flash != 0 ? FLASH_SHADE_TABLES + std::clamp(flash, 1, FLASH_LEVEL_MAX)
                                 : FOG_SHADE_TABLES + std::clamp(fog, 0, FOG_LEVEL_MAX);
    return static_cast<const uint8_t*>(shade_block.base) + static_cast<size_t>(index) * shade_block.table_bytes;
}
