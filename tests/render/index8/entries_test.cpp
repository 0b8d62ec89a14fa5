// The game's drawing entries in the 8-bit builds: one byte a pixel, the
// Colour555 arguments through the map, the remap tables; and, drawn the
// same through the entries of both pixel kinds, the same pixels.
#include <gtest/gtest.h>

#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "render/colour/colour.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/draw2d/glyph.h"
#include "render/draw2d/sprite.h"
#include "render/frame/render_frame.h"
#include "render/image/cel.h"
#include "render/image/widetex.h"
#include "render/index8/remap.h"
#include "tests/support/exact_palette.h"
#include "tests/support/screen_canvas.h"
#include "world/cockpit/text.h"

namespace {

constexpr int BUILD_640_16 = 0;
constexpr int BUILD_640_8 = 2;
// One pixel in the 16.16 fixed point of the quad corners.
constexpr int32_t FIX = 65536;

// Corners run clockwise on the screen from the top left: corner 1 is the top right, corner 2 the
// bottom right.
ScreenQuad rect(int x0, int y0, int x1, int y1) {
    return {{{x0 * FIX, y0 * FIX}, {x1 * FIX, y0 * FIX}, {x1 * FIX, y1 * FIX}, {x0 * FIX, y1 * FIX}}};
}

// Turned by one pixel at one corner: the rasteriser, not the rectangle blit.
ScreenQuad turned(int x0, int y0, int x1, int y1) {
    ScreenQuad q = rect(x0, y0, x1, y1);
    q.corner[2].x += FIX;
    return q;
}

// One byte a pixel with values 0 to 3, glyph after glyph. The i / 5 term shifts the pattern so
// that neighbouring rows and glyphs differ.
std::vector<uint8_t> test_font() {
    const GlyphSize size = glyph_size();
    std::vector<uint8_t> font(GLYPH_COUNT * size.width * size.height);
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>((i * 7 + i / 5) % 4);
    return font;
}

class Entries8 : public ::testing::Test {
protected:
    void SetUp() override {
        build_select_index(BUILD_640_8);
        // With this palette exact_palette_colour(n) comes back from the colour map as index n, so
        // the tests can state what they expect as plain indices.
        exact_palette_install();
        // Built from the palette, so it must follow it. A test that edits palette_bytes has to
        // build the tables again.
        shade_build_tables(16);
        render_frame = RenderFrame{};
        fog_level = 0;
    }
    void TearDown() override {
        glyph_font_clear();
        build_select_index(BUILD_640_16);
    }
};

TEST_F(Entries8, FillRectOfWidth7WritesSevenBytesARow) {
    ScreenCanvasOf<uint8_t> canvas(9);
    // The starts cover every remainder modulo 4, and 7 is no multiple of 4, so a fill that works
    // in larger units must still get its first and last bytes right.
    for (const int x : {0, 1, 2, 3, 5}) {
        canvas_fill_rect(x, 10 + x, 7, 2, exact_palette_colour(42));
        EXPECT_EQ(canvas.count_not(x, 10 + x, 7, 2, 42), 0) << x;
    }
    // Bit 15 must not reach the map: the index is still 43. Seven pixels end at x = 6, so x = 7
    // keeps the background.
    canvas_fill_rect(0, 0, 7, 1, static_cast<uint16_t>(exact_palette_colour(43) | 0x8000));
    EXPECT_EQ(canvas.at(6, 0), 43);
    EXPECT_EQ(canvas.at(7, 0), 9);
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(Entries8, PlotsAndTheLampBlitDrawBytes) {
    ScreenCanvasOf<uint8_t> canvas;
    canvas_plot_pixel(5, 5, exact_palette_colour(7));
    // Computed as plain offsets, x = -1 would land in the row above and (640, 479) past the last
    // row, so both have to be dropped.
    pixel_plot(-1, 5, exact_palette_colour(7));
    pixel_plot(640, 479, exact_palette_colour(7));
    EXPECT_EQ(canvas.at(5, 5), 7);
    EXPECT_EQ(canvas.count_not_outside(5, 5, 1, 1, 0), 0);
    // The lamp as hud_init packs it: n index bytes at the buffer's start.
    uint16_t lamp[9];
    for (int i = 0; i < 9; ++i) lamp[i] = exact_palette_colour(100 + i);
    // Works in place: the 18 bytes of colours become 9 index bytes at the front. The pointer keeps
    // its 16-bit type, but the blit below reads bytes, three a row.
    colour_convert_buffer(lamp, 9);
    canvas_blit_rect(lamp, 20, 30, 3, 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(canvas.at(20 + i % 3, 30 + i / 3), 100 + i) << i;
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(Entries8, GlyphsDrawIndex255AndTheFourFontIndices) {
    const std::vector<uint8_t> font = test_font();
    ASSERT_EQ(glyph_font_register(font.data(), static_cast<uint32_t>(font.size())), 1);
    const GlyphSize size = glyph_size();
    // Cells lie one after another, so a glyph starts at its index times the cell's size.
    const uint8_t* glyph = font.data() + glyph_index('B') * size.width * size.height;
    {
        // Background 1 differs from the ink's 255, so pixels that are not ink must be left alone.
        ScreenCanvasOf<uint8_t> canvas(1);
        canvas_draw_glyph(10, 10, 'B');  // at (20, 20) in the 640-wide builds
        for (int r = 0; r < size.height; ++r)
            for (int k = 0; k < size.width; ++k)
                EXPECT_EQ(canvas.at(20 + k, 20 + r), glyph[r * size.width + k] == GLYPH_INK ? 255 : 1);
    }
    ScreenCanvasOf<uint8_t> canvas(1);
    FontPalette palette;
    text_make_palette(&palette, exact_palette_colour(255));
    // In this build the palette's entries are packed as bytes, one for each font value.
    const auto* shades = reinterpret_cast<const uint8_t*>(palette.entry);
    EXPECT_EQ(shades[0], 0);
    EXPECT_EQ(shades[3], 255);
    text_select_palette(&palette);
    text_select_box(nullptr);
    // Drawn at the given position without doubling, and 'b' uses the cell of 'B'. Font value 0 is
    // painted as well: it turns the background from 1 to 0.
    text_draw_glyph(100, 50, 'b');
    for (int r = 0; r < size.height; ++r)
        for (int k = 0; k < size.width; ++k)
            ASSERT_EQ(canvas.at(100 + k, 50 + r), shades[glyph[r * size.width + k]]) << r << " " << k;
    EXPECT_EQ(canvas.count_not_outside(100, 50, size.width, size.height, 1), 0);
}

TEST_F(Entries8, ColourStripShowsItsSixteenColoursThroughTheMap) {
    ScreenCanvasOf<uint8_t> canvas;
    std::vector<uint16_t> colours(40);
    for (int i = 0; i < 40; ++i) colours[i] = exact_palette_colour(60 + i);
    const std::vector<uint16_t> before = colours;
    const MixPair mix{0, 0};
    const ScreenQuad q = turned(0, 0, 160, 10);
    // The start 7 counts from 1: the first band shows colours[6], index 66, and the last
    // colours[21], index 81. Sixteen bands over 160 pixels are 10 wide, so the loop samples the
    // middle of each.
    cel_draw_colour_strip(&q, &mix, colours.data(), 40, 7);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(canvas.at(10 * i + 5, 2), 66 + i) << i;
    EXPECT_EQ(colours, before) << "the colours are not converted in place";
}

TEST_F(Entries8, CelAtFlashAndFogZeroShowsFogTableZero) {
    // A palette whose entry 9 is not where the map sends its colour: fog
    // table 0 moves index 9 to 10.
    palette_bytes[3 * 9] = palette_bytes[3 * 10];
    palette_bytes[3 * 9 + 1] = palette_bytes[3 * 10 + 1];
    palette_bytes[3 * 9 + 2] = palette_bytes[3 * 10 + 2];
    shade_build_tables(16);
    ScreenCanvasOf<uint8_t> canvas;
    const std::vector<uint8_t> texels = {9, 10, 11, 9};
    CelControlBlock cel{};
    cel.pixels = texels.data();
    cel.pixel_bytes = 4;
    // A cel ready for drawing holds logarithms: 1 means two texels a side. Over 8 pixels each
    // texel covers 4 by 4, so (1, 1), (5, 1) and (5, 5) hit texels 9, 10 and 9.
    cel.width = 1;
    cel.height = 1;
    cel.flags = CCB_FLAG_OPAQUE;
    const auto* fog0 = static_cast<const uint8_t*>(shade_table_for(0, 0));
    EXPECT_EQ(fog0[9], 10);
    // The first quad takes the rectangle blit and the second the rasteriser; both must go through
    // the fog table.
    for (const ScreenQuad& q : {rect(0, 0, 8, 8), turned(0, 0, 8, 8)}) {
        cel_draw(&cel, &q);
        EXPECT_EQ(canvas.at(1, 1), 10);
        EXPECT_EQ(canvas.at(5, 1), 10);
        EXPECT_EQ(canvas.at(5, 5), fog0[9]);
    }
    render_frame.flash_level = 7;
    cel_draw(&cel, &(const ScreenQuad&)rect(0, 0, 8, 8));
    // The point lies in the texel with index 10, so the flash table is read at 10.
    EXPECT_EQ(canvas.at(5, 1), static_cast<const uint8_t*>(shade_table_for(7, 0))[10]);
    const ScreenQuad flat = turned(20, 20, 30, 30);
    canvas_draw_flat_quad(0, &flat);
    EXPECT_EQ(canvas.at(22, 22), palette_index(28 << 10 | 28 << 5 | 28)) << "flash 7 takes black to (28, 28, 28)";
}

}  // namespace
