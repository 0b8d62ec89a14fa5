/*
 * Puts movie frames on a full-screen flipping surface and recovers when the surfaces are lost.
 * Opening checks the mode record, switches the display, then creates the primary, its back buffer
 * and, for 8-bit modes, a palette. A frame is parsed into a view of its own bytes, blitted into
 * the locked back buffer and flipped to the screen. The surface and palette pointers are shared
 * state: opening sets them, drawing returns at once unless both surfaces exist, and closing clears
 * them, also after an opening that stopped halfway.
 */
#include "movieplayer/movie_display.h"

#include <cstddef>
#include <cstring>

#include "engine/maths/byte_order.h"
#include "movieplayer/movie_blit.h"
#include "movieplayer/movie_shell.h"
#include "platform/movie.h"
#include "platform/trace.h"

plat::Surface* movie_primary = nullptr;
plat::Surface* movie_back_buffer = nullptr;
plat::Palette* movie_palette = nullptr;
// Set only for 16-bit modes, from the primary's red mask; choose_blitter tests for 8 bits first,
// so the value has no effect there.
int movie_rgb565 = 0;
int movie_palette_set = 0;

namespace {

// Full screen, exclusive, mode X allowed.
constexpr uint32_t MOVIE_COOPERATIVE_LEVEL = plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWMODEX;
constexpr uint32_t RED_MASK_565 = 0xF800;
constexpr int PALETTE_ENTRIES = 256;
constexpr uint32_t COLOUR_ENTRY_BYTES = 4;
// Centres 320 x 240 in 640 x 480: (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
constexpr int CENTRED_X = 160, CENTRED_Y = 120;
constexpr int DOUBLED_WIDTH = 640, DOUBLED_HEIGHT = 480;

using Blitter = void (*)(const uint8_t*, uint8_t*, int32_t);

struct Placement {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool doubled = false;
};

// Where the frame goes for a layout; false when the layout draws nothing.
bool placement(int32_t layout, Placement* out) {
    switch (layout) {
        case LAYOUT_TOP_LEFT: *out = {0, 0, MOVIE_SOURCE_COLUMNS, MOVIE_SOURCE_ROWS, false}; return true;
        case LAYOUT_CENTRED: *out = {CENTRED_X, CENTRED_Y, MOVIE_SOURCE_COLUMNS, MOVIE_SOURCE_ROWS, false}; return true;
        case LAYOUT_STRETCHED: *out = {0, 0, DOUBLED_WIDTH, DOUBLED_HEIGHT, true}; return true;
        default: return false;
    }
}

Blitter choose_blitter(int bits, bool doubled) {
    if (bits == 8) return doubled ? movie_blit_8bpp_2x : movie_blit_8bpp_1x;
    if (movie_rgb565) return doubled ? movie_blit_16bpp_2x_to_565 : movie_blit_16bpp_1x_to_565;
    return doubled ? movie_blit_16bpp_2x : movie_blit_16bpp_1x;
}

// Copies the picture if the locked surface holds it where the layout puts it.
void copy_frame(const MovieBitmap& bitmap, const plat::SurfaceLock& lock) {
    Placement p;
    if (!placement(movie_mode.layout, &p)) return;
    const int bits = movie_mode.bits_per_pixel;
    // The blitters are given no surface size, so the bounds are settled here: the centred picture
    // needs at least 160 + 320 = 480 columns and 120 + 240 = 360 rows. A surface of another pixel
    // size is left untouched, since the blitter is picked by the mode's bits.
    if (lock.bits_per_pixel != bits || lock.width < p.x + p.width || lock.height < p.y + p.height) return;
    uint8_t* target = lock.pixels + static_cast<ptrdiff_t>(p.y) * lock.pitch + p.x * (bits / 8);
    choose_blitter(bits, p.doubled)(bitmap.pixels, target, lock.pitch);
}

// The first readable 8-bit frame sets the colours, and later frames keep them even if their own
// tables differ. The flag is set without a palette object too, so the table is not converted again
// for each frame.
void load_palette_once(const MovieBitmap& bitmap) {
    if (movie_palette_set) return;
    uint8_t rgb[3 * PALETTE_ENTRIES];
    movie_bitmap_palette(bitmap, rgb);
    if (movie_palette) plat::palette_set_entries(movie_palette, 0, PALETTE_ENTRIES, rgb);
    movie_palette_set = 1;
}

}  // namespace

