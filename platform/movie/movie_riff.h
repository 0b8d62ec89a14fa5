// The RIFF side of the movie source: walks an AVI file's header list and
// its 'movi' lists (also those of OpenDML 'AVIX' continuations and 'rec '
// groups) and builds an index of the first video and the first audio
// stream's chunks. Nothing here decodes; nothing here trusts a size: every
// chunk must lie inside its parent and inside the bytes there are, and a
// chunk that runs past them ends the walk (a truncated file keeps what came
// before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Where the bytes come from: a file, or memory (tests, fuzzing).
struct MovieBytes {
    void* context = nullptr;
    int64_t size = 0;
    // Reads exactly n bytes at offset; false when they cannot all be read.
    bool (*read)(void* context, int64_t offset, void* dst, uint32_t n) = nullptr;
};

// Little-endian words of file data, at any address.
inline uint16_t riff_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t riff_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t riff_fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t RIFF_VIDS = riff_fourcc('v', 'i', 'd', 's');
constexpr uint32_t RIFF_AUDS = riff_fourcc('a', 'u', 'd', 's');

// Capacities that keep a hostile file from taking unbounded memory.
constexpr uint32_t RIFF_FORMAT_MAX_BYTES = 65536;  // one 'strf'
constexpr uint32_t RIFF_STREAMS_MAX = 100;         // two-digit stream numbers
constexpr uint32_t RIFF_CHUNKS_MAX = 1u << 20;     // per indexed stream
constexpr int RIFF_LIST_DEPTH_MAX = 4;

// A chunk's payload: where it starts in the file and how long it is.
struct RiffChunk {
    int64_t offset = 0;
    uint32_t bytes = 0;
};

// One stream of the header list: its 'strh' words and its 'strf' bytes.
struct RiffStream {
    uint32_t type = 0;  // RIFF_VIDS, RIFF_AUDS, ...
    uint32_t handler = 0;
    uint32_t initial_frames = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t sample_size = 0;
    std::vector<uint8_t> format;
};

struct RiffMovie {
    std::vector<RiffStream> streams;      // header order
    int video = -1;                       // the first 'vids' stream, or -1
    int audio = -1;                       // the first 'auds' stream, or -1
    std::vector<RiffChunk> video_chunks;  // one a frame, zero-length ones included
    std::vector<RiffChunk> audio_chunks;
    bool truncated = false;  // a chunk ran past the bytes there are
};

// Reads the file's structure. False when it is not a RIFF 'AVI ' file or
// has no header list with at least one stream.
bool riff_movie_read(const MovieBytes& bytes, RiffMovie* out);

// The audio stream read as blocks of block_bytes (the format's block
// alignment): the number of each chunk's first block. A chunk's trailing
// part block is never read.
struct RiffAudioIndex {
    uint32_t block_bytes = 0;
    std::vector<int64_t> first_block;  // by audio chunk
    int64_t blocks = 0;                // whole blocks in the stream
};
RiffAudioIndex riff_audio_index(const RiffMovie& movie, uint32_t block_bytes);
// Which chunk holds block `block` and at which byte within it; false
// outside 0..blocks-1.
bool riff_audio_locate(const RiffAudioIndex& index, int64_t block, size_t* chunk, uint32_t* offset);

}  // namespace plat
