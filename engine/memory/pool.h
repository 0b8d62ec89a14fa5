// Fixed-size pools carved out of one arena block each: constant-time
// allocation from a free list of equal slots.
//
// A slot is an 8-byte link followed by the item, the item rounded up to 8
// bytes, so items stay 8-aligned on a 64-bit machine (the 32-bit program
// used a 4-byte link and 4-byte rounding); the head fields are native.
#pragma once

#include <cstdint>

struct PoolSlot {
    PoolSlot* link;  // next free slot, null at the end
};

struct FixedPool {
    int32_t item_size;  // as requested, not rounded
    int32_t capacity;
    int32_t free_count;
    int32_t reserved;
    uint8_t* end;  // just past the last slot
    PoolSlot* free_head;
};
static_assert(sizeof(FixedPool) == 32);

constexpr uint32_t POOL_LINK_BYTES = sizeof(PoolSlot);
constexpr uint32_t POOL_ALIGN = 8;

// Bytes between two slots for an item size.
uint32_t pool_stride(uint32_t item_size);
// The arena block's size for count items of item_size (0 when it cannot be
// an arena block at all).
uint32_t pool_block_bytes(int count, uint32_t item_size);

// Null when the arena cannot give the block. The first item handed out is
// the last slot's.
FixedPool* pool_create(int count, uint32_t item_size);
void pool_destroy(FixedPool* pool);
// Null when no item is free.
void* pool_alloc(FixedPool* pool);
// Takes back an item of this pool (not checked).
void pool_free(FixedPool* pool, void* item);
// The address of the first slot's item.
uint8_t* pool_first_item(const FixedPool* pool);
