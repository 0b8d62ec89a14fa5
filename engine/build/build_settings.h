// Build settings of the five game programs.
//
// The game programs are one tree; everything that differs between them is
// one row of the table in build_settings.cpp. The program's entry picks its
// row by name before anything else runs, and every module reads `build`.
#pragma once

#include <cstdint>

enum PixelFormatKind : int {
    PIXELS_16 = 2,  // 16-bit RGB pixels (555 or 565 by the display)
    PIXELS_8 = 1,   // 8-bit palette indices
};

struct BuildSettings {
    const char* program_name;       // "game_640x480_16"
    int screen_width;               // 640 or 320
    int screen_height;              // 480, 240 or 200
    int view_columns;               // the 3-D view: 640 or 320 columns
    int view_rows;                  // 336, 168 or 128 rows
    int pixel_bytes;                // PIXELS_16 or PIXELS_8
    uint32_t arena_bytes;           // the arena allocator's block (native 64-bit figure)
    uint32_t arena_bytes_original;  // what the 32-bit program had: 5.5 MB or 2.5 MB
    int heap_descriptors;           // 640 or 256
    char tag_variant;               // '2' for the 640-wide programs, '1' for the 320-wide
    int projection_centre_x;        // 320 or 160
    int projection_centre_y;        // 160 or 80
    int focal_length;               // 320 or 160
    bool wide_textures;             // the 16-bit programs keep widened textures
    int countdown_bar_length;       // the start countdown's full bar: 88 or 44
    // The bounded projection keeps points with |x| and |y| below these
    // (before the centre is added): a guard band of 40 or 20 pixels.
    int project_bound_x;  // 360 or 180
    int project_bound_y;  // 200 or 100
    // Model instances: the under-the-aim point (pixels) and the doubling
    // of level-of-detail distances in the 640-wide programs.
    int aim_x;               // 320 or 160
    int aim_y;               // 120 or 60
    int lod_distance_shift;  // 1 or 0
};

constexpr int BUILD_COUNT = 5;
constexpr int SCREEN_ROWS_MAX = 480;
// The largest arena of the five programs (the arena is one static block).
constexpr uint32_t ARENA_BYTES_MAX = 0xB00000;

extern const BuildSettings BUILD_TABLE[BUILD_COUNT];

// The running program's settings (the first row until build_select runs).
extern const BuildSettings* build;

// Selects the row whose program name matches; returns false if none does.
bool build_select(const char* program_name);
// Selects a row by index (tests walk all five).
void build_select_index(int index);
