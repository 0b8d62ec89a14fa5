// The built-in glyph font: which glyph a character draws (lower case as
// upper case, none for characters outside the font) and the white ink of
// the fatal message screen.
#include "render/draw2d/glyph.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/build/build_settings.h"
#include "tests/support/screen_canvas.h"

namespace {

constexpr uint16_t BACKGROUND = 0x1234;
constexpr uint16_t INK = 0xFFFF;

TEST(Glyph, EachCharacterHasItsGlyphOrNone) {
    struct Case {
        int ch;
        int glyph;
    };
    const Case cases[] = {
        {'A', 0},  {'Z', 25}, {'a', 0},  {'m', 12}, {'z', 25}, {'0', 26}, {'9', 35}, {'-', 36},  {'/', 37},
        {'?', -1}, {' ', -1}, {'@', -1}, {'[', -1}, {'`', -1}, {'{', -1}, {'.', -1}, {0xE1, -1}, {0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(glyph_index(c.ch), c.glyph) << c.ch;
}

// A font in which every glyph's ink spells its own number in six bits, so
// no two glyphs look alike; the other bytes are the shades not drawn.
std::vector<uint8_t> numbered_font() {
    const GlyphSize size = glyph_size();
    std::vector<uint8_t> font(GLYPH_COUNT * size.width * size.height);
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        for (int k = 0; k < size.width * size.height; ++k) {
            font[g * size.width * size.height + k] = ((g + 1) >> (k % 6)) & 1 ? GLYPH_INK : k % 3;
        }
    }
    return font;
}

// The glyph's pixels on the screen as 0 (left as it was) and 1 (ink).
std::vector<int> glyph_seen(const ScreenCanvas& screen, int x, int y) {
    const GlyphSize size = glyph_size();
    const int scale = build->screen_width == 640 ? 2 : 1;
    std::vector<int> seen;
    for (int r = 0; r < size.height; ++r) {
        for (int c = 0; c < size.width; ++c) {
            const uint16_t p = screen.at(scale * x + c, scale * y + r);
            EXPECT_TRUE(p == BACKGROUND || p == INK) << p;
            seen.push_back(p == INK);
        }
    }
    return seen;
}

TEST(Glyph, ALowerCaseLetterDrawsItsCapitalAndAQuestionMarkNothing) {
    for (int b : {0, 1}) {  // 10 x 14 glyphs at doubled places, 5 x 7 ones
        SCOPED_TRACE(b);
        build_select_index(b);
        const std::vector<uint8_t> font = numbered_font();
        ASSERT_EQ(glyph_font_register(font.data(), static_cast<uint32_t>(font.size())), 1);
        {
            ScreenCanvas screen(BACKGROUND);
            canvas_draw_glyph(8, 4, '?');
            EXPECT_EQ(screen.count_not(0, 0, build->screen_width, build->screen_height, BACKGROUND), 0);
            canvas_draw_glyph(8, 4, 'A');
            canvas_draw_glyph(16, 4, 'a');
            canvas_draw_glyph(24, 4, 'B');
            canvas_draw_glyph(32, 4, 'b');
            const std::vector<int> capital_a = glyph_seen(screen, 8, 4);
            const std::vector<int> capital_b = glyph_seen(screen, 24, 4);
            EXPECT_NE(capital_a, capital_b);
            EXPECT_EQ(glyph_seen(screen, 16, 4), capital_a);
            EXPECT_EQ(glyph_seen(screen, 32, 4), capital_b);
            EXPECT_TRUE(screen.guards_intact());
        }
        glyph_font_clear();
    }
    build_select_index(0);
}

}  // namespace
