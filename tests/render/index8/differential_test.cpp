// One scene drawn through the game's entries in both pixel kinds: with
// identity shade tables, colours below 256 and a 555 display, every pixel
// of the 8-bit canvas equals the 16-bit one (glyph ink: index 255 where the
// 16-bit form draws white). Cel quads and rectangles, keyed and opaque,
// flat quads, sprites, glyphs and plots, each clipped at every edge.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/colors.h"
#include "engine/display/canvas.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/draw2d/glyph.h"
#include "render/draw2d/sprite.h"
#include "render/frame/render_frame.h"
#include "render/image/cel.h"
#include "render/image/sprite_colour.h"
#include "tests/support/screen_canvas.h"
#include "world/cockpit/text.h"

namespace {

constexpr int BUILD_640_16 = 0;
constexpr int BUILD_640_8 = 2;
constexpr int32_t FIX = 65536;
constexpr int W = 640;
constexpr int H = 480;

ScreenQuad rect(int x0, int y0, int x1, int y1) {
    return {{{x0 * FIX, y0 * FIX}, {x1 * FIX, y0 * FIX}, {x1 * FIX, y1 * FIX}, {x0 * FIX, y1 * FIX}}};
}

ScreenQuad turned(int x0, int y0, int x1, int y1) {
    ScreenQuad q = rect(x0, y0, x1, y1);
    q.corner[1].y -= 3 * FIX;
    q.corner[2].x += 5 * FIX;
    return q;
}

// Identity tables of the build's kind, put where the shade tables live.
std::vector<uint16_t> identity16(SHADE_TABLE_COUNT* SHADE_TABLE_ENTRIES);
std::vector<uint8_t> identity8(SHADE_TABLE_COUNT * 256);

void install_identity_tables() {
    if (build->pixel_bytes == PIXELS_16) {
        for (size_t i = 0; i < identity16.size(); ++i) identity16[i] = static_cast<uint16_t>(i % SHADE_TABLE_ENTRIES);
        shade_block = {identity16.data(), SHADE_TABLE_ENTRIES * 2};
    } else {
        for (size_t i = 0; i < identity8.size(); ++i) identity8[i] = static_cast<uint8_t>(i % 256);
        shade_block = {identity8.data(), 256};
        for (int c = 0; c < INVERSE_COLOUR_MAP_BYTES; ++c) InverseColourMap[c] = static_cast<uint8_t>(c);
    }
    current_shade_table = shade_block.base;
}

// Texels below 256 (0 among them, the key), as the build holds them after
// loading: 16-bit texels, or index bytes.
template <class Pixel>
std::vector<Pixel> texels(int side, int seed) {
    std::vector<Pixel> t(static_cast<size_t>(side) * side);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<Pixel>((i * 37 + seed + i / side * 11) % 9 == 0 ? 0 : (i * 13 + seed) % 256);
    return t;
}

template <class Pixel>
CelControlBlock cel_of(const std::vector<Pixel>& pixels, int log_side, bool opaque) {
    CelControlBlock cel{};
    cel.pixels = pixels.data();
    cel.pixel_bytes = static_cast<uint32_t>(pixels.size() * sizeof(Pixel));
    cel.width = log_side;
    cel.height = log_side;
    cel.flags = opaque ? CCB_FLAG_OPAQUE : 0;
    cel.format = sizeof(Pixel) == 2 ? CCB_FORMAT_16BIT : 1;
    return cel;
}

// A sprite of two rows with every run kind, its pixels Colour555 below 256.
std::vector<uint8_t> sprite_bytes() {
    std::vector<uint8_t> b = {0, 0, 0, 0, 4, 0, 0, 0, 2};
    for (int row = 0; row < 2; ++row) {
        b.push_back(0x40 | 9);  // 10 literal pixels
        for (int i = 0; i < 10; ++i) b.insert(b.end(), {static_cast<uint8_t>(30 + 17 * i + row), 0});
        b.push_back(0x80 | 2);                                               // skip 3
        b.insert(b.end(), {0xC0 | 20, static_cast<uint8_t>(200 + row), 0});  // repeat 21
        b.push_back(0);
    }
    return b;
}

std::vector<uint8_t> font() {
    const GlyphSize size = glyph_size();
    std::vector<uint8_t> f(GLYPH_COUNT * size.width * size.height);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>((i * 5 + i / 3) % 4);
    return f;
}

template <class Pixel>
void draw_scene() {
    const auto a = texels<Pixel>(64, 1), b = texels<Pixel>(16, 5);
    for (const bool opaque : {false, true}) {
        const CelControlBlock ca = cel_of(a, 6, opaque), cb = cel_of(b, 4, opaque);
        const int dy = opaque ? 120 : 0;
        // Rectangles and turned quads across the left, top and right edges,
        // and the view's bottom.
        for (const ScreenQuad& q :
             {rect(-30, -20 + dy, 90, 70 + dy), turned(-40, 10 + dy, 60, 100 + dy), rect(560, -7 + dy, 700, 60 + dy),
              turned(590, 30 + dy, 660, 110 + dy), rect(200, 300, 280, 390), turned(300, 290, 380, 400)}) {
            cel_draw(&ca, &q);
            cel_draw(&cb, &q);
        }
    }
    // Flat quads across the edges, with and without bit 15.
    for (const ScreenQuad& q : {turned(-20, 250, 40, 300), turned(600, 250, 700, 320), turned(100, -30, 160, 20)}) {
        canvas_draw_flat_quad(0x8000 | 77, &q);
    }
    // The sprite at every edge, the bottom one at the clip rectangle.
    std::vector<uint8_t> bytes = sprite_bytes();
    SpriteView view;
    ASSERT_EQ(sprite_view_init(&view, bytes.data(), static_cast<uint32_t>(bytes.size()), 1), 1);
    CelControlBlock sprite{};
    sprite.sprite = &view;
    colour_convert_sprite(&sprite, 1);
    for (const auto& [x, y] : {std::pair{-5, 420}, {620, 421}, {300, -1}, {310, 479}}) {
        sprite.x = x * FIX;
        sprite.y = y * FIX;
        canvas_draw_sprite(&sprite);
    }
    // Glyphs at the edges, both drawers; plots inside and outside.
    const std::vector<uint8_t> f = font();
    glyph_font_register(f.data(), static_cast<uint32_t>(f.size()));
    for (const auto& [x, y] : {std::pair{-3, 200}, {316, 200}, {150, -4}, {150, 236}}) canvas_draw_glyph(x, y, 'Q');
    FontPalette palette;
    text_make_palette(&palette, 0xE7);
    text_select_palette(&palette);
    text_select_box(nullptr);
    for (const auto& [x, y] : {std::pair{-4, 440}, {635, 440}, {400, -6}, {400, 475}}) text_draw_glyph(x, y, '7');
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 479}, {-1, 3}, {640, 3}, {3, 480}}) canvas_plot_pixel(x, y, 99);
    glyph_font_clear();
}

