// The movie display: the full-screen mode of the chosen mode record, a
// flipping primary surface with one back buffer, the 8-bit palette taken
// from the first frame, the frame copied by layout (top-left, centred in
// 640 x 480, or doubled to 640 x 480) and surface loss.
#pragma once

#include <cstdint>

#include "engine/config/mode_list.h"
#include "platform/display.h"

namespace plat {
struct MovieFrame;
}

extern plat::Surface* movie_primary;
extern plat::Surface* movie_back_buffer;
extern plat::Palette* movie_palette;
extern int movie_rgb565;
extern int movie_palette_set;

// Why no frame could be seen in the mode (its pixel size, a layout that
// places no picture, a display too small for the picture where the layout
// puts it), or null when the movie can play in it.
const char* movie_mode_unfit_reason(const ModeListEntry& mode);
// Refuses an unfit mode with the error box.
int movie_open_display();
void movie_close_display();
int movie_create_surfaces();
// Shows one frame (a packed bitmap, checked before use): copied into the
// back buffer by layout, then flipped; a frame that cannot be drawn, or a
// failed lock, still flips.
void movie_draw_frame(const plat::MovieFrame& frame);

plat::DdResult movie_lock_surface(plat::Surface* surface, plat::SurfaceLock* lock);
plat::DdResult movie_flip(plat::Surface* primary);
plat::DdResult movie_fill_surface(plat::Surface* surface, uint32_t value);
void movie_restore_surfaces();

// The frame's bitmap read into a checked view; false when it is not a
// 320 x 240 bitmap of this many bits per pixel whose colour table and
// pixels fit in its bytes.
struct MovieBitmap {
    const uint8_t* colours = nullptr;  // 4-byte entries: blue, green, red, 0
    uint32_t colour_count = 0;         // entries there are (8 bits: 0 stored means 256)
    const uint8_t* pixels = nullptr;
};
bool movie_bitmap_read(const uint8_t* dib, uint32_t bytes, int bits_per_pixel, MovieBitmap* out);
// 256 palette entries (red, green, blue) from a bitmap's colour table: at
// most 256 are taken, the ones it does not have are black.
void movie_bitmap_palette(const MovieBitmap& bitmap, uint8_t rgb[768]);
