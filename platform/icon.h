// Window icons. A program keeps its icons as pixel art in its resources:
// one character a pixel, rows top to bottom, each character standing for
// a colour of the art's palette (a character the palette does not name is
// an error, not a guess). The window class is registered with its icon
// (window_register_class); the backend gives it to the window.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct IconColour {
    char key = 0;
    uint32_t argb = 0;  // 0xAARRGGBB; alpha 0 is transparent
};

struct IconArt {
    int size = 0;                  // pixels a side
    const char* pixels = nullptr;  // size x size characters
    const IconColour* colours = nullptr;
    int colour_count = 0;
};

// The icons are shown 32 pixels a side: each pixel of 16-pixel art as a
// 2 x 2 block.
constexpr int ICON_ART_SCALE = 2;
constexpr int ICON_ART_MAX_SIZE = 256;

struct Icon {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;  // width x height, rows top to bottom
};

// The art as an icon, each pixel made scale x scale. False, with *out
// empty, for art of no or too large a size, a missing or short pixel text,
// or a pixel the palette does not name.
bool icon_from_art(const IconArt& art, int scale, Icon* out);
// A program's icon resource as its window class wears it (LoadIcon): the
// art at ICON_ART_SCALE; empty (no icon) for bad art.
Icon icon_load(const IconArt& art);

}  // namespace plat
