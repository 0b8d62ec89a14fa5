// Fuzzes the movie source's RIFF side: the input is a whole AVI file in
// memory. The walk, the format records of the indexed streams and the audio
// block index must keep every reference inside the input, and reading each
// chunk through the file must stay inside it too. Nothing is decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/movie.h"
#include "platform/movie/movie_file.h"
#include "platform/movie/movie_format.h"
#include "platform/movie/movie_riff.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void check_chunks(const std::vector<plat::RiffChunk>& chunks, int64_t size) {
    for (const plat::RiffChunk& c : chunks) check(c.offset >= 0 && c.offset + c.bytes <= size);
}

// Reads every chunk's first and last byte and a run from its middle.
void read_chunks(plat::MovieFile* file, const std::vector<plat::RiffChunk>& chunks) {
    uint8_t buf[64];
    for (const plat::RiffChunk& c : chunks) {
        if (c.bytes == 0) continue;
        check(plat::movie_file_read_chunk(file, c, 0, buf, 1));
        check(plat::movie_file_read_chunk(file, c, c.bytes - 1, buf, 1));
        const uint32_t n = c.bytes < sizeof buf ? c.bytes : sizeof buf;
        check(plat::movie_file_read_chunk(file, c, (c.bytes - n) / 2, buf, n));
        check(!plat::movie_file_read_chunk(file, c, c.bytes, buf, 1));
    }
}

void check_audio(const plat::RiffMovie& m) {
    plat::AudioFormat a;
    if (!plat::movie_audio_format(m.streams[static_cast<size_t>(m.audio)], &a)) return;
    check(a.block_bytes >= 1 && a.channels >= 1 && a.channels <= plat::AUDIO_CHANNELS_MAX);
    const plat::RiffAudioIndex index = plat::riff_audio_index(m, a.block_bytes);
    const int64_t probes[] = {0, 1, index.blocks / 2, index.blocks - 1, index.blocks, -1};
    for (int64_t block : probes) {
        size_t chunk = 0;
        uint32_t offset = 0;
        if (!plat::riff_audio_locate(index, block, &chunk, &offset)) {
            check(block < 0 || block >= index.blocks);
            continue;
        }
        check(chunk < m.audio_chunks.size());
        check(uint64_t{offset} + a.block_bytes <= m.audio_chunks[chunk].bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    plat::MovieFile* file = plat::movie_file_open_memory(data, static_cast<uint32_t>(size));
    if (!file) return 0;
    const plat::RiffMovie& m = file->riff;
    check(!m.streams.empty() && m.streams.size() <= plat::RIFF_STREAMS_MAX);
    check_chunks(m.video_chunks, static_cast<int64_t>(size));
    check_chunks(m.audio_chunks, static_cast<int64_t>(size));
    read_chunks(file, m.video_chunks);
    read_chunks(file, m.audio_chunks);
    if (m.video >= 0) {
        plat::VideoFormat v;
        if (plat::movie_video_format(m.streams[static_cast<size_t>(m.video)], &v)) {
            check(v.palette.size() <= plat::MOVIE_DIB_PALETTE_ENTRIES && v.width >= 1 && v.height >= 1);
        }
    }
    if (m.audio >= 0) check_audio(m);
    plat::MovieStreamInfo info;
    plat::movie_file_video_info(file, &info);
    plat::movie_file_audio_info(file, &info);
    plat::movie_file_close(file);
    return 0;
}
