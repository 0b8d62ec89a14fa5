// The platform's own small bitmap font for dialog text: printable ASCII,
// proportional glyphs five pixels wide at most, seven above the baseline
// and two below. Characters outside 32..126 are drawn as '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr int FONT_LINE_HEIGHT = 13;  // pixels from one line's top to the next
constexpr int FONT_GLYPH_TOP = 2;     // the first glyph row below a line's top
constexpr int FONT_GLYPH_ROWS = 9;

// An XRGB picture with a clip rectangle (right and bottom exclusive).
struct Pixmap {
    int width = 0, height = 0;
    std::vector<uint32_t> xrgb;
    int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
};

void pixmap_init(Pixmap* p, int width, int height, uint32_t colour);
void pixmap_clip(Pixmap* p, int left, int top, int right, int bottom);
void pixmap_plot(Pixmap* p, int x, int y, uint32_t colour);

// Width in pixels of text[0..length), the spacing after the last glyph
// included.
int font_text_width(const char* text, size_t length);
// Draws text[0..length) with its line's top at (x, y), within the clip.
void font_draw(Pixmap* p, int x, int y, const char* text, size_t length, uint32_t colour);

// Splits text into lines no wider than width where it can: breaks at
// spaces and at line breaks; a word wider than the line stands alone.
struct TextLine {
    size_t start = 0, length = 0;
};
std::vector<TextLine> font_wrap(const std::string& text, int width);

}  // namespace plat
