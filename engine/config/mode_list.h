// The display-mode records the front end writes into the registry value
// "ModeList": read by the game programs and the movie player.
#pragma once

#include <cstdint>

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
