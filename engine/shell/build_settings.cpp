#include "engine/shell/build_settings.h"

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
    {"game_640x480_16",
     640,
     480,
     640,
     336,
     PIXELS_16,
     ARENA_16_ORIGINAL* NATIVE_ARENA_FACTOR,
     ARENA_16_ORIGINAL,
     640,
     '2',
     320,
     160,
     320,
     true,
     88,
     360,
     200,
     320,
     120,
     1},
    {"game_320x240_16",
     320,
     240,
     320,
     168,
     PIXELS_16,
     ARENA_16_ORIGINAL* NATIVE_ARENA_FACTOR,
     ARENA_16_ORIGINAL,
     640,
     '1',
     160,
     80,
     160,
     true,
     44,
     180,
     100,
     160,
     60,
     0},
    {"game_640x480_8",
     640,
     480,
     640,
     336,
     PIXELS_8,
     ARENA_8_ORIGINAL* NATIVE_ARENA_FACTOR,
     ARENA_8_ORIGINAL,
     256,
     '2',
     320,
     160,
     320,
     false,
     88,
     360,
     200,
     320,
     120,
     1},
    {"game_320x200_8",
     320,
     200,
     320,
     128,
     PIXELS_8,
     ARENA_8_ORIGINAL* NATIVE_ARENA_FACTOR,
     ARENA_8_ORIGINAL,
     256,
     '1',
     160,
     80,
     160,
     false,
     44,
     180,
     100,
     160,
     60,
     0},
    {"game_320x240_8",
     320,
     240,
     320,
     168,
     PIXELS_8,
     ARENA_8_ORIGINAL* NATIVE_ARENA_FACTOR,
     ARENA_8_ORIGINAL,
     256,
     '1',
     160,
     80,
     160,
     false,
     44,
     180,
     100,
     160,
     60,
     0},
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
