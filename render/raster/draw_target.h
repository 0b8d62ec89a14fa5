// The surface the drawing core writes into: the locked canvas, or plain
// memory in the tests. Every drawer addresses row y through rows[y] and
// stays inside width x height where it clips.
#pragma once

#include <cstdint>

// Inclusive screen coordinates, in the order the game keeps them.
struct ClipRect {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

struct DrawTarget {
    uint8_t* const* rows;  // one address per row, `height` of them
    int32_t pitch;         // bytes per row (rows[y + 1] - rows[y])
    int32_t width;         // columns; the last drawable column is width - 1
    int32_t height;        // rows
    int32_t view_rows;     // rows of the 3-D view: polygons and scaled cels stop there
    ClipRect clip;
    const void* shade;  // current shade table: 32768 u16 or 256 bytes by pixel kind
    int32_t shake_x;    // view shake, added to the corners of cels and flat quads
    int32_t shake_y;
};

// The locked canvas as a target (rows, pitch, build sizes, the clip
// rectangle, current_shade_table and the frame's view shake, render_frame);
// rows is null while it is closed.
DrawTarget canvas_target();

template <class Pixel>
inline Pixel* target_row(const DrawTarget& target, int32_t y) {
    return reinterpret_cast<Pixel*>(target.rows[y]);
}

template <class Pixel>
inline const Pixel* target_shade(const DrawTarget& target) {
    return static_cast<const Pixel*>(target.shade);
}

// Texels index a shade table of 32768 entries (16-bit pixels) or 256
// (8-bit); the mask keeps every index inside it.
template <class Pixel>
constexpr uint32_t SHADE_INDEX_MASK = sizeof(Pixel) == 2 ? 0x7FFFu : 0xFFu;
