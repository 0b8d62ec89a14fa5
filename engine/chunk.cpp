/*
 * Walks a payload of back-to-back items, each headed by little-endian tag, size and id words, and
 * returns pointers into the caller's buffer.
 */
#include "engine/chunk.h"

#include "engine/byte_order.h"

const uint8_t* chunk_find_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id) {
    if (!payload) return nullptr;
    uint32_t offset = 0;
    while (offset < length && length - offset >= CHUNK_ITEM_HEAD_BYTES) {
        const uint8_t* item = payload + offset;
        const uint32_t size = load_le_u32(item + 4);
        // The size counts the head, so 0 would loop forever; the subtraction cannot wrap because
        // offset is below length.
        if (size < CHUNK_ITEM_HEAD_BYTES || size > length - offset) return nullptr;
        if (load_le_i32(item + 8) == id && load_le_u32(item) == tag) return item;
        offset += size;
    }
    return nullptr;
}

const uint8_t* chunk_find_data_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id) {
    if (id == 0) return nullptr;
    const uint8_t* item = chunk_find_by_id(payload, length, tag, id);
    return item ? item + CHUNK_ITEM_HEAD_BYTES : nullptr;
}

uint32_t chunk_item_size(const uint8_t* item) {
    return load_le_u32(item + 4);
}
