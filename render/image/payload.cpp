/*
 * Steps through the back-to-back items of a payload and finds bodies by tag. payload_item_at makes
 * the bounds checks for the other functions, which add an accepted item's size to reach the next.
 */
#include "render/image/payload.h"

#include "engine/maths/byte_order.h"

bool payload_item_at(const uint8_t* payload, uint32_t length, uint32_t offset, PayloadItem* item) {
    // The order matters: offset >= length is ruled out first, so length - offset cannot wrap. With
    // length 20 and offset 16 only 4 bytes remain, too few for a head.
    if (payload == nullptr || offset >= length || length - offset < PAYLOAD_ITEM_HEAD_BYTES) return false;
    const uint8_t* start = payload + offset;
    const uint32_t size = load_le_u32(start + 4);
    // A size of 0 would hold a walk at the same offset for ever.
    if (size < PAYLOAD_ITEM_HEAD_BYTES || size > length - offset) return false;
    *item = {load_le_u32(start), size, start};
    return true;
}

const uint8_t* chunk_find_nth(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t n, uint32_t* body_bytes) {
    if (n < 1) return nullptr;
    uint32_t offset = 0;
    const uint8_t* body = nullptr;
    while (n-- > 0) {
        // offset carries over between turns, so each search resumes just after the item found
        // before.
        body = chunk_find_next(payload, length, tag, &offset, body_bytes);
        if (body == nullptr) return nullptr;
    }
    return body;
}

const uint8_t* chunk_find_next(const uint8_t* payload, uint32_t length, ChunkTag tag, uint32_t* offset,
                               uint32_t* body_bytes) {
    PayloadItem item;
    while (payload_item_at(payload, length, *offset, &item)) {
        *offset += item.size;
        if (item.tag == tag) {
            if (body_bytes) *body_bytes = item.size - PAYLOAD_ITEM_HEAD_BYTES;
            return item.start + PAYLOAD_ITEM_HEAD_BYTES;
        }
    }
    return nullptr;
}

const uint8_t* chunk_find_body(ChunkTag tag, const uint8_t* payload, uint32_t length, uint32_t* body_bytes) {
    PayloadItem item;
    for (uint32_t offset = 0; payload_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.tag != tag) continue;
        // A first match too short for its index word ends the search; later items with the tag are
        // not tried.
        if (item.size < PAYLOAD_ITEM_INDEX_BYTES) return nullptr;
        if (body_bytes) *body_bytes = item.size - PAYLOAD_ITEM_INDEX_BYTES;
        return item.start + PAYLOAD_ITEM_INDEX_BYTES;
    }
    return nullptr;
}
