#include "render/image/backdrop.h"

#include "engine/maths/bit.h"
#include "engine/memory/native.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/payload.h"
#include "render/image/widetex.h"

namespace {

void backdrop_release(StreamRecord* record) {
    native_free(reinterpret_cast<void*>(record->user_word));
    record->user_word = 0;
}

// Every frame's load step, all with the one cel's size and palette. The
// frames are found in one walk of the payload, however many there are.
bool prepare_frames(StreamRecord* record, CelControlBlock* cel, int32_t count) {
    if (count <= 0) {
        return cel_prepare_for_display(*cel, cel->palette, cel->palette_entries, cel->pixels, cel->pixel_bytes, record);
    }
    uint32_t offset = 0;
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t bytes = 0;
        cel->pixels = chunk_find_next(record->payload, record->payload_length, TAG_PDAT, &offset, &bytes);
        cel->pixel_bytes = bytes;
        if (!cel_prepare_for_display(*cel, cel->palette, cel->palette_entries, cel->pixels, bytes, record))
            return false;
    }
    return true;
}

// The checked cel of the payload, its wide textures made; false for a
// payload without a whole "CCB ", a size that is not a power of two up to
// 512, more "ANIM" frames than "PDAT" items, or a frame that cannot be
// drawn.
bool backdrop_image(StreamRecord* record, CelControlBlock* cel) {
    const uint8_t* payload = record->payload;
    const uint32_t length = record->payload_length;
    if (!image_find_chunks(payload, length, cel)) return false;
    int32_t count = 0;
    image_find_frame(payload, length, 1, nullptr, &count, nullptr);
    if (!image_size_valid(cel->width, cel->height) || count > image_count_frames(payload, length)) return false;
    if (!prepare_frames(record, cel, count)) {
        widetex_free_owner(record);
        return false;
    }
    cel->width = bit_lowest_index(static_cast<uint32_t>(cel->width));
    cel->height = bit_lowest_index(static_cast<uint32_t>(cel->height));
    return true;
}

}  // namespace

void backdrop_load(StreamRecord* record) {
    if (resident_list_contains(record)) {
        resident_record_merge(record);
        return;
    }
    record->free_callback = nullptr;
    record->user_word = 0;
    CelControlBlock cel;
    const bool taken = backdrop_image(record, &cel);
    if (!taken) {
        plat::trace("image", "backdrop \"%s\" %d refused: no whole cel, a bad size, a frame missing or not drawable",
                    chunk_tag_text(record->tag).text, static_cast<int>(record->parameter));
    }
    if (taken) {
        // The cel is the payload's own "CCB " item in the file's terms: it
        // takes no arena block of its own.
        auto* kept = static_cast<CelControlBlock*>(native_alloc(sizeof(CelControlBlock)));
        if (kept != nullptr) {
            *kept = cel;
            record->user_word = reinterpret_cast<intptr_t>(kept);
            record->free_callback = backdrop_release;
        } else {
            plat::trace("image", "backdrop \"%s\" %d refused: no memory for its cel", chunk_tag_text(record->tag).text,
                        static_cast<int>(record->parameter));
            widetex_free_owner(record);
        }
    }
    resident_list_append(record);
}

const CelControlBlock* backdrop_cel(const StreamRecord* record) {
    return record ? reinterpret_cast<const CelControlBlock*>(record->user_word) : nullptr;
}
