#include "render/draw2d/canvas_draw.h"

#include <cstddef>

#include "engine/display/canvas.h"
#include "engine/shell/build_settings.h"
#include "render/colour/colour.h"

template <class Pixel>
void canvas_plot_clipped(const DrawTarget& target, int32_t x, int32_t y, Pixel pixel) {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(target.width)) return;
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(target.height)) return;
    target_row<Pixel>(target, y)[x] = pixel;
}

template <class Pixel>
void canvas_plot(const DrawTarget& target, int32_t x, int32_t y, Pixel pixel) {
    target_row<Pixel>(target, y)[x] = pixel;
}

template <class Pixel>
void canvas_fill_rect(const DrawTarget& target, int32_t x, int32_t y, int32_t width, int32_t rows, Pixel pixel) {
    for (int32_t row = 0; row < rows; ++row) canvas_fill_row(target_row<Pixel>(target, y + row) + x, pixel, width);
}

template <class Pixel>
void canvas_blit_rect(const DrawTarget& target, const Pixel* source, int32_t x, int32_t y, int32_t width,
                      int32_t rows) {
    if (width <= 0) return;
    for (int32_t row = 0; row < rows; ++row) {
        std::memcpy(target_row<Pixel>(target, y + row) + x, source, static_cast<size_t>(width) * sizeof(Pixel));
        source += width;
    }
}

#define CANVAS_DRAW_INSTANTIATE(Pixel)                                                                   \
    template void canvas_plot_clipped<Pixel>(const DrawTarget&, int32_t, int32_t, Pixel);                \
    template void canvas_plot<Pixel>(const DrawTarget&, int32_t, int32_t, Pixel);                        \
    template void canvas_fill_rect<Pixel>(const DrawTarget&, int32_t, int32_t, int32_t, int32_t, Pixel); \
    template void canvas_blit_rect<Pixel>(const DrawTarget&, const Pixel*, int32_t, int32_t, int32_t, int32_t);

CANVAS_DRAW_INSTANTIATE(uint16_t)
CANVAS_DRAW_INSTANTIATE(uint8_t)

namespace {

// The game's entries draw 16-bit pixels; the 8-bit builds bring their own
// colour mapping and until then draw nothing here.
bool canvas_draws_16() { return canvas_pixels != nullptr && build->pixel_bytes == PIXELS_16; }

}  // namespace

void canvas_build_row_table() {
    uint8_t* p = canvas_pixels;
    for (int y = 0; y < build->screen_height && y < SCREEN_ROWS_MAX; ++y) {
        canvas_rows[y] = p;
        p += canvas_pitch;
    }
}

void canvas_plot_clipped(int32_t x, int32_t y, uint16_t colour) {
    if (canvas_draws_16()) canvas_plot_clipped(canvas_target(), x, y, colour_to_display(colour));
}

void canvas_plot(int32_t x, int32_t y, uint16_t colour) {
    if (canvas_draws_16()) canvas_plot(canvas_target(), x, y, colour_to_display(colour));
}

void canvas_plot_pixel(int32_t x, int32_t y, uint16_t colour) { canvas_plot_clipped(x, y, colour); }

void pixel_plot(int32_t x, int32_t y, uint16_t colour) { canvas_plot_clipped(x, y, colour); }

void pixel_plot_above_bottom(int32_t x, int32_t y, uint16_t colour) {
    if (static_cast<uint32_t>(y) <= static_cast<uint32_t>(canvas_target().clip.bottom)) canvas_plot_pixel(x, y, colour);
}

void canvas_fill_rect(int32_t x, int32_t y, int32_t width, int32_t rows, uint16_t colour) {
    if (canvas_draws_16()) canvas_fill_rect(canvas_target(), x, y, width, rows, colour_to_display(colour));
}

void canvas_blit_rect(const uint16_t* source, int32_t x, int32_t y, int32_t width, int32_t rows) {
    if (canvas_draws_16()) canvas_blit_rect(canvas_target(), source, x, y, width, rows);
}

void canvas_double_320x240(const uint8_t* source, int source_pitch, uint8_t* destination, int destination_pitch) {
    for (int y = 0; y < DOUBLE_SOURCE_ROWS; ++y) {
        const uint8_t* from = source + static_cast<ptrdiff_t>(y) * source_pitch;
        uint8_t* upper = destination + static_cast<ptrdiff_t>(2 * y) * destination_pitch;
        uint8_t* lower = upper + destination_pitch;
        for (int x = 0; x < DOUBLE_SOURCE_COLUMNS; ++x) {
            uint16_t pixel;
            std::memcpy(&pixel, from + 2 * x, 2);
            const uint32_t pair = pixel_word(pixel);
            std::memcpy(upper + 4 * x, &pair, 4);
            std::memcpy(lower + 4 * x, &pair, 4);
        }
    }
}
