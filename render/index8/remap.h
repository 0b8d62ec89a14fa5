// The 8-bit builds' colour: every Colour555 becomes the index of the
// palette entry that shows it (InverseColourMap), and the fifteen shade
// tables become 256-byte remap tables from palette index to palette index,
// in the 16-bit tables' order (fog 0..7, then flash 1..7).
#pragma once

#include <cstdint>

#include "engine/config/colors.h"

constexpr int REMAP_TABLE_ENTRIES = 256;
constexpr int PALETTE_ENTRIES = 256;

struct RemapTable {
    uint8_t index[REMAP_TABLE_ENTRIES];
};

// The palette index of a Colour555; bit 15 is never part of the index.
inline uint8_t palette_index(uint16_t colour) { return InverseColourMap[colour & 0x7FFFu]; }

// The fifteen tables for brightness gray (0..31) from a palette of 256
// red, green, blue bytes and its colour-to-index map.
void remap_fill_tables(int gray, const uint8_t* palette, const uint8_t* map, RemapTable* tables);

// Builds the running build's tables from palette_bytes and the map into
// shade_block and makes fog table 0 current.
void remap_build_tables(int gray);
