/*
 * Plots pixels, fills rectangles and copies blocks, with one template per operation for 16-bit and
 * 8-bit pixels. The plain overloads return early without a canvas; otherwise they choose the pixel
 * kind from the build, convert a colour argument once and pass canvas_target() to the template.
 * Rectangles and canvas_plot are not clipped, so their callers must keep them inside the target.
 */
#include "render/draw2d/canvas_draw.h"

#include <cstddef>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "render/colour/colour.h"
#include "render/index8/remap.h"

template <class Pixel>
void canvas_plot_clipped(const DrawTarget& target, int32_t x, int32_t y, Pixel pixel) {
    // The cast turns a negative x into a huge value, so one comparison rejects both sides: -1
    // becomes 4294967295.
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
    // A width or row count of zero or less writes nothing.
    for (int32_t row = 0; row < rows; ++row) canvas_fill_row(target_row<Pixel>(target, y + row) + x, pixel, width);
}

template <class Pixel>
void canvas_blit_rect(const DrawTarget& target, const Pixel* source, int32_t x, int32_t y, int32_t width,
                      int32_t rows) {
    // A negative width would become an enormous size_t in the memcpy below.
    if (width <= 0) return;
    for (int32_t row = 0; row < rows; ++row) {
        std::memcpy(target_row<Pixel>(target, y + row) + x, source, static_cast<size_t>(width) * sizeof(Pixel));
        // The source has no padding, so it advances by the width copied and not by the target's
        // row length.
        source += width;
    }
}

#define CANVAS_DRAW_INSTANTIATE(Pixel)                                                                   \
    template void canvas_plot_clipped<Pixel>(const DrawTarget&, int32_t, int32_t, Pixel);                \
    template void canvas_plot<Pixel>(const DrawTarget&, int32_t, int32_t, Pixel);                        \
    template void canvas_fill_rect<Pixel>(const DrawTarget&, int32_t, int32_t, int32_t, int32_t, Pixel); \
    template void canvas_blit_rect<Pixel>(const DrawTarget&, const Pixel*, int32_t, int32_t, int32_t, int32_t);

// The template bodies are in this file, so other files can link only to the pixel kinds
// instantiated here.
CANVAS_DRAW_INSTANTIATE(uint16_t)
CANVAS_DRAW_INSTANTIATE(uint8_t)

namespace {

bool canvas_is_16() { return build->pixel_bytes == PIXELS_16; }

}  // namespace

// The entries map their Colour555 once, to the display pixel or to the
// palette index, and draw with the template of the build's pixel kind.

void canvas_plot_clipped(int32_t x, int32_t y, uint16_t colour) {
    if (canvas_pixels == nullptr) return;
    // The DrawTarget argument selects the template overload, and the type of the converted colour
    // selects its pixel kind.
    if (canvas_is_16()) canvas_plot_clipped(canvas_target(), x, y, colour_to_display(colour));
    else canvas_plot_clipped(canvas_target(), x, y, palette_index(colour));
}

void canvas_plot(int32_t x, int32_t y, uint16_t colour) {
    if (canvas_pixels == nullptr) return;
    if (canvas_is_16()) canvas_plot(canvas_target(), x, y, colour_to_display(colour));
    else canvas_plot(canvas_target(), x, y, palette_index(colour));
}

void canvas_plot_pixel(int32_t x, int32_t y, uint16_t colour) { canvas_plot_clipped(x, y, colour); }

void pixel_plot(int32_t x, int32_t y, uint16_t colour) { canvas_plot_clipped(x, y, colour); }

void pixel_plot_above_bottom(int32_t x, int32_t y, uint16_t colour) {
    // The bottom row itself is still drawn: with a bottom of 199, row 199 passes while 200 and -1
    // do not.
    if (static_cast<uint32_t>(y) <= static_cast<uint32_t>(canvas_target().clip.bottom)) canvas_plot_pixel(x, y, colour);
}

void canvas_fill_rect(int32_t x, int32_t y, int32_t width, int32_t rows, uint16_t colour) {
    if (canvas_pixels == nullptr) return;
    if (canvas_is_16()) canvas_fill_rect(canvas_target(), x, y, width, rows, colour_to_display(colour));
    else canvas_fill_rect(canvas_target(), x, y, width, rows, palette_index(colour));
}

void canvas_blit_rect(const uint16_t* source, int32_t x, int32_t y, int32_t width, int32_t rows) {
    if (canvas_pixels == nullptr || source == nullptr) return;
    // Seen as bytes, the source advances width bytes a row, half the 16-bit step.
    if (canvas_is_16()) canvas_blit_rect(canvas_target(), source, x, y, width, rows);
    else canvas_blit_rect(canvas_target(), reinterpret_cast<const uint8_t*>(source), x, y, width, rows);
}
