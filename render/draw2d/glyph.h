// The built-in glyph font: 38 glyphs ('A'..'Z', '0'..'9', '-', '/'), each
// h rows of w shade bytes 0..3; 10 x 14 in the 640-wide builds ("2fnt"),
// 5 x 7 in the 320-wide ones ("1fnt"). Lower case uses the upper-case
// glyph; other characters have none.
#pragma once

#include <cstdint>

#include "render/raster/draw_target.h"

constexpr int GLYPH_COUNT = 38;
constexpr uint8_t GLYPH_INK = 3;

struct GlyphSize {
    int32_t width;
    int32_t height;
};

// The running build's glyph size.
GlyphSize glyph_size();
// 0..37, or -1 for a character without a glyph.
int glyph_index(int ch);

// Registers the font payload (the text module does, for its font record);
// 0, and the font registered before stays, when it is shorter than 38
// glyphs of the build's size.
int glyph_font_register(const uint8_t* bytes, uint32_t size);
void glyph_font_clear();
const uint8_t* glyph_font();

// Shade-3 bytes of the glyph as ink at pixel (x, y), the rest left as
// it is; clipped to the target.
template <class Pixel>
void glyph_draw(const DrawTarget& target, int32_t x, int32_t y, const uint8_t* glyph, GlyphSize size, Pixel ink);

// The glyph of ch in white (palette index 255 in the 8-bit builds) at
// (2x, 2y) in the 640-wide builds, (x, y) in the others; nothing without
// a canvas or a font.
void canvas_draw_glyph(int32_t x, int32_t y, int ch);
