// The display surfaces and the canvas.
#include "engine/display/canvas.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/config/colors.h"
#include "engine/config/config.h"
#include "engine/display/colour.h"
#include "engine/fault/fault.h"
#include "engine/flags/shell_flags.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/trace.h"

// Doubles as the open flag: not null between a successful canvas_open and the next canvas_close.
// When centred on the back buffer it is the screen's first pixel, not the surface's.
uint8_t* canvas_pixels = nullptr;
int32_t canvas_pitch = 0;
uint8_t* canvas_rows[SCREEN_ROWS_MAX] = {};
int display_rgb565 = 1;

namespace {

constexpr uint32_t COOPERATIVE_LEVEL = plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE | plat::DDSCL_ALLOWMODEX;
constexpr int CENTRE_COLUMN_OFFSET = 160;
constexpr int STRETCH_WIDTH = 640;
constexpr int INACTIVE_WAIT_MS = 250;
constexpr uint32_t RGB565_RED_MASK = 0xF800;
constexpr int DOUBLE_VIEW_WIDTH = 320, DOUBLE_VIEW_HEIGHT = 240;

bool display_device = false;
plat::Surface* primary_surface = nullptr;
plat::Surface* back_buffer = nullptr;
plat::Surface* offscreen_surface = nullptr;
plat::Palette* display_palette = nullptr;
bool restoring = false;

// The base and pitch canvas_rows was last built for. rows_to_discard clears them, so the next
// canvas_open sees a difference and rebuilds the table even if the lock returns the same address.
uint8_t* rows_built_pixels = nullptr;
int32_t rows_built_pitch = 0;
// While the canvas is closed the rows point here, so drawing that happens
// outside a lock can never write into a surface.
std::vector<uint8_t> discard_rows;

bool draws_to_back() { return (current_mode->flags & MODE_FLAG_DRAW_TO_BACK) != 0; }
bool centred_on_back() { return current_mode->layout == LAYOUT_CENTRED && draws_to_back(); }

// Null when that surface was not made, so callers test it. The choice follows current_mode, which
// must stay the same between canvas_open and canvas_close, or the wrong surface would be unlocked.
plat::Surface* drawing_surface() { return draws_to_back() ? back_buffer : offscreen_surface; }

int pixel_bytes() { return current_mode->bits_per_pixel / 8; }

void rows_to_discard() {
    const size_t pitch = static_cast<size_t>(build->screen_width) * static_cast<size_t>(build->pixel_bytes);
    discard_rows.resize(pitch * SCREEN_ROWS_MAX);
    for (int y = 0; y < SCREEN_ROWS_MAX; ++y) canvas_rows[y] = discard_rows.data() + pitch * static_cast<size_t>(y);
    rows_built_pixels = nullptr;
    rows_built_pitch = 0;
}

// A lost surface is restored here, but the failed result still goes back: the caller skips its
// work this time, and a later lock can succeed.
int canvas_lock_surface(plat::Surface* surface, plat::SurfaceLock* lock) {
    const plat::DdResult r = plat::surface_lock(surface, lock);
    if (r == plat::DDERR_SURFACELOST) canvas_restore_surfaces();
    return r;
}

int canvas_flip() {
    const plat::DdResult r = plat::surface_flip(primary_surface);
    if (r == plat::DDERR_SURFACELOST) canvas_restore_surfaces();
    return r;
}

int canvas_fill_surface(plat::Surface* surface, uint32_t value) {
    const plat::DdResult r = plat::surface_fill(surface, nullptr, value);
    if (r == plat::DDERR_SURFACELOST) canvas_restore_surfaces();
    return r;
}

uint32_t display_value(uint16_t colour555) {
    if (build->pixel_bytes == PIXELS_8) return InverseColourMap[colour555 & 0x7FFF];
    return colour_to_display(colour555);
}

void present_blit(plat::Surface* source) {
    const plat::Rect src{0, 0, current_mode->view_width, current_mode->view_height};
    switch (current_mode->layout) {
        case LAYOUT_TOP_LEFT: plat::surface_blt_fast(back_buffer, 0, 0, source, src); break;
        case LAYOUT_CENTRED:
            // The column is fixed and only the row is computed: a 400-line view on a 480-line
            // display starts at row 40.
            plat::surface_blt_fast(back_buffer, CENTRE_COLUMN_OFFSET,
                                   (current_mode->display_height - current_mode->view_height) / 2, source, src);
            break;
        case LAYOUT_STRETCHED:
            // The target is 640 columns wide whatever the display's width, which is why
            // canvas_mode_unfit_reason refuses narrower displays for this layout.
            plat::surface_blt_stretch(back_buffer, plat::Rect{0, 0, STRETCH_WIDTH, current_mode->display_height},
                                      source, src);
            break;
        default: break;
    }
}

// Must list the same layouts as the switch in present_blit; one accepted here but not handled
// there would leave the back buffer without the frame.
bool layout_is_blitted(int32_t layout) {
    return layout == LAYOUT_TOP_LEFT || layout == LAYOUT_CENTRED || layout == LAYOUT_STRETCHED;
}

// The entry of the mode list the chosen mode is (-1: a mode from elsewhere).
int current_mode_entry() {
    for (int i = 0; i < MODE_LIST_ENTRIES; ++i) {
        if (current_mode == &mode_list[i]) return i;
    }
    return -1;
}

void trace_mode_refused(const char* why) {
    const ModeListEntry& m = *current_mode;
    plat::trace("display", "\"ModeList\" entry %d (%dx%d at %d bits, layout %d, flags 0x%x) refused: %s",
                current_mode_entry(), m.view_width, m.view_height, m.bits_per_pixel, m.layout,
                static_cast<unsigned>(m.flags), why);
}

int surfaces_not_made() {
    plat::trace("display", "the display surfaces could not be made");
    return 0;
}

// Without its palette an 8-bit display shows every index as black: the
// display cannot be used.
bool create_palette() {
    // Takes palette_bytes as it stands, so colors_load has to run before the display is opened.
    display_palette = plat::dd_create_palette(palette_bytes);
    if (!display_palette) {
        plat::trace("display", "the 8-bit display's palette could not be made");
        game_show_error("The display palette could not be made.");
        return false;
    }
    plat::surface_set_palette(primary_surface, display_palette);
    return true;
}

void present_double() {
    plat::SurfaceLock dst, src;
    if (canvas_lock_surface(back_buffer, &dst) != plat::DD_OK) return;
    if (canvas_lock_surface(offscreen_surface, &src) == plat::DD_OK) {
        canvas_double_320x240(src.pixels, src.pitch, dst.pixels, dst.pitch);
        plat::surface_unlock(offscreen_surface);
    }
    plat::surface_unlock(back_buffer);
}

}  // namespace

