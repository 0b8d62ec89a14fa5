/*
 * Builds a PNG in memory from packed 32-bit pixels and writes it out in one go; a second function
 * reduces the same pixel layout to a 64-bit hash. The writer lays out raw scanlines, compresses
 * them as one zlib stream and wraps the result in chunks. The path is opened only once the whole
 * image is ready, so a bad size or a failed compression leaves an existing file as it was.
 */
#include "platform/common/display/png.h"

#include <unistd.h>
#include <zlib.h>

#include <vector>

#include "platform/common/system/setting_file.h"

namespace plat {
namespace {

// High byte first, as PNG wants its integers: 640 (0x280) becomes 00 00 02 80.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length is written.
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    const uLong crc = crc32(0, out->data() + start, static_cast<uInt>(out->size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool png_write_xrgb(const std::string& path, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw;
    // One filter byte and three colour bytes per pixel: 640x480 takes 480 * 1921 = 922080 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            raw.push_back(static_cast<uint8_t>(row[x] >> 16));
            raw.push_back(static_cast<uint8_t>(row[x] >> 8));
            raw.push_back(static_cast<uint8_t>(row[x]));
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    // packed_size went in as the worst-case capacity and came back as the bytes used; without the
    // cut, unused zeros would end up in IDAT.
    packed.resize(packed_size);

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(&ihdr, static_cast<uint32_t>(width));
    put32(&ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    put_chunk(&file, "IHDR", ihdr);
    put_chunk(&file, "IDAT", packed);
    put_chunk(&file, "IEND", {});

    // A FIFO or device in place of a frame's file is refused, never waited on.
    std::string why;
    const int fd = setting_file_open(path, SettingWrite::Truncate, SettingPipes::Refused, &why);
    if (fd < 0) return false;
    const bool ok = setting_file_write(fd, file.data(), file.size(), &why);
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    return close(fd) == 0 && ok;
}

uint64_t frame_hash_xrgb(const uint32_t* pixels, int width, int height) {
    // Four independent FNV-1a lanes over pixel pairs, folded at the end:
    // the same value on every machine, without one long multiply chain.
    constexpr uint64_t PRIME = 0x100000001b3ull;
    uint64_t lane[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9ce484222325cbf2ull, 0x2325cbf29ce48422ull};
    // Only the pixel count enters the hash, not the shape: a 2x8 and a 4x4 frame with the same
    // pixel sequence hash alike.
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int k = 0; k < 4; ++k) {
            const uint64_t word = uint64_t{pixels[i + 2 * k]} | uint64_t{pixels[i + 2 * k + 1]} << 32;
            lane[k] = (lane[k] ^ word) * PRIME;
        }
    }
    // Up to seven leftover pixels go into lane 0 one by one: of 10 pixels, the last two.
    for (; i < n; ++i) lane[0] = (lane[0] ^ pixels[i]) * PRIME;
    uint64_t h = lane[0];
    for (int k = 1; k < 4; ++k) h = (h ^ lane[k]) * PRIME;
    return h;
}

}  // namespace plat
