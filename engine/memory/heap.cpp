/*
 * Hands out blocks of one static arena, tracked by a table of descriptors kept outside the blocks.
 * The first allocation resets the table to a single free block; later ones split free blocks, and
 * a free joins its block to free ones that follow. Table order says nothing about position, so
 * neighbours are found by address. Before the first allocation the arena counts as 0 bytes, so a
 * free does nothing.
 */
#include "engine/memory/heap.h"

#include "engine/build/build_settings.h"

// Under AddressSanitizer the arena's free bytes are poisoned, so a use of a
// freed block is caught like one of freed heap memory.
#if defined(__SANITIZE_ADDRESS__)
#define BL_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BL_ARENA_POISON 1
#endif
#endif
#ifdef BL_ARENA_POISON
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

HeapDescriptor heap_table[HEAP_DESCRIPTORS_MAX];

namespace {

alignas(16) uint8_t arena[ARENA_BYTES_MAX];
bool reset_pending = true;
uint32_t arena_bytes = 0;
int descriptor_count = 0;

int find_unused() {
    for (int i = 0; i < descriptor_count; ++i) {
        if (heap_table[i].state == HEAP_UNUSED) return i;
    }
    return -1;
}

// An exact fit first, else the first larger free block.
int find_free(uint32_t size) {
    int larger = -1;
    for (int i = 0; i < descriptor_count; ++i) {
        const HeapDescriptor& d = heap_table[i];
        if (d.state != HEAP_FREE) continue;
        if (d.size == size) return i;
        if (d.size > size && larger < 0) larger = i;
    }
    return larger;
}

}  // namespace

uint8_t* heap_arena_start() { return arena; }

uint32_t heap_arena_bytes() { return arena_bytes; }

int heap_descriptor_count() { return descriptor_count; }

void heap_reset() {
    arena_bytes = build->arena_bytes < ARENA_BYTES_MAX ? build->arena_bytes : ARENA_BYTES_MAX;
    descriptor_count = build->heap_descriptors < HEAP_DESCRIPTORS_MAX ? build->heap_descriptors : HEAP_DESCRIPTORS_MAX;
    for (HeapDescriptor& d : heap_table) d = HeapDescriptor{0, 0, HEAP_UNUSED};
    heap_table[0] = HeapDescriptor{0, arena_bytes, HEAP_FREE};
    // Clears old poison over the whole array first, since the arena may now be smaller than at the
    // last reset.
    ARENA_UNPOISON(arena, sizeof arena);
    ARENA_POISON(arena, arena_bytes);
}

void* heap_alloc(uint32_t size) {
    if (reset_pending) {
        heap_reset();
        reset_pending = false;
    }
    // Checked before rounding, so that a size near 2^32 cannot wrap to a small one.
    if (size == 0 || size > arena_bytes) return nullptr;
    size = (size + HEAP_GRANULE - 1) & ~(HEAP_GRANULE - 1);
    // A split needs a second descriptor, so one is required up front, even for an exact fit;
    // failing here leaves the table untouched.
    const int spare = find_unused();
    if (spare < 0) return nullptr;
    const int i = find_free(size);
    if (i < 0) return nullptr;
    HeapDescriptor& d = heap_table[i];
    d.state = HEAP_ALLOCATED;
    if (d.size > size) {
        heap_table[spare] = HeapDescriptor{d.address + size, d.size - size, HEAP_FREE};
        d.size = size;
    }
    ARENA_UNPOISON(arena + d.address, d.size);
    return arena + d.address;
}

void heap_free(void* address) {
    const uint8_t* p = static_cast<const uint8_t*>(address);
    if (!p || p < arena || p >= arena + arena_bytes) return;
    const uint32_t offset = static_cast<uint32_t>(p - arena);
    for (int i = 0; i < descriptor_count; ++i) {
        HeapDescriptor& d = heap_table[i];
        if (d.state == HEAP_ALLOCATED && d.address == offset) {
            d.state = HEAP_FREE;
            ARENA_POISON(arena + d.address, d.size);
            // Joins forward only: a free block that ends where this one begins stays separate.
            heap_merge_following(i);
            return;
        }
    }
}

void heap_merge_following(int index) {
    if (index < 0 || index >= descriptor_count) return;
    HeapDescriptor& block = heap_table[index];
    // The end grows with each join, so one walk can take several free blocks in a row, provided
    // each has a higher index than the one before it in the arena.
    uint32_t end = block.address + block.size;
    for (int i = 0; i < descriptor_count; ++i) {
        HeapDescriptor& d = heap_table[i];
        if (d.state != HEAP_FREE || d.address != end || i == index) continue;
        block.size += d.size;
        end += d.size;
        d = HeapDescriptor{0, 0, HEAP_UNUSED};
    }
}