// Rows from the screen's height up to SCREEN_ROWS_MAX keep their old pointers, which after
// rows_to_discard lead into the discard buffer.
void canvas_build_row_table() {
    uint8_t* p = canvas_pixels;
    for (int y = 0; y < build->screen_height && y < SCREEN_ROWS_MAX; ++y) {
        canvas_rows[y] = p;
        p += canvas_pitch;
    }
}

void canvas_double_320x240(const uint8_t* source, int source_pitch, uint8_t* destination, int destination_pitch) {
    for (int y = 0; y < DOUBLE_SOURCE_ROWS; ++y) {
        const uint8_t* from = source + static_cast<ptrdiff_t>(y) * source_pitch;
        // Source row y fills rows 2y and 2y + 1: row 5 goes to rows 10 and 11.
        uint8_t* upper = destination + static_cast<ptrdiff_t>(2 * y) * destination_pitch;
        uint8_t* lower = upper + destination_pitch;
        for (int x = 0; x < DOUBLE_SOURCE_COLUMNS; ++x) {
            uint16_t pixel;
            std::memcpy(&pixel, from + 2 * x, 2);
            const uint32_t pair = uint32_t{pixel} * 0x10001u;  // the pixel twice across
            std::memcpy(upper + 4 * x, &pair, 4);
            std::memcpy(lower + 4 * x, &pair, 4);
        }
    }
}

