// The six frame blitters: a 320 x 240 bottom-up bitmap's pixels into a
// locked surface, upright, 1:1 or doubled to 640 x 480, 8-bit palette
// indices or 16-bit pixels (RGB555 kept, or turned into RGB565). Each reads
// 240 stored rows from the last one up; the caller has checked that the
// target holds the picture.
#pragma once

#include <cstdint>

constexpr int MOVIE_SOURCE_ROWS = 240;
constexpr int MOVIE_SOURCE_COLUMNS = 320;

void movie_blit_8bpp_1x(const uint8_t* src, uint8_t* dst, int32_t pitch);
void movie_blit_16bpp_1x(const uint8_t* src, uint8_t* dst, int32_t pitch);
void movie_blit_16bpp_1x_to_565(const uint8_t* src, uint8_t* dst, int32_t pitch);
void movie_blit_8bpp_2x(const uint8_t* src, uint8_t* dst, int32_t pitch);
void movie_blit_16bpp_2x(const uint8_t* src, uint8_t* dst, int32_t pitch);
void movie_blit_16bpp_2x_to_565(const uint8_t* src, uint8_t* dst, int32_t pitch);

// Two RGB555 pixels in one word to RGB565: red and green move up a bit,
// green's new low bit is 0, blue stays.
constexpr uint32_t movie_555_pair_to_565(uint32_t d) { return ((d & 0x7FE07FE0u) << 1) | (d & 0x001F001Fu); }
