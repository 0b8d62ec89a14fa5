// Run-coded sprites with frames (the cockpit pictures).
//
// SpriteData, little-endian: u32 current frame; u32 offset of each frame
// from byte 4; each frame a row-count byte and its rows, each row runs
// ended by a zero byte. Run control byte b: n = (b & 0x3F) + 1 pixels of
// kind b & 0xC0: 0x40 literal (n pixels follow), 0x80 skip (none),
// 0xC0 repeat (one pixel follows, drawn n times).
#pragma once

#include <cstdint>

#include "render/raster/draw_target.h"

constexpr uint8_t SPRITE_RUN_KIND = 0xC0;
constexpr uint8_t SPRITE_RUN_LITERAL = 0x40;
constexpr uint8_t SPRITE_RUN_SKIP = 0x80;
constexpr uint8_t SPRITE_RUN_REPEAT = 0xC0;
constexpr uint8_t SPRITE_RUN_COUNT = 0x3F;
constexpr uint32_t SPRITE_HEAD_BYTES = 4;

// A validated sprite: every frame offset, row and run lies inside size.
struct SpriteView {
    uint8_t* bytes;  // the SpriteData, writable for the in-place conversion
    uint32_t size;
    uint32_t frame_count;    // the owner's count (its "ANIM" item)
    uint32_t current_frame;  // the frame drawn; starts as the data's word 0, the owner sets it
    uint32_t pixel_bytes;    // 2 (Colour555 or display pixels), 1 once converted to palette indices
};

// 0 when any frame runs past size, holds a run of kind 0, or overlaps the
// offset table or another frame other than by sharing its offset; the
// view is then empty.
int sprite_view_init(SpriteView* view, uint8_t* bytes, uint32_t size, uint32_t frame_count);
// The frame's row-count byte.
const uint8_t* sprite_frame(const SpriteView& sprite, uint32_t frame);

// Every literal pixel and every repeat pixel of frames 0 .. frame_count - 1
// through convert, in place.
void sprite_convert_pixels(SpriteView* sprite, uint32_t frame_count, uint16_t (*convert)(uint16_t));
// The same to one-byte pixels (a literal run of n carries n bytes, a
// repeat run one), each frame becoming shorter; the view's pixel size
// becomes 1 and its frames the converted ones.
void sprite_pack_pixels(SpriteView* sprite, uint32_t frame_count, uint8_t (*convert)(uint16_t));

// The current frame with its top-left corner at (x, y), clipped to the
// target on the left, right and top and at the clip rectangle's bottom.
template <class Pixel>
void canvas_blit_sprite(const DrawTarget& target, int32_t x, int32_t y, const SpriteView& sprite);