// Returns the first reason found, or null for a mode that fits. Drawing goes through raw row
// pointers laid out for the build's screen, so a registry record has to pass here before surfaces
// are made from it.
const char* canvas_mode_unfit_reason(const ModeListEntry& m) {
    const int present = m.flags & MODE_PRESENT_MASK;
    const bool to_back = (m.flags & MODE_FLAG_DRAW_TO_BACK) != 0;
    const bool offscreen = (m.flags & MODE_FLAG_OFFSCREEN) != 0;
    if (m.bits_per_pixel != build->pixel_bytes * 8) return "its pixel size is not the program's";
    if (m.display_width < build->screen_width || m.display_height < build->screen_height) {
        return "its display is smaller than the program's screen";
    }
    if (to_back) {
        // The canvas is the back buffer, from its origin or centred.
        const int x = m.layout == LAYOUT_CENTRED ? CENTRE_COLUMN_OFFSET : 0;
        // These offsets repeat those of canvas_open and canvas_fill_view. With a 240-line view and
        // screen, the screen covers rows 120 to 359, which a 480-line display holds.
        const int y = m.layout == LAYOUT_CENTRED ? m.view_height / 2 : 0;
        // In the centred layout a negative view height could pass the sum below and put the canvas
        // before the surface's start, so it is refused first.
        if (m.view_height < 0 || x + build->screen_width > m.display_width ||
            y + build->screen_height > m.display_height) {
            return "the screen drawn into its back buffer runs past the display's edge";
        }
    } else if (!offscreen) {
        return "it has nowhere to draw (neither the back buffer nor an offscreen surface)";
    } else if (m.view_width < build->screen_width || m.view_height < build->screen_height) {
        return "its offscreen surface cannot hold the program's screen";
    } else if (present != MODE_PRESENT_DOUBLE && (present != MODE_PRESENT_BLIT || !layout_is_blitted(m.layout))) {
        // Drawn off the screen, the frame reaches it only by a copy.
        return "its offscreen surface never reaches the screen (no blit of a known layout, no doubling)";
    }
    if (present == MODE_PRESENT_BLIT && offscreen) {
        // The blit puts the view at column 160, so a 640-column display takes a centred view of at
        // most 480 columns.
        if (m.layout == LAYOUT_CENTRED &&
            (CENTRE_COLUMN_OFFSET + m.view_width > m.display_width || m.view_height > m.display_height)) {
            return "its centred view runs past the display's edge";
        }
        if (m.layout == LAYOUT_STRETCHED && m.display_width < STRETCH_WIDTH) {
            return "its stretched view needs a display 640 columns wide";
        }
    }
    if (present == MODE_PRESENT_DOUBLE) {
        // canvas_double_320x240 checks no bounds and assumes two-byte pixels, so both surfaces
        // must have the sizes it walks.
        if (m.bits_per_pixel != 16 || !offscreen || m.view_width != DOUBLE_VIEW_WIDTH ||
            m.view_height != DOUBLE_VIEW_HEIGHT || m.display_width < 2 * DOUBLE_VIEW_WIDTH ||
            m.display_height < 2 * DOUBLE_VIEW_HEIGHT) {
            return "its doubling needs a 16-bit 320x240 offscreen view on a 640x480 display";
        }
    }
    return nullptr;
}

bool canvas_mode_fits_build(const ModeListEntry& m) { return canvas_mode_unfit_reason(m) == nullptr; }

int canvas_open_display() {
    // Gives canvas_rows valid memory before any surface exists, so drawing ahead of the first
    // canvas_open has somewhere to go.
    rows_to_discard();
    if (!plat::dd_create()) {
        game_show_error("DirectDraw failure!");
        return 0;
    }
    display_device = true;
    if (!plat::dd_set_cooperative_level(game_window, COOPERATIVE_LEVEL)) {
        game_show_error("Could not set exclusive mode!");
        return 0;
    }
    // Tested before the mode switch, so a refused record leaves the screen in its present mode.
    if (const char* why = canvas_mode_unfit_reason(*current_mode)) {
        trace_mode_refused(why);
        game_show_error("The chosen display mode cannot be used by %s.", build->program_name);
        return 0;
    }
    if (!plat::dd_set_display_mode(current_mode->display_width, current_mode->display_height,
                                   current_mode->bits_per_pixel)) {
        plat::trace("display", "display mode %dx%d at %d bits refused", current_mode->display_width,
                    current_mode->display_height, current_mode->bits_per_pixel);
        return 0;
    }
    if (!canvas_create_surfaces()) return 0;
    return canvas_create_offscreen();
}

int canvas_create_surfaces() {
    primary_surface = plat::dd_create_primary(1);
    if (!primary_surface) return surfaces_not_made();
    canvas_fill_surface(primary_surface, 0);
    back_buffer = plat::surface_back_buffer(primary_surface);
    if (!back_buffer) return surfaces_not_made();
    canvas_fill_surface(back_buffer, 0);
    if (current_mode->bits_per_pixel == 16) {
        // 0xF800 is a five-bit red at the top of the word, as in 5-6-5; a 5-5-5 display has its
        // red at 0x7C00 and gives 0.
        display_rgb565 = plat::surface_pixel_format(primary_surface).red_mask == RGB565_RED_MASK ? 1 : 0;
    } else if (!create_palette()) {
        return 0;
    }
    canvas_flip();
    return 1;
}

int canvas_create_offscreen() {
    if (!(current_mode->flags & MODE_FLAG_OFFSCREEN)) return 1;
    // The flag has two bits: 0x20000 alone asks for system memory, while 0x10000 or both together
    // do not.
    const bool system_memory = (current_mode->flags & MODE_FLAG_OFFSCREEN) == MODE_FLAG_OFFSCREEN_SYSTEM;
    offscreen_surface = plat::dd_create_offscreen(current_mode->view_width, current_mode->view_height, system_memory);
    if (!offscreen_surface) return 0;
    canvas_fill_surface(offscreen_surface, 0);
    return 1;
}

