// Pictures and fixed colours of the 8-bit builds turned into palette
// indices once, in place, when they load: the drawers then read one byte a
// texel and look it up in a 256-byte remap table.
#pragma once

#include <cstdint>

// count 8-bit indices through the cel's Colour555 palette of palette_entries
// entries (little-endian, any alignment), each becoming the display's
// index of its colour. 0, and nothing rewritten, without a palette or when
// any index lies past its entries.
int cel_remap_to_display_palette(const uint8_t* palette, uint32_t palette_entries, uint8_t* pixels, uint32_t count);

// count Colour555 pixels (2 x count bytes, any alignment) to count index
// bytes packed at the start; the rest is left as it was.
void cel_convert_to_index(uint8_t* pixels, uint32_t count);

// n Colour555 values to n index bytes packed at the start of the buffer.
void colour_convert_buffer_8(uint16_t* buffer, int32_t n);
