// Wide textures (16-bit builds): a 16-bit copy of every 8-bit cel frame,
// each index replaced by its palette colour, made when the record loads
// and freed with it. The cel drawers look the copy up by the address of
// the 8-bit pixels it was made from.
#pragma once

#include <cstdint>

struct CelControlBlock;
struct StreamRecord;

constexpr int WIDE_TEXTURE_SLOTS = 448;

struct WideTexture {
    const uint16_t* texels;
    uint32_t count;  // width x height
};

// Clears every slot (program start; nothing is freed).
void widetex_reset();

// The load step of one cel frame, while the cel's width and height are
// still pixel counts (powers of two 1..512, checked by the caller). A
// 16-bit frame needs 2 x width x height bytes and is drawn where it lies,
// at any address; an 8-bit one gets its wide copy. The 8-bit builds make
// no copies: the frame's pixels become palette indices in place
// (render/index8/index_convert.h), refused like the copy without a palette or
// with an index past it. 1 when the frame can be drawn, else 0.
int cel_prepare_for_display(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries,
                            const void* pixels, uint32_t pixel_bytes, StreamRecord* owner);

// The same for a block of count pixels whatever its width and height (the
// frames of a tile texture lie back to back, so its block need not be a
// drawable shape).
int cel_prepare_block_for_display(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries,
                                  const void* pixels, uint32_t pixel_bytes, uint32_t count, StreamRecord* owner);

// Makes and registers the copy: 0 when the pixels are shorter than the
// cel, an index has no palette entry, the table is full ("No free wide
// textures!") or the arena has no room. Entries are copied as they are
// (bit 15 too: only a raw 0 is transparent); the palette is little-endian
// Colour555 at any alignment.
int widetex_create(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries, const uint8_t* pixels,
                   uint32_t pixel_bytes, StreamRecord* owner);
int widetex_create_block(const uint8_t* palette, uint32_t palette_entries, const uint8_t* pixels, uint32_t pixel_bytes,
                         uint32_t count, StreamRecord* owner);

// The copy made from these pixels, else the pixels themselves.
const void* widetex_lookup(const void* pixels);
bool widetex_find(const void* pixels, WideTexture* out);

// Frees every copy this record owns; a null owner frees nothing.
void widetex_free_owner(StreamRecord* owner);

int widetex_slots_used();