// Also cleans up after a canvas_open_display that failed halfway, since each handle is tested.
// Close the canvas first: this forgets canvas_pixels without unlocking the surface.
void canvas_close_display() {
    if (back_buffer) {
        canvas_fill_surface(back_buffer, 0);
        canvas_flip();
    }
    if (offscreen_surface) plat::surface_release(offscreen_surface);
    if (primary_surface) plat::surface_release(primary_surface);
    if (display_palette) plat::palette_release(display_palette);
    if (display_device) plat::dd_release();
    offscreen_surface = primary_surface = back_buffer = nullptr;
    display_palette = nullptr;
    display_device = false;
    canvas_pixels = nullptr;
}

void canvas_open() {
    if (canvas_pixels) {
        canvas_close();
        game_show_error("Canvas is already open!");
    }
    canvas_pixels = nullptr;
    plat::Surface* surface = drawing_surface();
    if (!surface) return;
    plat::SurfaceLock lock;
    // On failure canvas_pixels stays null and the rows still point at the discard buffer, so the
    // frame's drawing goes nowhere.
    if (canvas_lock_surface(surface, &lock) != plat::DD_OK) return;
    canvas_pixels = lock.pixels;
    canvas_pitch = lock.pitch;
    if (centred_on_back()) {
        // With a 240-line view, a pitch of 1280 and 16-bit pixels, the canvas starts 120 * 1280 +
        // 320 = 153920 bytes in.
        canvas_pixels +=
            static_cast<ptrdiff_t>(current_mode->view_height / 2) * canvas_pitch + CENTRE_COLUMN_OFFSET * pixel_bytes();
    }
    if (canvas_pixels != rows_built_pixels || canvas_pitch != rows_built_pitch) {
        rows_built_pixels = canvas_pixels;
        rows_built_pitch = canvas_pitch;
        canvas_build_row_table();
    }
}

void canvas_close() {
    plat::Surface* surface = drawing_surface();
    // After a failed open, or on a second close, no lock is held and the unlock is skipped.
    if (canvas_pixels && surface) plat::surface_unlock(surface);
    canvas_pixels = nullptr;
    rows_to_discard();
}

// Copies the frame to the back buffer where the mode needs it, then flips. Call it with the canvas
// closed, since DirectDraw will not blit or flip a locked surface. While the program is inactive
// it waits in 250 ms steps until it is active again or quitting.
void canvas_present() {
    while (!app_active.load() && !quit_requested.load()) plat::sleep_ms(INACTIVE_WAIT_MS);
    plat::Surface* source = drawing_surface();
    if (!primary_surface || !source) return;
    switch (current_mode->flags & MODE_PRESENT_MASK) {
        case MODE_PRESENT_BLIT:
            if (source != back_buffer) present_blit(source);
            break;
        case MODE_PRESENT_DOUBLE:
            // Drawn into the back buffer, the frame is there already: the
            // unused offscreen surface would only black it out.
            if (offscreen_surface && source != back_buffer) present_double();
            break;
        default: break;
    }
    // Runs for modes without a copy too, because a frame drawn straight into the back buffer also
    // reaches the screen only by the flip.
    if (back_buffer) canvas_flip();
}

// Fills through the surface and not through canvas_rows, so it needs no canvas_open.
void canvas_fill_view(uint16_t colour) {
    plat::Surface* surface = drawing_surface();
    if (!surface) return;
    plat::Rect r{0, 0, build->view_columns, build->view_rows};
    if (centred_on_back()) {
        const int top = current_mode->view_height / 2;
        // The rectangle holds edges, not sizes, so the offsets are added to the right and bottom
        // as well.
        r = plat::Rect{CENTRE_COLUMN_OFFSET, top, CENTRE_COLUMN_OFFSET + build->view_columns, top + build->view_rows};
    }
    const plat::DdResult res = plat::surface_fill(surface, &r, display_value(colour));
    if (res == plat::DDERR_SURFACELOST) canvas_restore_surfaces();
}

// Restoring brings back a surface's memory but not its pixels, so the primary surface and the back
// buffer are blackened. The offscreen surface is not filled here and has to be drawn again.
void canvas_restore_surfaces() {
    // The fills below may meet a surface lost again; they must not come
    // back here.
    if (restoring) return;
    restoring = true;
    if (offscreen_surface) plat::surface_restore(offscreen_surface);
    if (primary_surface) plat::surface_restore(primary_surface);
    if (primary_surface) plat::surface_fill(primary_surface, nullptr, 0);
    if (back_buffer) plat::surface_fill(back_buffer, nullptr, 0);
    restoring = false;
}
