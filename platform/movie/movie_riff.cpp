#include "platform/movie/movie_riff.h"

#include <algorithm>

namespace plat {
namespace {

constexpr uint32_t RIFF = riff_fourcc('R', 'I', 'F', 'F');
constexpr uint32_t LIST = riff_fourcc('L', 'I', 'S', 'T');
constexpr uint32_t FORM_AVI = riff_fourcc('A', 'V', 'I', ' ');
constexpr uint32_t FORM_AVIX = riff_fourcc('A', 'V', 'I', 'X');
constexpr uint32_t LIST_HDRL = riff_fourcc('h', 'd', 'r', 'l');
constexpr uint32_t LIST_STRL = riff_fourcc('s', 't', 'r', 'l');
constexpr uint32_t LIST_MOVI = riff_fourcc('m', 'o', 'v', 'i');
constexpr uint32_t LIST_REC = riff_fourcc('r', 'e', 'c', ' ');
constexpr uint32_t CHUNK_STRH = riff_fourcc('s', 't', 'r', 'h');
constexpr uint32_t CHUNK_STRF = riff_fourcc('s', 't', 'r', 'f');

constexpr int64_t CHUNK_HEAD_BYTES = 8;
constexpr int64_t LIST_TYPE_BYTES = 4;
constexpr uint32_t STRH_READ_BYTES = 48;  // up to and with the sample size

// Stream chunk ids: two decimal digits (the stream number) and a kind.
constexpr uint16_t KIND_VIDEO_COMPRESSED = 'd' | 'c' << 8;
constexpr uint16_t KIND_VIDEO_RAW = 'd' | 'b' << 8;
constexpr uint16_t KIND_AUDIO = 'w' | 'b' << 8;

bool read_at(const MovieBytes& b, int64_t offset, void* dst, uint32_t n) {
    if (offset < 0 || n > b.size || offset > b.size - n) return false;
    return b.read(b.context, offset, dst, n);
}

struct Chunk {
    uint32_t id = 0;
    uint32_t size = 0;
    int64_t payload = 0;  // first byte after the head
    int64_t end = 0;      // first byte after the payload
    int64_t next = 0;     // the next chunk (payloads are padded to even sizes)
};

enum class Step { Chunk, End, Truncated };

// The chunk whose head is at `at`, within a parent ending at `end`.
Step chunk_at(const MovieBytes& b, int64_t at, int64_t end, Chunk* c) {
    if (at + CHUNK_HEAD_BYTES > end) return at < end && end == b.size ? Step::Truncated : Step::End;
    uint8_t head[CHUNK_HEAD_BYTES];
    if (!read_at(b, at, head, sizeof head)) return Step::Truncated;
    c->id = riff_le32(head);
    c->size = riff_le32(head + 4);
    c->payload = at + CHUNK_HEAD_BYTES;
    c->end = c->payload + c->size;
    c->next = c->end + (c->size & 1);
    return c->end > end ? Step::Truncated : Step::Chunk;
}

// The list's type; read even when the size is too small to hold it, which
// is how an unfinished recording leaves its lists.
bool list_type(const MovieBytes& b, const Chunk& c, uint32_t* type) {
    uint8_t t[LIST_TYPE_BYTES];
    if (!read_at(b, c.payload, t, sizeof t)) return false;
    *type = riff_le32(t);
    return true;
}

bool printable(uint32_t id) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t ch = static_cast<uint8_t>(id >> (8 * i));
        if (ch < 0x20 || ch > 0x7E) return false;
    }
    return true;
}

class Walker {
public:
    Walker(const MovieBytes& bytes, RiffMovie* movie) : b_(bytes), m_(movie) {}

    // The children of the top-level form from `at` to `end`.
    bool form(int64_t at, int64_t end, bool first) {
        Chunk c;
        for (int64_t p = at;; p = c.next) {
            const Step s = chunk_at(b_, p, end, &c);
            if (s == Step::End) return true;
            // A list may run past the end of a cut-off file; its chunks up to
            // the cut are still walked.
            uint32_t type = 0;
            const bool is_list = c.id == LIST && list_type(b_, c, &type);
            if (s == Step::Truncated && !(is_list && type == LIST_MOVI)) return truncated();
            if (!is_list) continue;
            const int64_t inner_end = std::min(c.end, b_.size);
            if (type == LIST_HDRL && first && !have_header_) {
                have_header_ = true;
                header(c.payload + LIST_TYPE_BYTES, inner_end);
            } else if (type == LIST_MOVI) {
                if (s == Step::Truncated) m_->truncated = true;
                // An unfinished recording leaves the list's size at 0.
                const int64_t movi_end = c.size <= LIST_TYPE_BYTES ? end : inner_end;
                if (!movi(c.payload + LIST_TYPE_BYTES, movi_end, 0)) return false;
                if (c.size <= LIST_TYPE_BYTES || s == Step::Truncated) return true;
            }
        }
    }

private:
    bool truncated() {
        m_->truncated = true;
        return false;
    }

    void header(int64_t at, int64_t end) {
        Chunk c;
        for (int64_t p = at; chunk_at(b_, p, end, &c) == Step::Chunk; p = c.next) {
            uint32_t type = 0;
            if (c.id == LIST && list_type(b_, c, &type) && type == LIST_STRL) stream(c.payload + 4, c.end);
        }
        for (size_t i = 0; i < m_->streams.size(); ++i) {
            const uint32_t t = m_->streams[i].type;
            if (t == RIFF_VIDS && m_->video < 0) m_->video = static_cast<int>(i);
            if (t == RIFF_AUDS && m_->audio < 0) m_->audio = static_cast<int>(i);
        }
    }

