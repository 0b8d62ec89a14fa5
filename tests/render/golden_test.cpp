// Golden pictures: a small scene drawn by the real drawing entries into
// the canvas, in 555 and 565 at 640x480 and 320x240, and in palette
// indices in the three 8-bit builds, shown through the kit's colour-cube
// palette (tests/support/golden.h).
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/colors.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "game/game_main.h"
#include "render/colour/rgb555.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/draw2d/glyph.h"
#include "render/draw2d/sprite.h"
#include "render/frame/render_frame.h"
#include "render/image/cel.h"
#include "render/image/sprite_colour.h"
#include "render/image/widetex.h"
#include "render/raster/cliprect.h"
#include "tests/support/render_world.h"

namespace {

constexpr int32_t FIX = 65536;

// 38 glyphs of the build's size: a frame with the glyph's number in bars.
std::vector<uint8_t> test_font() {
    const GlyphSize size = glyph_size();
    std::vector<uint8_t> font(GLYPH_COUNT * size.width * size.height, 0);
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        uint8_t* glyph = &font[g * size.width * size.height];
        for (int r = 0; r < size.height; ++r)
            for (int c = 0; c < size.width; ++c) {
                const bool edge = r == 0 || c == 0 || r == size.height - 1;
                // Bit r % 6 of the glyph's number decides row r: glyph 5, binary 101, has bars in
                // rows 2, 6, 8 and 12 of a 14-row glyph.
                const bool bar = (c > 0 && c < size.width - 1) && ((g >> (r % 6)) & 1) && r > 0;
                glyph[r * size.width + c] = edge || bar ? GLYPH_INK : 1;
            }
    }
    return font;
}

// Returns the file's bytes, cut to the count read and at most 65536. A missing file gives an empty
// vector; draw_scene then passes on a size of zero, and leaves the sprite out if sprite_view_init
// refuses it.
std::vector<uint8_t> kit_sprite() {
    std::vector<uint8_t> bytes(1 << 16);
    FILE* f = std::fopen(BL_SOURCE_DIR "/tests/render/data/kit_sprite.bin", "rb");
    if (!f) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}

// Takes at most four corners. The scale is applied before the conversion to 16.16, so half pixels
// survive: 235 at scale 0.5 is 117.5, stored as 7700480.
ScreenQuad quad(double s, std::initializer_list<std::pair<double, double>> corners) {
    ScreenQuad q{};
    int i = 0;
    for (auto [x, y] : corners) q.corner[i++] = {static_cast<int32_t>(x * s * FIX), static_cast<int32_t>(y * s * FIX)};
    return q;
}

