// The streams' format records ('strf'): BITMAPINFOHEADER for video,
// WAVEFORMAT(EX) for audio, read into checked native records. No decoding
// here; what the numbers mean to a codec is the decoder's business, but
// every size and count is checked against the bytes there are.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/movie/movie_riff.h"

namespace plat {

constexpr int32_t MOVIE_SOURCE_SIZE_MAX = 4096;  // width or height of a stored frame
constexpr uint32_t WAVE_TAG_PCM = 0x0001;
constexpr uint32_t WAVE_TAG_FLOAT = 0x0003;
constexpr uint32_t WAVE_TAG_EXTENSIBLE = 0xFFFE;
constexpr uint32_t AUDIO_CHANNELS_MAX = 8;
constexpr uint32_t AUDIO_RATE_MIN = 1000;
constexpr uint32_t AUDIO_RATE_MAX = 192000;

struct VideoFormat {
    int32_t width = 0;
    int32_t height = 0;     // always positive
    bool bottom_up = true;  // a positive stored height
    uint16_t bits_per_pixel = 0;
    uint32_t compression = 0;       // 0 (BI_RGB), 1 (RLE8), 3 (bit fields) or a four-character code
    std::vector<uint32_t> palette;  // colour-table entries as stored (blue, green, red, 0), at most 256
    std::vector<uint8_t> extra;     // the bytes after the 40-byte header
};

struct AudioFormat {
    uint32_t tag = 0;  // the format tag (the sub-format's for an extensible record)
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bytes_per_second = 0;
    uint32_t block_bytes = 0;  // the block alignment, always at least 1
    uint32_t bits_per_sample = 0;
    std::vector<uint8_t> extra;  // cbSize bytes after the 18-byte record
};

bool movie_video_format(const RiffStream& stream, VideoFormat* out);
bool movie_audio_format(const RiffStream& stream, AudioFormat* out);

}  // namespace plat
