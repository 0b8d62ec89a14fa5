#include "engine/build/build_settings.h"

#include <cstring>

namespace {

// The native records of a 64-bit process are larger than the 32-bit
// program's (pointers are 8 bytes), while payloads from the stream keep
// their size. Twice the original arena holds everything the original held:
// - the object pool: 150 items of 1024 bytes with 8-byte links and a
//   32-byte head, 154832 bytes (the original's 150 x 512 took 77424);
// - a stream record's head: 120 bytes instead of 44, and blocks round to 8
//   bytes instead of 4: at most 640 blocks live at once (the descriptor
//   table), so at most 640 x 83 = 53120 bytes more;
// - the other modules' buffers and views, which at worst double in size.
// The payload bytes, most of the arena's use, do not grow at all.
constexpr uint32_t ARENA_16_ORIGINAL = 0x580000;
constexpr uint32_t ARENA_8_ORIGINAL = 0x280000;
constexpr uint32_t NATIVE_ARENA_FACTOR = 2;

}  // namespace

const BuildSettings BUILD_TABLE[BUILD_COUNT] = {
    {
        .program_name = "game_640x480_16",
        .screen_width = 640,
        .screen_height = 480,
        .view_columns = 640,
        .view_rows = 336,
        .pixel_bytes = PIXELS_16,
        .arena_bytes = ARENA_16_ORIGINAL * NATIVE_ARENA_FACTOR,
        .arena_bytes_original = ARENA_16_ORIGINAL,
        .heap_descriptors = 640,
        .tag_variant = '2',
        .projection_centre_x = 320,
        .projection_centre_y = 160,
        .focal_length = 320,
        .wide_textures = true,
        .countdown_bar_length = 88,
        .project_bound_x = 360,
        .project_bound_y = 200,
        .aim_x = 320,
        .aim_y = 120,
        .lod_distance_shift = 1,
    },
    {
        .program_name = "game_320x240_16",
        .screen_width = 320,
        .screen_height = 240,
        .view_columns = 320,
        .view_rows = 168,
        .pixel_bytes = PIXELS_16,
        .arena_bytes = ARENA_16_ORIGINAL * NATIVE_ARENA_FACTOR,
        .arena_bytes_original = ARENA_16_ORIGINAL,
        .heap_descriptors = 640,
        .tag_variant = '1',
        .projection_centre_x = 160,
        .projection_centre_y = 80,
        .focal_length = 160,
        .wide_textures = true,
        .countdown_bar_length = 44,
        .project_bound_x = 180,
        .project_bound_y = 100,
        .aim_x = 160,
        .aim_y = 60,
        .lod_distance_shift = 0,
    },
    {
        .program_name = "game_640x480_8",
        .screen_width = 640,
        .screen_height = 480,
        .view_columns = 640,
        .view_rows = 336,
        .pixel_bytes = PIXELS_8,
        .arena_bytes = ARENA_8_ORIGINAL * NATIVE_ARENA_FACTOR,
        .arena_bytes_original = ARENA_8_ORIGINAL,
        .heap_descriptors = 256,
        .tag_variant = '2',
        .projection_centre_x = 320,
        .projection_centre_y = 160,
        .focal_length = 320,
        .wide_textures = false,
        .countdown_bar_length = 88,
        .project_bound_x = 360,
        .project_bound_y = 200,
        .aim_x = 320,
        .aim_y = 120,
        .lod_distance_shift = 1,
    },
    {
        .program_name = "game_320x200_8",
        .screen_width = 320,
        .screen_height = 200,
        .view_columns = 320,
        .view_rows = 128,
        .pixel_bytes = PIXELS_8,
        .arena_bytes = ARENA_8_ORIGINAL * NATIVE_ARENA_FACTOR,
        .arena_bytes_original = ARENA_8_ORIGINAL,
        .heap_descriptors = 256,
        .tag_variant = '1',
        .projection_centre_x = 160,
        .projection_centre_y = 80,
        .focal_length = 160,
        .wide_textures = false,
        .countdown_bar_length = 44,
        .project_bound_x = 180,
        .project_bound_y = 100,
        .aim_x = 160,
        .aim_y = 60,
        .lod_distance_shift = 0,
    },
    {
        .program_name = "game_320x240_8",
        .screen_width = 320,
        .screen_height = 240,
        .view_columns = 320,
        .view_rows = 168,
        .pixel_bytes = PIXELS_8,
        .arena_bytes = ARENA_8_ORIGINAL * NATIVE_ARENA_FACTOR,
        .arena_bytes_original = ARENA_8_ORIGINAL,
        .heap_descriptors = 256,
        .tag_variant = '1',
        .projection_centre_x = 160,
        .projection_centre_y = 80,
        .focal_length = 160,
        .wide_textures = false,
        .countdown_bar_length = 44,
        .project_bound_x = 180,
        .project_bound_y = 100,
        .aim_x = 160,
        .aim_y = 60,
        .lod_distance_shift = 0,
    },
};

const BuildSettings* build = &BUILD_TABLE[0];

bool build_select(const char* program_name) {
    for (const BuildSettings& row : BUILD_TABLE) {
        if (std::strcmp(row.program_name, program_name) == 0) {
            build = &row;
            return true;
        }
    }
    return false;
}

void build_select_index(int index) {
    if (index >= 0 && index < BUILD_COUNT) build = &BUILD_TABLE[index];
}