// The scene, in 640 x 480 units scaled to the build.
void draw_scene() {
    const double s = build->screen_width / 640.0;
    canvas_fill_rect(0, 0, build->screen_width, build->screen_height, rgb555_pack(16, 24, 64));
    canvas_fill_rect(0, build->view_rows, build->screen_width, build->screen_height - build->view_rows,
                     rgb555_pack(60, 60, 60));
    // A 64 x 64 16-bit checker and an 8-bit gradient with its palette.
    static std::vector<uint16_t> checker(64 * 64);
    // On the diagonal x / 8 and y / 8 are equal, so their sum is even and the second branch is
    // taken: x = y = 20 gives 2 + 2 = 4. The whole diagonal is therefore texel 0.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker[y * 64 + x] =
                ((x / 8 + y / 8) & 1) ? rgb555_pack(240, 200, 40) : (x == y ? 0 : rgb555_pack(40, 120, 220));
    CelControlBlock tex{};
    tex.pixels = checker.data();
    tex.pixel_bytes = static_cast<uint32_t>(checker.size() * 2);
    tex.width = 64;
    tex.height = 64;
    tex.format = CCB_FORMAT_16BIT;
    tex.flags = CCB_FLAG_OPAQUE;
    cel_prepare_for_display(tex, nullptr, 0, checker.data(), tex.pixel_bytes, nullptr);
    // Preparation takes the size in texels and drawing takes its logarithm, so the fields change
    // from 64 to 6 only after the call.
    tex.width = 6;
    tex.height = 6;
    static std::vector<uint8_t> indices(32 * 32);
    // The indices run from 1 to 15 and avoid 0: column 15 of row 1 gives 1 + 16 % 15 = 2.
    for (int i = 0; i < 32 * 32; ++i) indices[i] = static_cast<uint8_t>(1 + ((i % 32) + (i / 32)) % 15);
    static std::vector<uint8_t> palette;
    palette.assign(32, 0);
    for (int i = 1; i < 16; ++i) {
        const uint16_t c = rgb555_pack(16 * i, 255 - 16 * i, 128);
        palette[2 * i] = static_cast<uint8_t>(c);
        palette[2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
    CelControlBlock indexed{};
    indexed.pixels = indices.data();
    indexed.pixel_bytes = static_cast<uint32_t>(indices.size());
    indexed.palette = palette.data();
    indexed.palette_entries = 16;
    indexed.width = 32;
    indexed.height = 32;
    indexed.format = 1;
    cel_prepare_for_display(indexed, palette.data(), 16, indices.data(), indexed.pixel_bytes, nullptr);
    indexed.width = 5;
    indexed.height = 5;

    // tex is opaque, so on this slanted quad the zero diagonal is drawn, unlike on the upright
    // rectangle further down.
    cel_draw(&tex, &(const ScreenQuad&)quad(s, {{40, 30}, {260, 60}, {230, 250}, {20, 200}}));
    cel_draw(&indexed, &(const ScreenQuad&)quad(s, {{300, 40}, {420, 20}, {470, 150}, {330, 170}}));
    // A concave quad: drawn as two triangles.
    cel_draw(&tex, &(const ScreenQuad&)quad(s, {{480, 40}, {620, 60}, {540, 100}, {600, 220}}));
    canvas_draw_flat_quad(rgb555_pack(200, 40, 40),
                          &(const ScreenQuad&)quad(s, {{60, 260}, {200, 250}, {220, 320}, {40, 330}}));
    canvas_draw_flat_quad(rgb555_pack(40, 200, 80),
                          &(const ScreenQuad&)quad(s, {{250, 200}, {300, 180}, {330, 300}, {260, 290}}));
    // The rectangle path: scaled, texel 0 (the checker's diagonal) transparent.
    cel_draw(&tex, &(const ScreenQuad&)quad(s, {{350, 190}, {446, 190}, {446, 286}, {350, 286}}));
    // Fogged and flashed.
    fog_level = 6;
    // cel_draw would reset the fog level, so the variant that keeps the shade is needed. Fog goes
    // back to 0 before the flash is set, and the flash back to 0 afterwards, so neither global
    // reaches a later draw or case.
    cel_draw_keep_shade(&tex, &(const ScreenQuad&)quad(s, {{470, 230}, {560, 235}, {555, 325}, {465, 320}}));
    fog_level = 0;
    render_frame.flash_level = 4;
    cel_draw_keep_shade(&indexed, &(const ScreenQuad&)quad(s, {{570, 240}, {630, 240}, {630, 330}, {570, 330}}));
    render_frame.flash_level = 0;
    // A cockpit sprite below the view and some text.
    static std::vector<uint8_t> sprite_bytes;
    sprite_bytes = kit_sprite();
    static SpriteView sprite;
    if (sprite_view_init(&sprite, sprite_bytes.data(), static_cast<uint32_t>(sprite_bytes.size()), 2)) {
        CelControlBlock picture{};
        picture.sprite = &sprite;
        colour_convert_sprite(&picture, 2);
        // The cast comes before the multiplication, so the sprite starts on a whole pixel.
        picture.x = static_cast<int32_t>(20 * s) * FIX;
        picture.y = static_cast<int32_t>(360 * s) * FIX;
        canvas_draw_sprite(&picture);
    }
    static std::vector<uint8_t> font;
    font = test_font();
    glyph_font_register(font.data(), static_cast<uint32_t>(font.size()));
    const char* text = "BRASS-0123/az?";
    // These positions are not scaled by s: glyph coordinates are in 320-wide units, which the
    // 640-wide builds double. The text includes lower-case letters, drawn as capitals, and a
    // question mark, which has no glyph.
    for (int i = 0; text[i]; ++i) canvas_draw_glyph(100 + 8 * i, 190, text[i]);
    glyph_font_clear();
}

struct GoldenCase {
    int build_index;
    int rgb565;
    const char* name;
};

class Golden : public ::testing::TestWithParam<GoldenCase> {
protected:
    // The format is set before the world reset, so that anything the reset prepares for the
    // display is in the case's format.
    void SetUp() override {
        golden_install_kit_palette();
        display_rgb565 = GetParam().rgb565;
        render_world_reset(GetParam().build_index);
    }
    void TearDown() override {
        render_world_teardown();
        display_rgb565 = 0;
    }
};

TEST_P(Golden, SceneMatchesItsPicture) {
    const GoldenCase c = GetParam();
    // The clip limits are inclusive, and cover the whole screen because the scene also draws below
    // the view.
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    const bool indices = build->pixel_bytes == PIXELS_8;
    const int width = build->screen_width;
    // The buffer has 16 bits for each pixel in every build. An 8-bit build uses it as bytes with a
    // pitch of one width, so only the first half is drawn on.
    std::vector<uint16_t> pixels(static_cast<size_t>(width) * build->screen_height, 0);
    canvas_pixels = reinterpret_cast<uint8_t*>(pixels.data());
    canvas_pitch = indices ? width : width * 2;
    canvas_build_row_table();
    draw_scene();
    canvas_pixels = nullptr;

    if (!indices) {
        const std::string difference = golden_compare(c.name, pixels, width, c.rgb565);
        EXPECT_TRUE(difference.empty()) << difference;
        return;
    }
    // size() counts words, one per pixel, so dividing by the width gives the screen height
    // although the data is read as bytes.
    const std::string difference = golden_compare_indices(c.name, reinterpret_cast<const uint8_t*>(pixels.data()),
                                                          width, static_cast<int>(pixels.size()) / width);
    EXPECT_TRUE(difference.empty()) << difference;
}

// The 16-bit builds, 0 and 1, run once per display format. The names become part of the test
// names, where GoogleTest wants letters, digits and underscores, with no duplicates.
INSTANTIATE_TEST_SUITE_P(Scenes, Golden,
                         ::testing::Values(GoldenCase{0, 0, "scene_640x480_555"}, GoldenCase{0, 1, "scene_640x480_565"},
                                           GoldenCase{1, 0, "scene_320x240_555"}, GoldenCase{1, 1, "scene_320x240_565"},
                                           GoldenCase{2, 0, "scene_640x480_8"}, GoldenCase{3, 0, "scene_320x200_8"},
                                           GoldenCase{4, 0, "scene_320x240_8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
