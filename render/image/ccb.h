// The cel control block: the image record of every 2-D image and texture.
//
// In the files it is 68 bytes, seventeen little-endian words
// (CelControlBlockFile). In memory it is a native record built from those
// words by the loaders, with pointers and sizes into the payload (or into
// a wide copy) instead of the file's address words, which are never
// written. Only the opaque flag, the pixels, the format word, the width
// and the height steer the drawing.
#pragma once

#include <cstdint>

struct SpriteView;

constexpr uint32_t CCB_FLAG_OPAQUE = 0x20;  // texel 0 drawn by the polygon path
constexpr uint32_t CCB_FLAGS_ABSOLUTE = 0x38000000;
constexpr uint32_t CCB_FORMAT_MASK = 7;
constexpr uint32_t CCB_FORMAT_16BIT = 6;  // Colour555 pixels; others 8-bit indices
constexpr uint32_t CCB_FILE_BYTES = 68;

struct CelControlBlockFile {
    uint32_t flags;
    uint32_t next;
    uint32_t pixels;
    uint32_t palette;
    int32_t x;
    int32_t y;
    int32_t column_step_x;  // 12.20
    int32_t column_step_y;
    int32_t row_step_x;  // 16.16
    int32_t row_step_y;
    int32_t second_step_x;
    int32_t second_step_y;
    uint32_t mix;
    uint32_t format;   // bits 0-2 pixel format, bits 6-14 rows - 1
    uint32_t columns;  // bits 0-9 columns - 1
    int32_t width;     // pixels in the file; log2 once loaded
    int32_t height;
};
static_assert(sizeof(CelControlBlockFile) == CCB_FILE_BYTES, "the file's cel is 68 bytes");

struct CelControlBlock {
    uint32_t flags;
    uint32_t next;           // the file's link word, carried and not used
    const void* pixels;      // Colour555 texels or 8-bit indices
    const uint8_t* palette;  // little-endian Colour555 entries, at any alignment
    int32_t x;               // 16.16 screen position (sprites; cel_map_quad)
    int32_t y;
    int32_t column_step_x;  // mapping deltas written by cel_map_quad
    int32_t column_step_y;
    int32_t row_step_x;
    int32_t row_step_y;
    int32_t second_step_x;
    int32_t second_step_y;
    uint32_t mix;
    uint32_t format;
    uint32_t columns;
    int32_t width;  // log2 once loaded: drawing uses 1 << (width & 31)
    int32_t height;
    uint32_t pixel_bytes;      // bytes readable at pixels
    uint32_t palette_entries;  // entries readable at palette
    SpriteView* sprite;        // cockpit pictures: the run-coded frames (converted in place)
};

// The native cel of 68 file bytes; pixels, palette and sprite none.
void ccb_read(const uint8_t* bytes, CelControlBlock* out);

uint32_t ccb_flags_absolute(uint32_t flags);
uint32_t ccb_flags_standard(uint32_t flags);
int32_t ccb_rows(const CelControlBlock& cel);
int32_t ccb_columns(const CelControlBlock& cel);
bool ccb_is_16bit(const CelControlBlock& cel);
// Palette entry i (bit 15 cleared); 0 past the palette.
uint16_t ccb_palette_entry(const CelControlBlock& cel, uint32_t i);
