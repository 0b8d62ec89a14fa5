// The shade tables: every texel is drawn through one, which turns it into
// a display pixel and applies fog or flash at once. Fifteen lie one after
// another in one block: fog levels 0..7, then flash levels 1..7 (flash k is
// table 7 + k; flash 0 means no flash and never selects a table).
#pragma once

#include <cstdint>

constexpr int SHADE_TABLE_ENTRIES = 32768;  // 16-bit builds: indexed by Colour555
constexpr int SHADE_TABLE_COUNT = 15;
constexpr int FOG_SHADE_TABLES = 0;    // fog level L is table L
constexpr int FLASH_SHADE_TABLES = 7;  // flash level k is table 7 + k
constexpr int FOG_LEVEL_MAX = 7;
constexpr int FLASH_LEVEL_MAX = 7;
constexpr int GRAY_LEVEL_MAX = 31;

// The running build's fifteen tables: 32768 display pixels each in the
// 16-bit builds; the 8-bit builds put their 256-byte remap tables here.
struct ShadeTableBlock {
    const void* base;
    uint32_t table_bytes;
};

extern ShadeTableBlock shade_block;
// The table the span drawers and the scaled rows read.
extern const void* current_shade_table;

// Builds the tables of the running build for the brightness gray (0..31;
// the fog colour is (0, gray, gray)): 32768 display pixels each in the
// 16-bit builds, 256-byte remap tables (render/index8/remap.h) in the 8-bit ones.
void shade_build_tables(int gray);
// The 16-bit rule into a block of SHADE_TABLE_COUNT x 32768 entries, as
// Colour555 (convert with colour_convert_buffer_565 for the display).
void shade_fill_tables_555(int gray, uint16_t* block);
// A Colour555 as flash level `level` (1..7) shows it: each channel raised
// by 4 per level, at most 31; level 0 leaves it as it is.
uint16_t shade_flash_colour(uint16_t colour, int level);
// Flash table of flash when it is not 0, else fog table of fog; null
// before the tables are built.
const void* shade_table_for(int flash, int fog);
