#include "engine/memory/mem.h"

#include "engine/memory/heap.h"
#include "engine/memory/pool.h"

FixedPool* object_pool = nullptr;

namespace {

bool in_object_pool(const void* address) {
    if (!object_pool) return false;
    const uint8_t* p = static_cast<const uint8_t*>(address);
    return p >= pool_first_item(object_pool) && p < object_pool->end;
}

}  // namespace

void* mem_alloc(uint32_t size, int mode) {
    if (size == 0) return nullptr;
    if (mode == 1 || mode == 2) mode = MEM_MODE_ARENA;
    if (mode == MEM_MODE_ARENA) return heap_alloc(size);
    if (mode != MEM_MODE_OBJECT || !object_pool) return nullptr;
    // The 32-bit program fell back to an allocator that was never set up,
    // so an exhausted pool gives nothing; an item cannot hold a larger object.
    if (size > static_cast<uint32_t>(object_pool->item_size)) return nullptr;
    return pool_alloc(object_pool);
}

void mem_free(void* address) {
    if (!address) return;
    if (in_object_pool(address)) {
        pool_free(object_pool, address);
    } else {
        heap_free(address);
    }
}

void mem_create_object_pool(uint32_t item_size, int count) { object_pool = pool_create(count, item_size); }

void mem_free_object_pool() {
    FixedPool* pool = object_pool;
    object_pool = nullptr;
    if (pool) pool_destroy(pool);
}
