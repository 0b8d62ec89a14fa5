#include "engine/stream/clip.h"

#include <cstring>

#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/maths/byte_order.h"
#include "engine/sound/sound.h"
#include "engine/stream/block_ring.h"
#include "engine/stream/file_ops.h"
#include "engine/tick/wait.h"
#include "platform/trace.h"

ClipQueue clip_queue{};

namespace {

uint8_t clip_blocks[CLIP_RING_BLOCKS][FILE_BLOCK_BYTES];
BlockRing clip_ring = {clip_blocks, CLIP_RING_BLOCKS, 0, 0, 0, 0, 0, 0};
plat::File* clip_file = nullptr;
int64_t clip_file_bytes = 0;
ClipIndexEntry clip_index[CLIP_INDEX_ENTRIES];
int64_t next_block_offset = 0;
bool clip_reading = false;
int32_t current_clip = -1;
uint32_t current_block = 0;  // of the current clip, the next one read

constexpr const char* NO_CLIPS = "the mission plays without its clips";

// A file that is not there is not waited for: most missions have no clips,
// and each would otherwise start seconds late.
plat::File* open_retrying(const char* path) {
    for (int attempt = 0; attempt < FILE_RETRY_ATTEMPTS; ++attempt) {
        if (plat::File* file = file_ops->open_read(path)) return file;
        if (quit_requested.load() || !file_ops->exists(path)) break;
        wait_40ms();
    }
    return nullptr;
}

bool read_index(const char* path) {
    uint8_t bytes[FILE_BLOCK_BYTES];
    for (int attempt = 0; attempt < FILE_RETRY_ATTEMPTS; ++attempt) {
        const int64_t got = file_ops->read(clip_file, bytes, FILE_BLOCK_BYTES);
        if (got == FILE_BLOCK_BYTES) {
            for (int i = 0; i < CLIP_INDEX_ENTRIES; ++i) {
                clip_index[i] = ClipIndexEntry{load_le_u32(bytes + 8 * i), load_le_u32(bytes + 8 * i + 4)};
            }
            return true;
        }
        if (got >= 0) {
            plat::trace("clip", "the clip file \"%s\" holds %lld bytes, less than its %u-byte index: %s", path,
                        static_cast<long long>(clip_file_bytes), FILE_BLOCK_BYTES, NO_CLIPS);
            return false;
        }
        if (quit_requested.load()) break;
        wait_40ms();
        file_ops->seek(clip_file, 0);
    }
    plat::trace("clip", "the index of the clip file \"%s\" cannot be read: %s", path, NO_CLIPS);
    return false;
}

// A clip of no blocks has nothing to play: it is passed over like one
// that lies outside the file. Every block must begin inside the file; the
// last may be cut short (its missing bytes play as silence).
bool entry_playable(int32_t n, const ClipIndexEntry& e) {
    if (e.block_count == 0) {
        plat::trace("clip", "clip %d has no blocks in the index: passed over", n);
        return false;
    }
    if (int64_t{e.byte_offset} + (int64_t{e.block_count} - 1) * FILE_BLOCK_BYTES >= clip_file_bytes) {
        plat::trace("clip",
                    "clip %d (%u blocks from byte %u) lies past the end of the clip file (%lld bytes): passed over", n,
                    e.block_count, e.byte_offset, static_cast<long long>(clip_file_bytes));
        return false;
    }
    return true;
}

void queue_empty() {
    clip_queue.write_index = 0;
    clip_queue.read_index = 0;
    clip_queue.count = 0;
}

}  // namespace

void clip_reset() {
    clip_file_close();
    block_ring_reset(clip_ring);
    clip_ring.blocks_left = 0;
    clip_reading = false;
    queue_empty();
    clip_queue.next_clip = 0;
}

bool clip_file_open(const char* path) {
    clip_file_close();
    block_ring_reset(clip_ring);
    clip_ring.blocks_left = 0;
    clip_reading = false;
    clip_file = path ? open_retrying(path) : nullptr;
    if (!clip_file) {
        plat::trace("clip", "the clip file \"%s\" does not open: %s", path ? path : "", NO_CLIPS);
        return false;
    }
    clip_file_bytes = file_ops->size(clip_file);
    if (!read_index(path)) {
        clip_file_close();
        return false;
    }
    next_block_offset = FILE_BLOCK_BYTES;
    return true;
}

void clip_file_close() {
    if (clip_file) file_ops->close(clip_file);
    clip_file = nullptr;
}

bool clip_file_is_open() { return clip_file != nullptr; }

