// The game's canvas over a guarded picture of the running build's screen:
// the game's drawing entries write into it as into the locked display, and
// a write outside the screen lands in the guards. Display pixels: 16-bit,
// or palette-index bytes for the 8-bit builds (ScreenCanvasOf<uint8_t>).
#pragma once

#include <cstdint>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "render/draw2d/canvas_draw.h"
#include "render/raster/cliprect.h"
#include "tests/support/guarded_canvas.h"

template <class Pixel>
class ScreenCanvasOf {
public:
    explicit ScreenCanvasOf(Pixel fill = 0) : canvas_(build->screen_width, build->screen_height, build->view_rows) {
        canvas_.clear(fill);
        canvas_pixels = reinterpret_cast<uint8_t*>(&canvas_.at(0, 0));
        canvas_pitch = canvas_.target.pitch;
        canvas_build_row_table();
        canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    }
    ~ScreenCanvasOf() { canvas_pixels = nullptr; }
    ScreenCanvasOf(const ScreenCanvasOf&) = delete;
    ScreenCanvasOf& operator=(const ScreenCanvasOf&) = delete;

    Pixel at(int x, int y) const { return canvas_.at(x, y); }
    void put(int x, int y, Pixel value) { canvas_.at(x, y) = value; }
    bool guards_intact() const { return canvas_.guards_intact(); }
    // Pixels of the rectangle that differ from value.
    int count_not(int x, int y, int w, int h, Pixel value) const {
        int n = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) n += at(x + i, y + j) != value;
        return n;
    }
    // Pixels outside the rectangle that differ from value.
    int count_not_outside(int x, int y, int w, int h, Pixel value) const {
        int n = 0;
        for (int j = 0; j < canvas_.height(); ++j)
            for (int i = 0; i < canvas_.width(); ++i) {
                const bool inside = i >= x && i < x + w && j >= y && j < y + h;
                n += !inside && at(i, j) != value;
            }
        return n;
    }

private:
    GuardedCanvas<Pixel> canvas_;
};

using ScreenCanvas = ScreenCanvasOf<uint16_t>;
