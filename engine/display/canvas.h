// The display surfaces and the canvas: the mode record chosen by the front
// end, the locked drawing surface, the present by layout and flags, and the
// colour fill of the 3-D view.
#pragma once

#include <cstdint>

#include "engine/build/build_settings.h"
#include "engine/config/mode_list.h"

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

// canvas_rows from canvas_pixels and canvas_pitch, one entry per screen row.
void canvas_build_row_table();

constexpr int DOUBLE_SOURCE_COLUMNS = 320;
constexpr int DOUBLE_SOURCE_ROWS = 240;

// Each of the 240 rows of 320 16-bit pixels written twice, every pixel
// doubled across: 640 x 480. Pitches in bytes.
void canvas_double_320x240(const uint8_t* source, int source_pitch, uint8_t* destination, int destination_pitch);

// Whether the mode record can be used by this build: bits per pixel, view
// size and layout fit the surfaces the build draws into, and what it draws
// reaches the screen. The reason, in words, when it cannot (else null).
bool canvas_mode_fits_build(const ModeListEntry& mode);
const char* canvas_mode_unfit_reason(const ModeListEntry& mode);
