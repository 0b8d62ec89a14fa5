/*
 * Makes loaded cel frames ready to draw and keeps the table of 16-bit copies. The cel_prepare
 * functions choose by build and pixel format: convert in place, use the pixels as they lie, or
 * expand them through the palette. widetex_create_block does the expanding and files the copy
 * under the address of its source pixels. widetex_find searches by that address, so the source
 * must not move while its copy is in use, and widetex_free_owner releases the copies of one
 * record.
 */
#include "render/image/widetex.h"

#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"
#include "platform/trace.h"
#include "render/draw2d/screen.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/index8/index_convert.h"

namespace {

// A free slot has all three null.
struct WideTextureSlot {
    // Serves only as the lookup key: it is compared by address and not read through.
    const void* source;
    // Non-null marks the slot as taken; the searches and the count test this field.
    uint16_t* copy;
    StreamRecord* owner;
    // Counted in texels, not bytes.
    uint32_t count;
};

WideTextureSlot slots[WIDE_TEXTURE_SLOTS];

// Joined from single bytes because a palette may start at an odd address; the bytes 34 12 give
// 0x1234.
uint16_t load_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

WideTextureSlot* free_slot() {
    for (WideTextureSlot& slot : slots) {
        if (slot.copy == nullptr) return &slot;
    }
    return nullptr;
}

// A slot and an arena block of count texels for source; null when the
// table is full (said on the screen) or the arena has no room.
uint16_t* slot_open(const void* source, StreamRecord* owner, uint32_t count) {
    // The slot is found before the allocation, so a full table takes no arena block. It is filled
    // only once the allocation has succeeded, so a failure leaves it free.
    WideTextureSlot* slot = free_slot();
    if (slot == nullptr) {
        plat::trace("image", "no free wide texture: all %d in use", WIDE_TEXTURE_SLOTS);
        screen_fatal_message("No free wide textures!");
        return nullptr;
    }
    uint16_t* copy = static_cast<uint16_t*>(heap_alloc(count * static_cast<uint32_t>(sizeof(uint16_t))));
    if (copy == nullptr) return nullptr;
    *slot = {source, copy, owner, count};
    return copy;
}

// The 8-bit builds: the pixels become palette indices in place, once, as
// the record loads (the payload is the record's own arena block); a
// 16-bit frame's bytes are packed at its start. Refused as the wide copy
// refuses: too few pixels, no palette, an index past its entries.
int prepare_indices(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries, const uint8_t* bytes,
                    uint32_t pixel_bytes, uint32_t count) {
    uint8_t* writable = const_cast<uint8_t*>(bytes);
    if (ccb_is_16bit(cel)) {
        // Halves the length rather than doubling count, which could wrap. A 64 x 64 frame has 4096
        // texels and needs 8192 bytes.
        if (pixel_bytes / 2 < count) return 0;
        cel_convert_to_index(writable, count);
        return 1;
    }
    if (pixel_bytes < count) return 0;
    return cel_remap_to_display_palette(palette, palette_entries, writable, count);
}

}  // namespace

// Any live copies lose their table entry here, and widetex_free_owner can then no longer release
// them, so call this before the first load.
void widetex_reset() {
    for (WideTextureSlot& slot : slots) slot = {nullptr, nullptr, nullptr, 0};
}

int cel_prepare_for_display(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries,
                            const void* pixels, uint32_t pixel_bytes, StreamRecord* owner) {
    if (!image_size_valid(cel.width, cel.height)) return 0;
    // Both sides are at most 512 by now, so the product is at most 262144 and cannot overflow.
    const uint32_t count = static_cast<uint32_t>(cel.width) * static_cast<uint32_t>(cel.height);
    return cel_prepare_block_for_display(cel, palette, palette_entries, pixels, pixel_bytes, count, owner);
}

int cel_prepare_block_for_display(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries,
                                  const void* pixels, uint32_t pixel_bytes, uint32_t count, StreamRecord* owner) {
    if (pixels == nullptr || count == 0) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
    if (!build->wide_textures) return prepare_indices(cel, palette, palette_entries, bytes, pixel_bytes, count);
    // 16-bit frames are drawn where they lie, at any address.
    if (ccb_is_16bit(cel)) return pixel_bytes / 2 >= count;
    return widetex_create_block(palette, palette_entries, bytes, pixel_bytes, count, owner);
}

int widetex_create(const CelControlBlock& cel, const uint8_t* palette, uint32_t palette_entries, const uint8_t* pixels,
                   uint32_t pixel_bytes, StreamRecord* owner) {
    if (!image_size_valid(cel.width, cel.height)) return 0;
    const uint32_t count = static_cast<uint32_t>(cel.width) * static_cast<uint32_t>(cel.height);
    return widetex_create_block(palette, palette_entries, pixels, pixel_bytes, count, owner);
}

int widetex_create_block(const uint8_t* palette, uint32_t palette_entries, const uint8_t* pixels, uint32_t pixel_bytes,
                         uint32_t count, StreamRecord* owner) {
    if (pixels == nullptr || palette == nullptr || count == 0 || pixel_bytes < count) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Every index is checked before a slot is opened, so a refusal leaves nothing to undo.
        // With 32 entries index 31 passes and 32 is refused.
        if (pixels[i] >= palette_entries) return 0;
    }
    uint16_t* copy = slot_open(pixels, owner, count);
    if (copy == nullptr) return 0;
    // Two bytes an entry: index 5 reads palette bytes 10 and 11.
    for (uint32_t i = 0; i < count; ++i) copy[i] = load_u16(palette + 2 * pixels[i]);
    return 1;
}

bool widetex_find(const void* pixels, WideTexture* out) {
    if (pixels == nullptr) return false;
    for (const WideTextureSlot& slot : slots) {
        // If the same pixels were registered twice, the first slot in table order is returned.
        if (slot.copy != nullptr && slot.source == pixels) {
            *out = {slot.copy, slot.count};
            return true;
        }
    }
    return false;
}

const void* widetex_lookup(const void* pixels) {
    WideTexture wide;
    return widetex_find(pixels, &wide) ? wide.texels : pixels;
}

void widetex_free_owner(StreamRecord* owner) {
    if (owner == nullptr) return;
    for (WideTextureSlot& slot : slots) {
        // The loop does not stop at a match, as one record may own several copies.
        if (slot.owner != owner || slot.copy == nullptr) continue;
        heap_free(slot.copy);
        // Clearing the slot makes it free again and keeps a later lookup from returning freed
        // texels.
        slot = {nullptr, nullptr, nullptr, 0};
    }
}

int widetex_slots_used() {
    int used = 0;
    for (const WideTextureSlot& slot : slots) used += slot.copy != nullptr;
    return used;
}
