// The display surfaces and the canvas: the mode record chosen by the front
// end, the locked drawing surface, the present by layout and flags, and the
// colour fill of the 3-D view.
#pragma once

#include <cstdint>

#include "engine/build_settings.h"

// A display-mode record of the registry value "ModeList" (32 bytes,
// eight little-endian words).
struct ModeListEntry {
    int32_t view_width;
    int32_t view_height;
    int32_t bits_per_pixel;
    int32_t layout;
    int32_t display_width;
    int32_t display_height;
    int32_t flags;
    int32_t reserved;
};
static_assert(sizeof(ModeListEntry) == 32, "ModeListEntry is a 32-byte registry record");

constexpr int MODE_LIST_ENTRIES = 10;

enum ModeLayout : int32_t {
    LAYOUT_TOP_LEFT = 0,
    LAYOUT_CENTRED = 1,
    LAYOUT_STRETCHED = 2,
};

constexpr int32_t MODE_FLAG_MOVIE = 0x1;
constexpr int32_t MODE_FLAG_OFFSCREEN = 0x30000;
constexpr int32_t MODE_FLAG_OFFSCREEN_SYSTEM = 0x20000;
constexpr int32_t MODE_FLAG_OFFSCREEN_DRIVER = 0x10000;
constexpr int32_t MODE_FLAG_DRAW_TO_BACK = 0x80000;
constexpr int32_t MODE_PRESENT_MASK = 0x300000;
constexpr int32_t MODE_PRESENT_BLIT = 0x100000;
constexpr int32_t MODE_PRESENT_DOUBLE = 0x200000;

// The mode list as read from the registry and the chosen entry.
extern ModeListEntry mode_list[MODE_LIST_ENTRIES];
extern const ModeListEntry* current_mode;

// The canvas: set between canvas_open and canvas_close, none otherwise.
extern uint8_t* canvas_pixels;
extern int32_t canvas_pitch;
extern uint8_t* canvas_rows[SCREEN_ROWS_MAX];

// Set when the 16-bit display is RGB565 (else 555).
extern int display_rgb565;

int canvas_open_display();
void canvas_close_display();
int canvas_create_surfaces();
int canvas_create_offscreen();
void canvas_open();
void canvas_close();
void canvas_present();
void canvas_fill_view(uint16_t colour555);
void canvas_restore_surfaces();

// Whether the mode record can be used by this build (bits per pixel, view
// size and layout fit the surfaces the build draws into).
bool canvas_mode_fits_build(const ModeListEntry& mode);
