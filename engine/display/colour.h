// Colour555 to the 16-bit display's pixel: unchanged on a 555 surface, red
// and green moved up one bit on an RGB565 one (display_rgb565).
#pragma once

#include <cstdint>

// The display pixel of a Colour555 (bit 15 is not part of the colour).
uint16_t colour_to_display(uint16_t colour);
// ((c & 0x7FE0) << 1) | (c & 0x1F), whatever the display.
constexpr uint16_t colour_to_565(uint16_t colour) {
    return static_cast<uint16_t>(((colour & 0x7FE0u) << 1) | (colour & 0x1Fu));
}
