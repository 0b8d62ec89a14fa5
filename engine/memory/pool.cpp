/*
 * Carves one arena block into a head and equal slots, each a link followed by its item. Free slots
 * form a list through their links, so taking or returning an item only moves the list's head, and
 * the last item returned is the next handed out. Destroying a pool gives back the whole block, and
 * its items go with it.
 */
#include "engine/memory/pool.h"

#include "engine/memory/mem.h"

namespace {

uint8_t* pool_slots(const FixedPool* pool) {
    return reinterpret_cast<uint8_t*>(const_cast<FixedPool*>(pool)) + sizeof(FixedPool);
}

}  // namespace

// An item of 10 bytes rounds to 16 and adds the 8-byte link, so slots lie 24 bytes apart.
uint32_t pool_stride(uint32_t item_size) {
    return ((item_size + POOL_ALIGN - 1) & ~(POOL_ALIGN - 1)) + POOL_LINK_BYTES;
}

uint32_t pool_block_bytes(int count, uint32_t item_size) {
    // The item limit keeps the rounding in pool_stride from wrapping; the 64-bit product below
    // then catches totals past 32 bits.
    if (count < 0 || item_size > INT32_MAX) return 0;
    const uint64_t bytes = sizeof(FixedPool) + uint64_t{static_cast<uint32_t>(count)} * pool_stride(item_size);
    return bytes <= UINT32_MAX ? static_cast<uint32_t>(bytes) : 0;
}

FixedPool* pool_create(int count, uint32_t item_size) {
    const uint32_t bytes = pool_block_bytes(count, item_size);
    if (bytes == 0) return nullptr;
    auto* pool = static_cast<FixedPool*>(mem_alloc(bytes, MEM_MODE_ARENA));
    if (!pool) return nullptr;
    const uint32_t stride = pool_stride(item_size);
    uint8_t* slots = pool_slots(pool);
    pool->item_size = static_cast<int32_t>(item_size);
    pool->capacity = count;
    pool->free_count = count;
    pool->reserved = 0;
    pool->end = slots + uint64_t{static_cast<uint32_t>(count)} * stride;
    PoolSlot* next = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* slot = reinterpret_cast<PoolSlot*>(slots + uint64_t{static_cast<uint32_t>(i)} * stride);
        slot->link = next;
        next = slot;
    }
    pool->free_head = next;
    return pool;
}

void pool_destroy(FixedPool* pool) { mem_free(pool); }

void* pool_alloc(FixedPool* pool) {
    PoolSlot* slot = pool->free_head;
    if (!slot) return nullptr;
    pool->free_head = slot->link;
    --pool->free_count;
    return reinterpret_cast<uint8_t*>(slot) + POOL_LINK_BYTES;
}

// The item must be handed out at the time: returning it twice in a row would link the slot to
// itself.
void pool_free(FixedPool* pool, void* item) {
    auto* slot = reinterpret_cast<PoolSlot*>(static_cast<uint8_t*>(item) - POOL_LINK_BYTES);
    slot->link = pool->free_head;
    pool->free_head = slot;
    ++pool->free_count;
}

uint8_t* pool_first_item(const FixedPool* pool) { return pool_slots(pool) + POOL_LINK_BYTES; }
