/*
 * Keeps a write slot and a read position that chase each other round the ring; blocks_held limits
 * the writer and bytes_held the reader.
 */
#include "engine/stream/block_ring.h"

#include <cstring>

void block_ring_reset(BlockRing& ring) {
    ring.write_slot = 0;
    ring.blocks_held = 0;
    ring.bytes_held = 0;
    ring.read_slot = 0;
    ring.read_offset = 0;
}

bool block_ring_has_room(const BlockRing& ring) { return ring.blocks_held < ring.slot_count; }

uint8_t* block_ring_write_slot(BlockRing& ring) { return ring.blocks[ring.write_slot]; }

// The caller must have found room and filled the write slot first, since nothing is checked here.
void block_ring_commit(BlockRing& ring) {
    ++ring.blocks_held;
    ring.bytes_held += FILE_BLOCK_BYTES;
    ring.write_slot = (ring.write_slot + 1) % ring.slot_count;
}

uint32_t block_ring_take(BlockRing& ring, uint8_t* dst, uint32_t n) {
    uint32_t taken = 0;
    while (taken < n && ring.bytes_held > 0) {
        // A run stops at the block's end, the request or the held bytes: at offset 2000, a request
        // for 100 copies 48, then 52.
        uint32_t run = FILE_BLOCK_BYTES - ring.read_offset;
        if (run > n - taken) run = n - taken;
        if (run > ring.bytes_held) run = ring.bytes_held;
        if (dst) std::memcpy(dst + taken, ring.blocks[ring.read_slot] + ring.read_offset, run);
        taken += run;
        ring.read_offset += run;
        ring.bytes_held -= run;
        // A slot is freed only when wholly consumed, so a partly read block cannot be overwritten.
        if (ring.read_offset == FILE_BLOCK_BYTES) {
            ring.read_offset = 0;
            ring.read_slot = (ring.read_slot + 1) % ring.slot_count;
            --ring.blocks_held;
        }
    }
    return taken;
}
