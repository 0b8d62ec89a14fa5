// Opening a movie file: our own reader over the file's bytes, so the path
// names one file on the drive and nothing else.
#include "platform/movie/movie_file.h"

#include <cstring>

#include "platform/movie.h"
#include "platform/movie/movie_format.h"

namespace plat {
namespace {

// A short read counts as failure: the count from file_read must equal n exactly, so callers never
// go on with a partly filled buffer.
bool read_file_bytes(void* context, int64_t offset, void* dst, uint32_t n) {
    File* f = static_cast<File*>(context);
    return file_seek(f, offset) && file_read(f, dst, n) == int64_t{n};
}

// Does no range check of its own; movie_file_read_chunk and the RIFF walker check offset and n
// against the size before they call it.
bool read_memory_bytes(void* context, int64_t offset, void* dst, uint32_t n) {
    std::memcpy(dst, static_cast<const uint8_t*>(context) + offset, n);
    return true;
}

bool stream_info(const MovieFile* file, int stream, size_t chunks, MovieStreamInfo* out) {
    if (!file || stream < 0) return false;
    const RiffStream& s = file->riff.streams[static_cast<size_t>(stream)];
    out->start = s.start;
    out->length = static_cast<uint32_t>(chunks);
    out->initial_frames = s.initial_frames;
    return true;
}

// Takes over m: on failure it closes it, file included, so neither opener has anything left to
// free. One video or audio stream is enough.
MovieFile* finish_open(MovieFile* m) {
    if (!riff_movie_read(m->bytes, &m->riff) || (m->riff.video < 0 && m->riff.audio < 0)) {
        movie_file_close(m);
        return nullptr;
    }
    return m;
}

}  // namespace

bool movie_file_read_chunk(MovieFile* file, const RiffChunk& chunk, uint32_t offset, void* dst, uint32_t n) {
    // Subtracting, rather than adding offset and n, keeps the test from wrapping: in a 100-byte
    // chunk, offset 60 allows at most 40 bytes.
    if (offset > chunk.bytes || n > chunk.bytes - offset) return false;
    const int64_t at = chunk.offset + offset;
    if (at < 0 || at > file->bytes.size - n) return false;
    return file->bytes.read(file->bytes.context, at, dst, n);
}

MovieFile* movie_file_open(const char* game_path) {
    File* f = file_open_read(game_path);
    if (!f) return nullptr;
    auto* m = new MovieFile;
    m->file = f;
    m->bytes = MovieBytes{f, file_size(f), read_file_bytes};
    return finish_open(m);
}

// The bytes are not copied, so data must outlive the returned movie. The const_cast only fits the
// void context; the reader casts back to const.
MovieFile* movie_file_open_memory(const uint8_t* data, uint32_t bytes) {
    if (!data) return nullptr;
    auto* m = new MovieFile;
    m->memory = data;
    m->bytes = MovieBytes{const_cast<uint8_t*>(data), bytes, read_memory_bytes};
    return finish_open(m);
}

void movie_file_close(MovieFile* file) {
    if (!file) return;
    file_close(file->file);
    delete file;
}

bool movie_file_video_info(const MovieFile* file, MovieStreamInfo* out) {
    return file && stream_info(file, file->riff.video, file->riff.video_chunks.size(), out);
}

// Length is counted in whole blocks, not chunks: with 4-byte blocks, chunks of 10 and 7 bytes give
// 2 + 1 = 3. An unusable format gives length 0 but still returns true.
bool movie_file_audio_info(const MovieFile* file, MovieStreamInfo* out) {
    if (!file || file->riff.audio < 0) return false;
    const RiffStream& s = file->riff.streams[static_cast<size_t>(file->riff.audio)];
    AudioFormat f;
    const uint32_t block = movie_audio_format(s, &f) ? f.block_bytes : 0;
    return stream_info(file, file->riff.audio, static_cast<size_t>(riff_audio_index(file->riff, block).blocks), out);
}

}  // namespace plat