// Fills out with pointers into dib and copies nothing, so the view lasts only as long as the
// frame's bytes. It is cleared first, so a refusal leaves null pointers and a zero count.
bool movie_bitmap_read(const uint8_t* dib, uint32_t bytes, int bits_per_pixel, MovieBitmap* out) {
    *out = MovieBitmap{};
    if (!dib || bytes < plat::MOVIE_DIB_HEADER_BYTES) return false;
    const uint32_t header = load_le_u32(dib);
    const int32_t width = static_cast<int32_t>(load_le_u32(dib + 4));
    const int32_t height = static_cast<int32_t>(load_le_u32(dib + 8));
    const int bits = load_le_u16(dib + 14);
    if (header < plat::MOVIE_DIB_HEADER_BYTES || header > bytes || width != MOVIE_SOURCE_COLUMNS ||
        height != MOVIE_SOURCE_ROWS || bits != bits_per_pixel || (bits != 8 && bits != 16)) {
        return false;
    }
    uint32_t colours = load_le_u32(dib + 32);
    if (bits == 8 && colours == 0) colours = PALETTE_ENTRIES;
    // The colour count comes from the file and four times it could wrap 32 bits, hence the 64-bit
    // sums. A 40-byte header with 256 colours at 8 bits puts the pixels at 40 + 1024 = 1064 and
    // their end at 1064 + 76800 = 77864, which bytes must reach.
    const uint64_t pixels_at = uint64_t{header} + uint64_t{colours} * COLOUR_ENTRY_BYTES;
    const uint64_t pixel_bytes = uint64_t{MOVIE_SOURCE_COLUMNS} * MOVIE_SOURCE_ROWS * static_cast<uint32_t>(bits / 8);
    if (pixels_at + pixel_bytes > bytes) return false;
    out->colours = dib + header;
    out->colour_count = colours;
    out->pixels = dib + pixels_at;
    return true;
}

void movie_bitmap_palette(const MovieBitmap& bitmap, uint8_t rgb[768]) {
    std::memset(rgb, 0, 3 * PALETTE_ENTRIES);
    // A table of more than 256 colours can pass movie_bitmap_read, so the count is capped to what
    // rgb holds.
    const uint32_t n = bitmap.colour_count < PALETTE_ENTRIES ? bitmap.colour_count : PALETTE_ENTRIES;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = bitmap.colours + COLOUR_ENTRY_BYTES * i;
        rgb[3 * i] = e[2];
        rgb[3 * i + 1] = e[1];
        rgb[3 * i + 2] = e[0];
    }
}

const char* movie_mode_unfit_reason(const ModeListEntry& m) {
    if (m.bits_per_pixel != 8 && m.bits_per_pixel != 16) return "its pixel size is neither 8 nor 16 bits";
    Placement p;
    if (!placement(m.layout, &p)) return "its layout places no picture";
    // The same bound copy_frame applies to the locked surface: 320 x 240 for top-left, 480 x 360
    // for centred, 640 x 480 for doubled.
    if (m.display_width < p.x + p.width || m.display_height < p.y + p.height) {
        return "its display cannot hold the picture where its layout puts it";
    }
    return nullptr;
}

// Stops at the first step that fails and releases nothing itself; what exists by then is left to
// movie_close_display, which the shell reaches through WM_CLOSE.
int movie_open_display() {
    movie_palette_set = 0;
    if (!plat::dd_create()) return 0;
    plat::dd_set_cooperative_level(movie_window, MOVIE_COOPERATIVE_LEVEL);
    // A mode in which no frame could ever be seen is refused, as the game
    // refuses one it cannot draw into.
    if (const char* why = movie_mode_unfit_reason(movie_mode)) {
        plat::trace("display", "the movie mode (%dx%d at %d bits, layout %d) refused: %s", movie_mode.display_width,
                    movie_mode.display_height, movie_mode.bits_per_pixel, movie_mode.layout, why);
        movie_show_error("The chosen display mode cannot be used by movieplayer.");
        return 0;
    }
    if (!plat::dd_set_display_mode(movie_mode.display_width, movie_mode.display_height, movie_mode.bits_per_pixel)) {
        plat::trace("display", "display mode %dx%d at %d bits refused", movie_mode.display_width,
                    movie_mode.display_height, movie_mode.bits_per_pixel);
        return 0;
    }
    return movie_create_surfaces();
}

