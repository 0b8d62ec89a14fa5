// Pixel-level drawing into the canvas: plots, row and rectangle fills and
// the rectangle copy. (The row table and the present's 2x doubler are the
// canvas's own, engine/display/canvas.h.)
//
// The templates work on a DrawTarget in either pixel kind; the plain
// functions are the game's entries and draw into the locked canvas.
// Unless a function says it clips, its callers keep it inside the screen.
#pragma once

#include <cstdint>
#include <cstring>

#include "render/raster/draw_target.h"

// The pixel repeated over a 32-bit word: two 16-bit or four 8-bit pixels.
template <class Pixel>
constexpr uint32_t pixel_word(Pixel pixel) {
    return sizeof(Pixel) == 2 ? uint32_t{pixel} * 0x10001u : uint32_t{pixel} * 0x01010101u;
}

// Exactly n pixels: single pixels up to a 4-byte boundary, then whole
// words, then the remainder.
template <class Pixel>
inline void canvas_fill_row(Pixel* destination, Pixel pixel, int32_t n) {
    constexpr int32_t PER_WORD = 4 / sizeof(Pixel);
    if (n < PER_WORD) {
        for (int32_t i = 0; i < n; ++i) destination[i] = pixel;
        return;
    }
    while ((reinterpret_cast<uintptr_t>(destination) & 3) != 0 && n > 0) {
        *destination++ = pixel;
        --n;
    }
    const uint32_t word = pixel_word(pixel);
    for (; n >= PER_WORD; n -= PER_WORD, destination += PER_WORD) std::memcpy(destination, &word, 4);
    for (int32_t i = 0; i < n; ++i) destination[i] = pixel;
}

// When 0 <= x < width and 0 <= y < height.
template <class Pixel>
void canvas_plot_clipped(const DrawTarget& target, int32_t x, int32_t y, Pixel pixel);
template <class Pixel>
void canvas_plot(const DrawTarget& target, int32_t x, int32_t y, Pixel pixel);
template <class Pixel>
void canvas_fill_rect(const DrawTarget& target, int32_t x, int32_t y, int32_t width, int32_t rows, Pixel pixel);
// Rows of width pixels packed one after another in the source.
template <class Pixel>
void canvas_blit_rect(const DrawTarget& target, const Pixel* source, int32_t x, int32_t y, int32_t width, int32_t rows);

// --- the game's entries (locked canvas, Colour555 arguments) ---------------
// Each maps its colour once: to the display pixel, or in the 8-bit builds
// to the palette index.

void canvas_plot_clipped(int32_t x, int32_t y, uint16_t colour);
void canvas_plot(int32_t x, int32_t y, uint16_t colour);
void canvas_plot_pixel(int32_t x, int32_t y, uint16_t colour);
// The radar's plot: clipped in every build.
void pixel_plot(int32_t x, int32_t y, uint16_t colour);
// The star field's plot: only rows not below the clip rectangle's bottom.
void pixel_plot_above_bottom(int32_t x, int32_t y, uint16_t colour);
void canvas_fill_rect(int32_t x, int32_t y, int32_t width, int32_t rows, uint16_t colour);
// Display pixels, no conversion: in the 8-bit builds width index bytes a
// row packed in the buffer (the lamp, packed by colour_convert_buffer).
void canvas_blit_rect(const uint16_t* source, int32_t x, int32_t y, int32_t width, int32_t rows);