bool clip_start(int32_t n) {
    if (!clip_file) return false;  // told when the file did not open
    if (n < 0 || n >= CLIP_INDEX_ENTRIES) {
        plat::trace("clip", "clip %d has no entry in the index (0 to %d): passed over", n, CLIP_INDEX_ENTRIES - 1);
        return false;
    }
    const ClipIndexEntry& entry = clip_index[n];
    if (!entry_playable(n, entry)) return false;
    block_ring_reset(clip_ring);
    next_block_offset = entry.byte_offset;
    file_ops->seek(clip_file, next_block_offset);
    clip_ring.blocks_left = entry.block_count;
    clip_reading = true;
    current_clip = n;
    current_block = 0;
    return true;
}

void clip_stop_reading() { clip_reading = false; }

bool clip_is_reading() { return clip_reading; }

void clip_read_block() {
    if (!clip_reading || !clip_file || clip_ring.blocks_left == 0 || !block_ring_has_room(clip_ring)) return;
    uint8_t* slot = block_ring_write_slot(clip_ring);
    int64_t got = -1;
    for (int attempt = 0; attempt < FILE_RETRY_ATTEMPTS; ++attempt) {
        got = file_ops->read(clip_file, slot, FILE_BLOCK_BYTES);
        if (got > 0) break;
        wait_40ms();
        file_ops->seek(clip_file, next_block_offset);
        dashboard_request_redraw();
        // A read past the file's end is not repeated: the block counts as read.
        if (got == 0 || quit_requested.load()) break;
    }
    if (got < 0) {
        // The file keeps failing: no more clips this mission. The current
        // clip is read to its end: the video plays what the ring still
        // holds and ends when its bytes run out, and the record ring is
        // topped up again.
        plat::trace("clip", "block %u of clip %d cannot be read: no more clips this mission", current_block,
                    current_clip);
        clip_file_close();
        clip_ring.blocks_left = 0;
        clip_stop_reading();
        return;
    }
    if (got < FILE_BLOCK_BYTES) {
        // A block the file cuts short: what is missing plays as silence.
        plat::trace("clip", "clip %d block %u cut short: %lld of %u bytes read, the rest silence", current_clip,
                    current_block, static_cast<long long>(got), FILE_BLOCK_BYTES);
        std::memset(slot + got, SOUND_SILENCE, FILE_BLOCK_BYTES - got);
    }
    block_ring_commit(clip_ring);
    --clip_ring.blocks_left;
    ++current_block;
    next_block_offset += FILE_BLOCK_BYTES;
}

uint32_t clip_read(void* dst, uint32_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    uint32_t delivered = 0;
    while (delivered < n) {
        if (clip_ring.bytes_held == 0) clip_read_block();
        const uint32_t got = block_ring_take(clip_ring, out + delivered, n - delivered);
        if (got == 0) break;
        delivered += got;
    }
    std::memset(out + delivered, 0, n - delivered);
    return delivered;
}

void clip_queue_next() {
    // A ninth clip while eight wait is dropped; its number is still used.
    if (clip_queue.count < CLIP_QUEUE_SIZE) {
        clip_queue.entries[clip_queue.write_index] = clip_queue.next_clip;
        clip_queue.write_index = (clip_queue.write_index + 1) % CLIP_QUEUE_SIZE;
        ++clip_queue.count;
    }
    ++clip_queue.next_clip;
}

void clip_skip_next() { ++clip_queue.next_clip; }

int clip_queue_count() { return clip_queue.count; }

int clip_start_queued() {
    if (clip_reading || clip_queue.count == 0 || engine_hooks.video_chunks_left() != 0) return 0;
    // A clip that cannot be read is passed over, so it never holds up the queue.
    while (clip_queue.count > 0) {
        const int32_t n = clip_queue.entries[clip_queue.read_index];
        clip_queue.read_index = (clip_queue.read_index + 1) % CLIP_QUEUE_SIZE;
        --clip_queue.count;
        if (clip_start(n)) return 1;
    }
    return 0;
}

bool clip_is_playing() { return clip_reading || engine_hooks.video_chunks_left() != 0; }

int clip_fill_audio(uint8_t* block) { return clip_is_playing() ? engine_hooks.video_step(block) : 0; }

void clip_cancel_all() {
    engine_hooks.video_stop();
    sound_clear_stream();
    queue_empty();
}

const CelControlBlock* clip_current_picture() {
    if (engine_hooks.video_chunks_left() == 0) return nullptr;
    return engine_hooks.video_picture();
}

void clip_skip_sound() { sound_play_effect(CLIP_SKIP_SOUND); }
