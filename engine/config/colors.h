// The palette record of "COLORS.INF": the 8-bit display's palette and the
// 15-bit-colour-to-palette-index map.
#pragma once

#include <cstdint>

constexpr int PALETTE_BYTES = 768;
constexpr int INVERSE_COLOUR_MAP_BYTES = 32768;
constexpr int COLORS_RECORD_BYTES = 0x8300;

extern uint8_t palette_bytes[PALETTE_BYTES];
extern uint8_t InverseColourMap[INVERSE_COLOUR_MAP_BYTES];

// Reads record VAR_CONFIG_RECORD. A file that does not open, or a record
// that lies outside the file or whose palette is all black, leaves both
// tables as they were and answers false: reported in the 8-bit builds,
// which cannot draw without it; the 16-bit builds, which do not use it,
// only trace a bad record.
bool colors_load();
