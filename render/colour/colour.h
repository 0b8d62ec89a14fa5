// Colour555 to the 16-bit display: unchanged on a 555 surface, red and
// green moved up one bit on an RGB565 one. Everything is converted once,
// when it is loaded or through a shade table, never per pixel.
#pragma once

#include <cstdint>

struct CelControlBlock;

// The display pixel of a Colour555 (bit 15 is not part of the colour).
uint16_t colour_to_display(uint16_t colour);
// ((c & 0x7FE0) << 1) | (c & 0x1F), whatever the display.
constexpr uint16_t colour_to_565(uint16_t colour) {
    return static_cast<uint16_t>(((colour & 0x7FE0u) << 1) | (colour & 0x1Fu));
}

// n Colour555 values to display pixels, in place.
void colour_convert_buffer(uint16_t* buffer, int32_t n);
// On an RGB565 display, two pixels a word plus an odd last one; on 555
// nothing.
void colour_convert_buffer_565(uint16_t* buffer, int32_t n);

// Frames 0 .. frame_count - 1 of the cel's sprite to display pixels, in
// place, once after loading (frames sharing their data are converted once).
void colour_convert_sprite(CelControlBlock* cel, uint32_t frame_count);