    // One 'strl' list. A list without a usable 'strh' still takes its
    // stream number, as the chunk ids count the lists.
    void stream(int64_t at, int64_t end) {
        if (m_->streams.size() >= RIFF_STREAMS_MAX) return;
        RiffStream s;
        Chunk c;
        for (int64_t p = at; chunk_at(b_, p, end, &c) == Step::Chunk; p = c.next) {
            if (c.id == CHUNK_STRH && c.size >= STRH_READ_BYTES) {
                uint8_t h[STRH_READ_BYTES];
                if (!read_at(b_, c.payload, h, sizeof h)) continue;
                s.type = riff_le32(h);
                s.handler = riff_le32(h + 4);
                s.initial_frames = riff_le32(h + 16);
                s.scale = riff_le32(h + 20);
                s.rate = riff_le32(h + 24);
                s.start = riff_le32(h + 28);
                s.length = riff_le32(h + 32);
                s.sample_size = riff_le32(h + 44);
            } else if (c.id == CHUNK_STRF && c.size <= RIFF_FORMAT_MAX_BYTES && s.format.empty()) {
                s.format.resize(c.size);
                if (c.size && !read_at(b_, c.payload, s.format.data(), c.size)) s.format.clear();
            }
        }
        m_->streams.push_back(std::move(s));
    }

    bool movi(int64_t at, int64_t end, int depth) {
        Chunk c;
        for (int64_t p = at;; p = c.next) {
            const Step s = chunk_at(b_, p, end, &c);
            if (s == Step::End) return true;
            if (s == Step::Truncated || !printable(c.id)) return truncated();
            uint32_t type = 0;
            if (c.id == LIST) {
                if (list_type(b_, c, &type) && type == LIST_REC && depth < RIFF_LIST_DEPTH_MAX &&
                    !movi(c.payload + LIST_TYPE_BYTES, c.end, depth + 1)) {
                    return false;
                }
                continue;
            }
            add_stream_chunk(c);
        }
    }

    void add_stream_chunk(const Chunk& c) {
        const int d0 = static_cast<int>(c.id & 0xFF) - '0', d1 = static_cast<int>((c.id >> 8) & 0xFF) - '0';
        if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) return;
        const int number = d0 * 10 + d1;
        const uint16_t kind = static_cast<uint16_t>(c.id >> 16);
        const RiffChunk ref{c.payload, c.size};
        if (number == m_->video && (kind == KIND_VIDEO_COMPRESSED || kind == KIND_VIDEO_RAW)) {
            if (m_->video_chunks.size() < RIFF_CHUNKS_MAX) m_->video_chunks.push_back(ref);
        } else if (number == m_->audio && kind == KIND_AUDIO) {
            if (m_->audio_chunks.size() < RIFF_CHUNKS_MAX) m_->audio_chunks.push_back(ref);
        }
    }

    const MovieBytes& b_;
    RiffMovie* m_;
    bool have_header_ = false;
};

}  // namespace

bool riff_movie_read(const MovieBytes& bytes, RiffMovie* out) {
    *out = RiffMovie{};
    if (!bytes.read || bytes.size < CHUNK_HEAD_BYTES + LIST_TYPE_BYTES) return false;
    Walker walker(bytes, out);
    Chunk c;
    bool first = true;
    for (int64_t p = 0; p < bytes.size; p = c.next, first = false) {
        const Step s = chunk_at(bytes, p, bytes.size, &c);
        uint32_t form = 0;
        if (s == Step::End || c.id != RIFF || !list_type(bytes, c, &form)) break;
        if (form != (first ? FORM_AVI : FORM_AVIX)) break;
        // A size that cannot be right (0 from an unfinished recording, or
        // past the end of a cut-off file) means "to the end of the file".
        if (s == Step::Truncated) out->truncated = true;
        const int64_t end = (s == Step::Truncated || c.size <= LIST_TYPE_BYTES) ? bytes.size : c.end;
        if (!walker.form(c.payload + LIST_TYPE_BYTES, end, first) || end == bytes.size) break;
    }
    return !out->streams.empty();
}

RiffAudioIndex riff_audio_index(const RiffMovie& movie, uint32_t block_bytes) {
    RiffAudioIndex index;
    index.block_bytes = block_bytes;
    if (block_bytes == 0) return index;
    index.first_block.reserve(movie.audio_chunks.size());
    for (const RiffChunk& c : movie.audio_chunks) {
        index.first_block.push_back(index.blocks);
        index.blocks += c.bytes / block_bytes;
    }
    return index;
}

bool riff_audio_locate(const RiffAudioIndex& index, int64_t block, size_t* chunk, uint32_t* offset) {
    if (index.block_bytes == 0 || block < 0 || block >= index.blocks) return false;
    // The last chunk starting at or before the block: chunks too short for
    // a whole block share their first block number with the next one.
    const auto it = std::upper_bound(index.first_block.begin(), index.first_block.end(), block) - 1;
    *chunk = static_cast<size_t>(it - index.first_block.begin());
    *offset = static_cast<uint32_t>(block - *it) * index.block_bytes;
    return true;
}

}  // namespace plat
