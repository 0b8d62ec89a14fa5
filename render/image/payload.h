// The tagged items of an image payload, back to back from its start: a
// chunk tag, the item's size (these 8 head bytes included), the body.
//
// Every walk checks an item before it looks inside: a walk stops at an
// item whose head does not fit, whose size is below 8 or that runs past
// the payload, so every item it passes lies wholly inside.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

constexpr uint32_t PAYLOAD_ITEM_HEAD_BYTES = 8;
constexpr uint32_t PAYLOAD_ITEM_INDEX_BYTES = 12;  // items carrying an index word

struct PayloadItem {
    ChunkTag tag;
    uint32_t size;
    const uint8_t* start;  // the item's first byte
};

// The item at offset, if it lies wholly inside the payload.
bool payload_item_at(const uint8_t* payload, uint32_t length, uint32_t offset, PayloadItem* item);

// The body (8 bytes in) of the n-th item with the tag (n from 1), or null;
// body_bytes (if given) receives its length.
const uint8_t* chunk_find_nth(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t n,
                              uint32_t* body_bytes = nullptr);
// The body of the first item with the tag at or after *offset, or null;
// *offset moves past that item, so a loop visits every item of a tag in
// one walk of the payload.
const uint8_t* chunk_find_next(const uint8_t* payload, uint32_t length, ChunkTag tag, uint32_t* offset,
                               uint32_t* body_bytes = nullptr);
// 12 bytes into the first item with the tag (the body of an item with an
// index word), or null.
const uint8_t* chunk_find_body(ChunkTag tag, const uint8_t* payload, uint32_t length, uint32_t* body_bytes = nullptr);
