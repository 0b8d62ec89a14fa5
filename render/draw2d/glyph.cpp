/*
 * Holds one registered glyph font and draws single characters from it, clipped to the target. The
 * build's screen width decides the glyph size, which registration, lookup and drawing share, so
 * the font must be laid out for that size. A character becomes an index, the index a position in
 * the font bytes, and the ink follows the build's pixel kind.
 */
#include "render/draw2d/glyph.h"

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"

namespace {

constexpr GlyphSize GLYPH_LARGE = {10, 14};
constexpr GlyphSize GLYPH_SMALL = {5, 7};
constexpr int GLYPH_DIGITS = 26;
constexpr int GLYPH_DASH = 36;
constexpr int GLYPH_SLASH = 37;
constexpr uint16_t GLYPH_WHITE = 0xFFFF;
constexpr uint8_t GLYPH_INDEX_WHITE = 255;  // the 8-bit builds' ink: the palette's last entry

// Points at the caller's bytes without copying them, so they must outlive their use here, until
// cleared or replaced.
const uint8_t* font_bytes = nullptr;

bool large_glyphs() { return build->screen_width >= 640; }

}  // namespace

GlyphSize glyph_size() { return large_glyphs() ? GLYPH_LARGE : GLYPH_SMALL; }

int glyph_index(int ch) {
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    // Digits follow the 26 letters: '7' is glyph 33.
    if (ch >= '0' && ch <= '9') return GLYPH_DIGITS + (ch - '0');
    if (ch == '-') return GLYPH_DASH;
    if (ch == '/') return GLYPH_SLASH;
    return -1;
}

int glyph_font_register(const uint8_t* bytes, uint32_t size) {
    const GlyphSize glyph = glyph_size();
    // 5320 bytes for the large font, 1330 for the small one.
    const uint32_t needed = static_cast<uint32_t>(GLYPH_COUNT * glyph.width * glyph.height);
    if (bytes == nullptr || size < needed) return 0;
    font_bytes = bytes;
    return 1;
}

void glyph_font_clear() { font_bytes = nullptr; }

const uint8_t* glyph_font() { return font_bytes; }

template <class Pixel>
void glyph_draw(const DrawTarget& target, int32_t x, int32_t y, const uint8_t* glyph, GlyphSize size, Pixel ink) {
    for (int32_t row = 0; row < size.height; ++row) {
        // 64-bit sums keep a position near the int32_t limits from overflowing before the clip
        // test.
        const int64_t sy = int64_t{y} + row;
        if (sy < 0 || sy >= target.height) continue;
        Pixel* line = target_row<Pixel>(target, static_cast<int32_t>(sy));
        for (int32_t column = 0; column < size.width; ++column) {
            const int64_t sx = int64_t{x} + column;
            if (glyph[row * size.width + column] == GLYPH_INK && sx >= 0 && sx < target.width) line[sx] = ink;
        }
    }
}

template void glyph_draw<uint16_t>(const DrawTarget&, int32_t, int32_t, const uint8_t*, GlyphSize, uint16_t);
template void glyph_draw<uint8_t>(const DrawTarget&, int32_t, int32_t, const uint8_t*, GlyphSize, uint8_t);

void canvas_draw_glyph(int32_t x, int32_t y, int ch) {
    const int index = glyph_index(ch);
    if (canvas_pixels == nullptr || font_bytes == nullptr || index < 0) return;
    const GlyphSize size = glyph_size();
    // Glyphs lie one after another, a byte per pixel: 'B' in the large font starts at byte 140.
    const uint8_t* glyph = font_bytes + index * size.width * size.height;
    // Only the position is doubled, since the large font has its own bigger glyphs: x = 8 lands on
    // pixel 16.
    const int32_t scale = large_glyphs() ? 2 : 1;
    if (build->pixel_bytes == PIXELS_16)
        glyph_draw<uint16_t>(canvas_target(), x * scale, y * scale, glyph, size, GLYPH_WHITE);
    else glyph_draw<uint8_t>(canvas_target(), x * scale, y * scale, glyph, size, GLYPH_INDEX_WHITE);
}
