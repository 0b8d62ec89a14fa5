// The tagged items inside a payload, back to back from its start.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

// On disk, little-endian; the item's data follows.
struct StreamChunkItem {
    ChunkTag tag;
    uint32_t size;  // the whole item, these 12 bytes included
    int32_t id;
};
static_assert(sizeof(StreamChunkItem) == 12);

constexpr uint32_t CHUNK_ITEM_HEAD_BYTES = 12;

// One item found by a walk: its head words and where it lies.
struct ChunkItemView {
    ChunkTag tag;
    uint32_t size;         // the whole item, head included
    int32_t id;            // the third head word
    const uint8_t* start;  // the item's first byte
};

// The item at offset, if its head fits and it lies wholly inside the
// payload (a size below 12 is no item). A walk adds the size each time.
bool chunk_item_at(const uint8_t* payload, uint32_t length, uint32_t offset, ChunkItemView* item);

// The first item with this tag and id, or null. The walk stops at an item
// whose size is below 12 or runs past the payload, so every item it passes
// or returns lies wholly inside.
const uint8_t* chunk_find_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id);
// The data of that item (12 bytes into it); null when id is 0 or none matches.
const uint8_t* chunk_find_data_by_id(const uint8_t* payload, uint32_t length, ChunkTag tag, int32_t id);
// An item's size word (for an item these functions returned).
uint32_t chunk_item_size(const uint8_t* item);
