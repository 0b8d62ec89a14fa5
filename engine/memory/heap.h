// The arena allocator: one static block carved up by a side table of block
// descriptors. Blocks carry no header; a block's size is known only from
// its descriptor. Set up on the first allocation, never reset after that.
//
// Blocks are rounded to 8 bytes (not 4) so that native records holding
// pointers stay aligned; the algorithm is otherwise the 32-bit program's.
#pragma once

#include <cstdint>

constexpr uint32_t HEAP_GRANULE = 8;
constexpr int HEAP_DESCRIPTORS_MAX = 640;

enum HeapState : uint32_t {
    HEAP_UNUSED = 0,  // describes nothing
    HEAP_ALLOCATED = 1,
    HEAP_FREE = 2,
};

struct HeapDescriptor {
    uint32_t address;  // offset of the block from the arena's start
    uint32_t size;
    uint32_t state;  // HeapState
};
static_assert(sizeof(HeapDescriptor) == 12);

extern HeapDescriptor heap_table[HEAP_DESCRIPTORS_MAX];

// Null for a size of 0, when no descriptor is unused, or when no free
// block is large enough.
void* heap_alloc(uint32_t size);
// Gives a block back; an address that is no allocated block's does nothing.
void heap_free(void* address);
// One free block over the whole arena, with the current build's arena size
// and descriptor count. Only for the first allocation and for tests.
void heap_reset();
// Joins to descriptor i each free block that begins where it ends, in one
// walk of the table.
void heap_merge_following(int index);

uint8_t* heap_arena_start();
uint32_t heap_arena_bytes();
int heap_descriptor_count();
