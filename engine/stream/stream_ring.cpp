#include "engine/stream/stream_ring.h"

#include <cstring>

#include "engine/flags/shell_flags.h"
#include "engine/stream/block_ring.h"
#include "engine/stream/clip.h"
#include "engine/stream/file_ops.h"
#include "engine/tick/wait.h"
#include "platform/trace.h"

namespace {

uint8_t record_blocks[RECORD_RING_BLOCKS][FILE_BLOCK_BYTES];
BlockRing record_ring = {record_blocks, RECORD_RING_BLOCKS, 0, 0, 0, 0, 0, 0};
plat::File* stream_file = nullptr;
int64_t stream_file_bytes = 0;
uint32_t blocks_read = 0;

// Reads one block, retrying a failed read from the same position; -1 when
// it keeps failing or a quit is asked for.
int64_t read_block_retrying(uint8_t* dst) {
    const int64_t position = file_ops->tell(stream_file);
    for (int attempt = 0; attempt < FILE_RETRY_ATTEMPTS; ++attempt) {
        const int64_t got = file_ops->read(stream_file, dst, FILE_BLOCK_BYTES);
        if (got >= 0) return got;
        if (quit_requested.load()) break;
        file_ops->seek(stream_file, position);
        wait_40ms();
    }
    return -1;
}

}  // namespace

uint32_t stream_open(const char* path) {
    stream_close();
    block_ring_reset(record_ring);
    record_ring.blocks_left = 0;
    stream_file_bytes = 0;
    blocks_read = 0;
    stream_file = path ? file_ops->open_read(path) : nullptr;
    if (!stream_file) return 0;
    const int64_t size = file_ops->size(stream_file);
    stream_file_bytes = size > 0 ? size : 0;
    const int64_t blocks = size > 0 ? size / FILE_BLOCK_BYTES : 0;
    record_ring.blocks_left = blocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(blocks);
    return record_ring.blocks_left;
}

bool stream_is_open() { return stream_file != nullptr; }

void stream_close() {
    if (stream_file) file_ops->close(stream_file);
    stream_file = nullptr;
}

void stream_read_block() {
    if (!stream_file || record_ring.blocks_left == 0 || !block_ring_has_room(record_ring)) return;
    uint8_t* slot = block_ring_write_slot(record_ring);
    const int64_t got = read_block_retrying(slot);
    if (got < 0) {
        // The file's data ends here; the reader ends once the ring is drained.
        plat::trace("stream", "block %u of the record stream cannot be read: its data ends there", blocks_read);
        record_ring.blocks_left = 0;
        return;
    }
    // A file that shrank since it was opened: no stale bytes from an
    // earlier block (zeros read as the end of the stream).
    if (got < FILE_BLOCK_BYTES) std::memset(slot + got, 0, FILE_BLOCK_BYTES - got);
    block_ring_commit(record_ring);
    --record_ring.blocks_left;
    ++blocks_read;
}

void stream_fill() {
    if (!stream_file || clip_is_reading()) return;
    while (record_ring.blocks_left > 0 && block_ring_has_room(record_ring)) stream_read_block();
}

uint32_t stream_read(void* dst, uint32_t n) { return block_ring_take(record_ring, static_cast<uint8_t*>(dst), n); }

uint32_t stream_skip(uint32_t n) { return block_ring_take(record_ring, nullptr, n); }

uint32_t stream_bytes_held() { return record_ring.bytes_held; }

uint32_t stream_blocks_left() { return record_ring.blocks_left; }

uint32_t stream_blocks_read() { return blocks_read; }

int64_t stream_file_size() { return stream_file_bytes; }
