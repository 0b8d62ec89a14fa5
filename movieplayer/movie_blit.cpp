// Rows are copied four bytes at a time from the decoder's bitmap straight
// into the locked back buffer; the doublers build each target word from two
// source bytes or one 16-bit pixel and write each target row twice.
#include "movieplayer/movie_blit.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int ROW_BYTES_8 = MOVIE_SOURCE_COLUMNS;
constexpr int ROW_BYTES_16 = 2 * MOVIE_SOURCE_COLUMNS;

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The stored row that target row y shows: bitmaps keep the last row first.
const uint8_t* source_row(const uint8_t* src, int y, int row_bytes) {
    return src + static_cast<ptrdiff_t>(MOVIE_SOURCE_ROWS - 1 - y) * row_bytes;
}

uint8_t* target_row(uint8_t* dst, int y, int32_t pitch) { return dst + static_cast<ptrdiff_t>(y) * pitch; }

void convert_row_565(const uint8_t* s, uint8_t* d) {
    for (int x = 0; x < ROW_BYTES_16; x += 4) store32(d + x, movie_555_pair_to_565(load32(s + x)));
}

void double_row_8(const uint8_t* s, uint8_t* d) {
    for (int x = 0; x < MOVIE_SOURCE_COLUMNS; x += 2) {
        const uint32_t a = s[x], b = s[x + 1];
        store32(d + 2 * x, a | a << 8 | b << 16 | b << 24);
    }
}

template <bool TO_565>
void double_row_16(const uint8_t* s, uint8_t* d) {
    for (int x = 0; x < MOVIE_SOURCE_COLUMNS; ++x) {
        uint32_t p = load16(s + 2 * x);
        if (TO_565) p = movie_555_pair_to_565(p);
        store32(d + 4 * x, p | p << 16);
    }
}

// Each source row becomes two target rows.
template <void (*DOUBLE_ROW)(const uint8_t*, uint8_t*)>
void blit_doubled(const uint8_t* src, uint8_t* dst, int32_t pitch, int row_bytes) {
    for (int y = 0; y < MOVIE_SOURCE_ROWS; ++y) {
        uint8_t* first = target_row(dst, 2 * y, pitch);
        DOUBLE_ROW(source_row(src, y, row_bytes), first);
        std::memcpy(first + pitch, first, 2 * static_cast<size_t>(row_bytes));
    }
}

}  // namespace

void movie_blit_8bpp_1x(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    for (int y = 0; y < MOVIE_SOURCE_ROWS; ++y) {
        std::memcpy(target_row(dst, y, pitch), source_row(src, y, ROW_BYTES_8), ROW_BYTES_8);
    }
}

void movie_blit_16bpp_1x(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    for (int y = 0; y < MOVIE_SOURCE_ROWS; ++y) {
        std::memcpy(target_row(dst, y, pitch), source_row(src, y, ROW_BYTES_16), ROW_BYTES_16);
    }
}

void movie_blit_16bpp_1x_to_565(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    for (int y = 0; y < MOVIE_SOURCE_ROWS; ++y) {
        convert_row_565(source_row(src, y, ROW_BYTES_16), target_row(dst, y, pitch));
    }
}

void movie_blit_8bpp_2x(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    blit_doubled<double_row_8>(src, dst, pitch, ROW_BYTES_8);
}

void movie_blit_16bpp_2x(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    blit_doubled<double_row_16<false>>(src, dst, pitch, ROW_BYTES_16);
}

void movie_blit_16bpp_2x_to_565(const uint8_t* src, uint8_t* dst, int32_t pitch) {
    blit_doubled<double_row_16<true>>(src, dst, pitch, ROW_BYTES_16);
}