template <class Pixel>
std::vector<uint16_t> drawn(int build_index) {
    build_select_index(build_index);
    display_rgb565 = 0;
    install_identity_tables();
    render_frame = RenderFrame{};
    fog_level = 0;
    ScreenCanvasOf<Pixel> canvas(3);
    draw_scene<Pixel>();
    EXPECT_TRUE(canvas.guards_intact());
    std::vector<uint16_t> out(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) out[y * W + x] = canvas.at(x, y);
    return out;
}

TEST(Differential, TheEntriesDrawTheSamePixelsInBothKinds) {
    const std::vector<uint16_t> wide = drawn<uint16_t>(BUILD_640_16);
    const std::vector<uint16_t> bytes = drawn<uint8_t>(BUILD_640_8);
    build_select_index(BUILD_640_16);
    shade_block = {nullptr, 0};
    current_shade_table = nullptr;
    int differ = 0, painted = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        const uint16_t expected = wide[i] == 0xFFFF ? 255 : wide[i];
        painted += wide[i] != 3;
        if (bytes[i] != expected && differ++ < 10) {
            ADD_FAILURE() << "at (" << i % W << ", " << i / W << "): 16-bit " << wide[i] << ", 8-bit " << bytes[i];
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(painted, 40000) << "the scene draws something";
}

}  // namespace
