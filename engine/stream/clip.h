// The mission's clip file and the clip queue: the clip index, a 4-block
// ring for the clip being read, the clips the record stream has announced,
// and the hand-over of each clip's sound blocks to the sound pump.
#pragma once

#include <cstdint>

struct CelControlBlock;

constexpr int CLIP_RING_BLOCKS = 4;
constexpr int CLIP_INDEX_ENTRIES = 256;
constexpr int CLIP_QUEUE_SIZE = 8;
constexpr int CLIP_SKIP_SOUND = 12;

// On disk, little-endian: 256 of them make the file's first block.
struct ClipIndexEntry {
    uint32_t byte_offset;  // of the clip's first block
    uint32_t block_count;
};
static_assert(sizeof(ClipIndexEntry) == 8);
static_assert(sizeof(ClipIndexEntry) * CLIP_INDEX_ENTRIES == 2048);

struct ClipQueue {
    int32_t entries[CLIP_QUEUE_SIZE];
    int write_index;
    int read_index;
    int count;
    int32_t next_clip;  // the number the next "STRM" record takes
};

extern ClipQueue clip_queue;

// Closes the file, empties the queue and the ring, next clip 0.
void clip_reset();

// Opens the file and reads its index; tries a bounded number of times and
// then gives up (the mission runs without clips), at once when the file
// is not there. Returns whether it opened.
bool clip_file_open(const char* path);
void clip_file_close();
bool clip_file_is_open();
// Positions reading at clip n; false (nothing read) for a number without
// an index entry, an entry of no blocks or one with a block that begins
// past the file's end, or no file. A last block the file cuts short is
// read as far as it goes and the rest is silence (traced).
bool clip_start(int32_t n);
// Called by the monitor video at a clip's end and when it is stopped.
void clip_stop_reading();
bool clip_is_reading();
// One block of the current clip into the ring if there is room.
void clip_read_block();
// Copies n bytes of the current clip into dst, reading on demand; past the
// clip's blocks dst gets zeros. Returns the clip bytes delivered.
uint32_t clip_read(void* dst, uint32_t n);

void clip_queue_next();
void clip_skip_next();
int clip_queue_count();
// 1 if it started reading the next queued clip.
int clip_start_queued();
// A clip is being read or still has chunks to play: it waits for sound.
bool clip_is_playing();
// 1 if the 1470-byte block was filled with clip sound.
int clip_fill_audio(uint8_t* block);
void clip_cancel_all();
const CelControlBlock* clip_current_picture();
void clip_skip_sound();
