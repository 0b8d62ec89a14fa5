// A DirectDraw-like display: one display device in full-screen exclusive
// mode, a display mode, a primary surface with one back buffer and flip,
// optional offscreen surfaces, lock/unlock, colour-fill and copy blits, the
// pixel format, an 8-bit palette, and surface loss on deactivation.
//
// Surfaces are plain memory in both backends; only the flip differs: the
// SDL backend shows the flipped picture in a desktop-fullscreen window,
// aspect-correct and scaled, and the headless backend captures it (a hash
// per frame, chosen frames as PNG).
//
// Surface loss: when the window is deactivated every surface is marked
// lost; until it is restored, lock, flip and the blits answer
// DDERR_SURFACELOST. Restoring keeps a surface's memory but not its
// contents' validity (callers clear it).
#pragma once

#include <cstdint>

namespace plat {

struct Window;

enum DdResult : int {
    DD_OK = 0,
    DDERR_GENERIC = 1,
    DDERR_SURFACELOST = 2,
    DDERR_INVALIDPARAMS = 3,
    DDERR_OUTOFMEMORY = 4,
};

// Cooperative-level flags (the values the classic call used).
constexpr uint32_t DDSCL_FULLSCREEN = 0x01;
constexpr uint32_t DDSCL_ALLOWMODEX = 0x40;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};

struct PixelFormat {
    int bits_per_pixel = 16;
    uint32_t red_mask = 0xF800, green_mask = 0x07E0, blue_mask = 0x001F;
};

struct SurfaceLock {
    uint8_t* pixels = nullptr;
    int pitch = 0;  // bytes per row
    int width = 0, height = 0;
    int bits_per_pixel = 0;
};

struct Surface;
struct Palette;

// The device. Faults: "dd_create", "coop_level", "display_mode".
bool dd_create();
bool dd_set_cooperative_level(Window* window, uint32_t flags);
// Accepts 8 and 16 bits per pixel and sizes from 320x200 to 1920x1440.
bool dd_set_display_mode(int width, int height, int bits_per_pixel);
void dd_release();

// Surfaces. Faults: "primary", "back_buffer", "offscreen".
Surface* dd_create_primary(int back_buffers);
Surface* surface_back_buffer(Surface* primary);
Surface* dd_create_offscreen(int width, int height, bool system_memory);
void surface_release(Surface* surface);  // a primary takes its back buffer with it

// Fault "lock" fails every lock with DDERR_GENERIC; "lock@N" only the
// Nth (from 1).
DdResult surface_lock(Surface* surface, SurfaceLock* out);
DdResult surface_unlock(Surface* surface);
// Swaps the primary and its back buffer and shows the new front picture;
// waits for the display. Fault "surface_loss@N": the Nth flip (from 1)
// finds every surface lost.
DdResult surface_flip(Surface* primary);
// Colour fill of a rectangle (null: the whole surface) with a raw pixel
// value, clipped to the surface.
DdResult surface_fill(Surface* surface, const Rect* rect, uint32_t value);
// Copy of a source rectangle to (x, y), clipped to both surfaces.
DdResult surface_blt_fast(Surface* dst, int x, int y, Surface* src, const Rect& src_rect);
// Nearest-sample stretch of a source rectangle into a target rectangle.
DdResult surface_blt_stretch(Surface* dst, const Rect& dst_rect, Surface* src, const Rect& src_rect);
DdResult surface_restore(Surface* surface);
bool surface_is_lost(const Surface* surface);
PixelFormat surface_pixel_format(const Surface* surface);

// 16-bit surfaces are 565 unless BL_PIXEL_FORMAT=555.
bool display_is_rgb565();

// 8-bit palettes: 256 entries of red, green, blue bytes.
Palette* dd_create_palette(const uint8_t rgb[768]);
void surface_set_palette(Surface* surface, Palette* palette);
// Replaces count entries from first (red, green, blue bytes each); entries
// outside 0..255 are left out.
void palette_set_entries(Palette* palette, int first, int count, const uint8_t* rgb);
void palette_release(Palette* palette);

// Marks every surface lost (the window layer calls it on deactivation).
void display_mark_all_lost();

}  // namespace plat
