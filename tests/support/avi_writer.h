// A small RIFF writer for AVI files of exact layouts: streams with their
// header words and format records, and the 'movi' chunks in the order
// given (optionally grouped in 'rec ' lists), so tests can build the cases
// an encoder never writes (empty chunks, part blocks, cut-off files).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct AviStream {
    std::string type;  // "vids" or "auds"
    std::string handler = std::string(4, '\0');
    uint32_t initial_frames = 0;
    uint32_t scale = 1;
    uint32_t rate = 15;
    uint32_t length = 0;
    uint32_t sample_size = 0;
    std::string format;  // the 'strf' bytes
};

struct AviChunk {
    int stream = 0;
    std::string kind;  // "dc", "db", "wb"
    std::string data;
    bool in_rec_list = false;  // wrapped in a LIST 'rec ' of its own
};

struct AviLayout {
    std::vector<AviStream> streams;
    std::vector<AviChunk> chunks;
};

std::string avi_bytes(const AviLayout& layout);

// BITMAPINFOHEADER (+ colour table of 0x00RRGGBB entries, stored blue,
// green, red, 0).
std::string avi_bitmap_format(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                              const std::vector<uint32_t>& palette = {});
// WAVEFORMATEX with cbSize = extra's length.
std::string avi_wave_format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits,
                            const std::string& extra = "");
// IMA ADPCM, 22050 Hz stereo, 1024-byte blocks of 1017 sample frames.
std::string avi_ima_format();
// A sound stream of that format, one block a sample.
AviStream avi_ima_stream(uint32_t initial_frames = 0);
// One IMA ADPCM block of silence (predictors 0, step indices 0, zero codes).
std::string avi_ima_silent_block(uint32_t bytes = 1024);

// Uncompressed pictures as stored: bottom-up rows padded to 4 bytes;
// pixel(x, y) gives the picture's pixel with y = 0 at the top.
std::string avi_rgb555_frame(int width, int height, const std::function<uint16_t(int, int)>& pixel);
std::string avi_pal8_frame(int width, int height, const std::function<uint8_t(int, int)>& pixel);

// The little-endian bytes of a word.
std::string le16(uint32_t v);
std::string le32(uint32_t v);

}  // namespace test_support