int movie_create_surfaces() {
    movie_primary = plat::dd_create_primary(1);
    if (!movie_primary) return 0;
    // movie_primary must be stored before this fill, because a lost surface leads into
    // movie_restore_surfaces, which works on the global pointers.
    movie_fill_surface(movie_primary, 0);
    movie_back_buffer = plat::surface_back_buffer(movie_primary);
    if (!movie_back_buffer) return 0;
    movie_fill_surface(movie_back_buffer, 0);
    if (movie_mode.bits_per_pixel == 16) {
        movie_rgb565 = plat::surface_pixel_format(movie_primary).red_mask == RED_MASK_565;
    } else {
        const uint8_t black[3 * PALETTE_ENTRIES] = {};
        movie_palette = plat::dd_create_palette(black);
        if (movie_palette) plat::surface_set_palette(movie_primary, movie_palette);
    }
    movie_flip(movie_primary);
    return 1;
}

void movie_close_display() {
    if (movie_primary) {
        if (movie_back_buffer) {
            // Clearing, flipping and clearing again blackens both buffers before they go.
            movie_fill_surface(movie_back_buffer, 0);
            movie_flip(movie_primary);
            movie_fill_surface(movie_back_buffer, 0);
        }
        // The back buffer was obtained from the primary and is not released on its own; its
        // pointer is dropped along with it.
        plat::surface_release(movie_primary);
        movie_primary = nullptr;
        movie_back_buffer = nullptr;
    }
    if (movie_palette) {
        plat::palette_release(movie_palette);
        movie_palette = nullptr;
    }
    plat::dd_release();
}

void movie_draw_frame(const plat::MovieFrame& frame) {
    if (!movie_primary || !movie_back_buffer) return;
    MovieBitmap bitmap;
    const bool drawable = movie_bitmap_read(frame.dib, frame.bytes, movie_mode.bits_per_pixel, &bitmap);
    if (drawable && movie_mode.bits_per_pixel == 8) load_palette_once(bitmap);
    plat::SurfaceLock lock;
    const plat::DdResult locked = movie_lock_surface(movie_back_buffer, &lock);
    if (locked == plat::DD_OK) {
        if (drawable) copy_frame(bitmap, lock);
        plat::surface_unlock(movie_back_buffer);
    }
    // The lock has restored the surfaces once already; this clears them.
    if (locked == plat::DDERR_SURFACELOST) movie_restore_surfaces();
    movie_flip(movie_primary);
}

// The result is passed on unchanged even after a restore, so the caller still sees that this lock
// failed and must neither write nor unlock.
plat::DdResult movie_lock_surface(plat::Surface* surface, plat::SurfaceLock* lock) {
    const plat::DdResult r = plat::surface_lock(surface, lock);
    if (r == plat::DDERR_SURFACELOST) movie_restore_surfaces();
    return r;
}

plat::DdResult movie_flip(plat::Surface* primary) {
    const plat::DdResult r = plat::surface_flip(primary);
    if (r == plat::DDERR_SURFACELOST) movie_restore_surfaces();
    return r;
}

plat::DdResult movie_fill_surface(plat::Surface* surface, uint32_t value) {
    const plat::DdResult r = plat::surface_fill(surface, nullptr, value);
    if (r == plat::DDERR_SURFACELOST) movie_restore_surfaces();
    return r;
}

// Fills through plat::surface_fill directly: movie_fill_surface answers a lost surface by calling
// this function, so the two could recurse for as long as the surface stays lost.
void movie_restore_surfaces() {
    if (!movie_primary) return;
    plat::surface_restore(movie_primary);
    plat::surface_fill(movie_primary, nullptr, 0);
    if (movie_back_buffer) plat::surface_fill(movie_back_buffer, nullptr, 0);
}
