// Colour arithmetic on Colour555 words for the model shading.
#pragma once

#include <cstdint>

// ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3), from 8-bit channels.
uint16_t rgb555_pack(int32_t r, int32_t g, int32_t b);
// Each channel as the 16.16 value of its 8-bit intensity (5 bits << 19).
void rgb555_unpack(uint16_t colour, int32_t out[3]);
// Adds each 5-bit channel x weight x 8 to its accumulator (32-bit wrap).
void rgb555_accumulate(uint16_t colour, int32_t weight, int32_t acc[3]);
// Each channel acc >> 16, clamped to 0..255, then packed.
uint16_t rgb555_pack_clamped(const int32_t acc[3]);
// A 16-bit pixel in both halves of a word.
uint32_t pixel_pair(uint32_t pixel);
