// A ring of whole 2048-byte file blocks: filled a block at a time, consumed
// a byte run at a time (a run may straddle two blocks).
#pragma once

#include <cstdint>

constexpr uint32_t FILE_BLOCK_BYTES = 2048;

// Attempts of a failing read (or open) before a reader gives up: 40 ms
// apart, about 4 seconds in all.
constexpr int FILE_RETRY_ATTEMPTS = 100;

struct BlockRing {
    uint8_t (*blocks)[FILE_BLOCK_BYTES];
    int slot_count;
    int write_slot;        // the slot the next block read fills
    int blocks_held;       // read and not yet fully consumed
    uint32_t blocks_left;  // of the file or the clip, not yet read
    uint32_t bytes_held;   // read and not yet consumed
    int read_slot;
    uint32_t read_offset;  // within the read slot
};

// Empties the ring (blocks_left is the caller's).
void block_ring_reset(BlockRing& ring);
bool block_ring_has_room(const BlockRing& ring);
uint8_t* block_ring_write_slot(BlockRing& ring);
// Counts the write slot's block as read.
void block_ring_commit(BlockRing& ring);
// Moves up to n held bytes out (dst null drops them); returns how many.
uint32_t block_ring_take(BlockRing& ring, uint8_t* dst, uint32_t n);
