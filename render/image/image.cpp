/*
 * Turns a tagged image payload into a cel control block. image_walk goes over the items once and
 * notes where the cel, pixels, palette and animation words lie; cel_from_items then fills the
 * caller's block from those notes. Pixels and palette are not copied, so a filled block points
 * into the payload and needs it to stay in place.
 */
#include "render/image/image.h"

#include "engine/maths/byte_order.h"
#include "render/image/ccb.h"
#include "render/image/payload.h"

namespace {

struct ImageItems {
    const uint8_t* cel = nullptr;     // the 68 bytes of the last whole "CCB "
    const uint8_t* pixels = nullptr;  // the chosen "PDAT" body
    uint32_t pixel_bytes = 0;
    const uint8_t* palette = nullptr;  // the last "PLUT" entries
    uint32_t palette_entries = 0;
    bool has_anim = false;
    int32_t frame_count = 0;
    int32_t period = 0;
};

// One walk: the last "CCB ", the pdat_index-th "PDAT" (0: the last), the
// last "PLUT", the last "ANIM".
ImageItems image_walk(const uint8_t* payload, uint32_t length, int32_t pdat_index) {
    ImageItems found;
    int32_t pdat_seen = 0;
    PayloadItem item;
    // An accepted item has a size of at least 8 and ends inside the payload, so offset moves
    // forward each turn and cannot pass length.
    for (uint32_t offset = 0; payload_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.tag == TAG_CCB && item.size >= CCB_ITEM_CEL_OFFSET + CCB_FILE_BYTES) {
            found.cel = item.start + CCB_ITEM_CEL_OFFSET;
        } else if (item.tag == TAG_PDAT) {
            ++pdat_seen;
            // With index 0 each block overwrites the one before, so the last stays. Index 2
            // matches the second only, and -1 matches none, as pdat_seen is at least 1 here.
            if (pdat_index == 0 || pdat_seen == pdat_index) {
                found.pixels = item.start + PAYLOAD_ITEM_HEAD_BYTES;
                found.pixel_bytes = item.size - PAYLOAD_ITEM_HEAD_BYTES;
            }
        } else if (item.tag == TAG_PLUT && item.size >= PLUT_ITEM_ENTRIES_OFFSET) {
            found.palette = item.start + PLUT_ITEM_ENTRIES_OFFSET;
            // Two bytes an entry: an item of 76 bytes gives (76 - 12) / 2 = 32 entries, and an odd
            // last byte is dropped.
            found.palette_entries = (item.size - PLUT_ITEM_ENTRIES_OFFSET) / 2;
        } else if (item.tag == TAG_ANIM && item.size >= ANIM_ITEM_BYTES) {
            found.has_anim = true;
            found.frame_count = load_le_i32(item.start + ANIM_ITEM_FRAME_COUNT);
            found.period = load_le_i32(item.start + ANIM_ITEM_PERIOD);
        }
    }
    return found;
}

void cel_from_items(const ImageItems& found, CelControlBlock* cel) {
    ccb_read(found.cel, cel);
    cel->flags = ccb_flags_absolute(cel->flags);
    cel->pixels = found.pixels;
    cel->pixel_bytes = found.pixels ? found.pixel_bytes : 0;
    cel->palette = found.palette;
    cel->palette_entries = found.palette ? found.palette_entries : 0;
}

}  // namespace

int image_find_chunks(const uint8_t* payload, uint32_t length, CelControlBlock* cel) {
    const ImageItems found = image_walk(payload, length, 0);
    if (found.cel == nullptr) return 0;
    cel_from_items(found, cel);
    return 1;
}

int image_find_frame(const uint8_t* payload, uint32_t length, int32_t n, CelControlBlock* cel, int32_t* frame_count,
                     int32_t* period) {
    // To image_walk 0 means the last block, so an n below 1 is passed as -1, which leaves the cel
    // without pixels.
    const ImageItems found = image_walk(payload, length, n < 1 ? -1 : n);
    // Done before the cel test, so a payload with animation words but no whole cel still reports
    // them while the result is 0.
    if (found.has_anim) {
        if (frame_count) *frame_count = found.frame_count;
        if (period) *period = found.period;
    }
    if (found.cel == nullptr) return 0;
    if (cel) cel_from_items(found, cel);
    return 1;
}

int32_t image_count_frames(const uint8_t* payload, uint32_t length) {
    int32_t count = 0;
    PayloadItem item;
    for (uint32_t offset = 0; payload_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.tag == TAG_PDAT) ++count;
    }
    return count;
}

bool image_size_valid(int32_t width, int32_t height) {
    // A power of two has a single bit set: 64 & 63 is 0, but 96 & 95 is 64. The v >= 1 test is
    // needed because 0 would pass the mask.
    auto power = [](int32_t v, int32_t limit) { return v >= 1 && v <= limit && (v & (v - 1)) == 0; };
    return power(width, CEL_MAX_COLUMNS) && power(height, CEL_MAX_ROWS);
}
