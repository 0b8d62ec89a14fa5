// The one allocate/free pair of the game: arena blocks and the items of
// the object pool, which holds the game objects.
#pragma once

#include <cstdint>

struct FixedPool;

enum MemMode : int {
    MEM_MODE_ARENA = 0,   // modes 1 and 2 are taken as 0
    MEM_MODE_OBJECT = 3,  // an item of object_pool
};

// Native game objects are larger than the 32-bit program's 512 bytes; the
// largest native object type must fit in one item.
constexpr uint32_t OBJECT_POOL_ITEM_BYTES = 1024;

extern FixedPool* object_pool;

// Null for size 0, an unknown mode, a failed arena request, an exhausted
// object pool, or an object larger than the pool's items.
void* mem_alloc(uint32_t size, int mode);
// An address inside object_pool's items goes back to the pool, any other
// to the arena; null does nothing.
void mem_free(void* address);
void mem_create_object_pool(uint32_t item_size, int count);
void mem_free_object_pool();
