/*
 * Walks size-prefixed items by offset, with chunk_item_at making every bounds check the searches
 * rely on.
 */
#include "engine/stream/chunk.h"

#include "engine/maths/byte_order.h"

bool chunk_item_at(const uint8_t* payload, uint32_t length, uint32_t offset, ChunkItemView* item) {
    // The offset is tested first so that the unsigned subtraction cannot wrap; 10 bytes left of a
    // payload hold no head and end the walk.
    if (!payload || offset >= length || length - offset < CHUNK_ITEM_HEAD_BYTES) return false;
    const uint8_t* start = payload + offset;
    const uint32_t size = load_le_u32(start + 4);
    // The lower bound makes every step advance, and the upper keeps offset plus size within
    // length.
    if (size < CHUNK_ITEM_HEAD_BYTES || size > length - offset) return false;
    *item = {load_le_u32(start), size, load_le_i32(start + 8), start};
    return true;
}

const uint8_t* chunk_find_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id) {
    ChunkItemView item;
    for (uint32_t offset = 0; chunk_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.id == id && item.tag == tag) return item.start;
    }
    return nullptr;
}

const uint8_t* chunk_find_data_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id) {
    // Id 0 means no item here, though chunk_find_by_id would match it.
    if (id == 0) return nullptr;
    const uint8_t* item = chunk_find_by_id(payload, length, tag, id);
    return item ? item + CHUNK_ITEM_HEAD_BYTES : nullptr;
}

uint32_t chunk_item_size(const uint8_t* item) { return load_le_u32(item + 4); }
