// The record ring: the mission record stream read in whole 2048-byte
// blocks into 8 slots, topped up between clips, consumed by the record
// reader.
#pragma once

#include <cstdint>

constexpr int RECORD_RING_BLOCKS = 8;

// Opens the file and empties the ring; returns its whole blocks (a
// trailing part block is never read), 0 when it does not open.
uint32_t stream_open(const char* path);
bool stream_is_open();
void stream_close();
// One block into the ring, if there is room and a block left. A read that
// keeps failing ends the file's data there.
void stream_read_block();
// Tops the ring up to 8 blocks, unless a clip is being read.
void stream_fill();
// Copies up to n held bytes into dst; returns how many.
uint32_t stream_read(void* dst, uint32_t n);
// Drops up to n held bytes; returns how many.
uint32_t stream_skip(uint32_t n);
uint32_t stream_bytes_held();
// Blocks of the file not yet read into the ring, and those read so far.
uint32_t stream_blocks_left();
uint32_t stream_blocks_read();
// The file's size in bytes when it was opened (0 when it did not open).
int64_t stream_file_size();
