/*
 * Writes a picture as a PNG by building the whole file in memory and saving it in one go. The
 * pixel rows are laid out with a filter byte each, compressed as one zlib stream, and wrapped with
 * the header and end marker as chunks. Compression is finished before the file is opened, so a
 * failure there leaves an existing file untouched.
 */
#include "tests/support/png_writer.h"

#include <zlib.h>

#include <cstdio>

namespace {

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length covers the data alone, while the checksum covers type and data; hence start is taken
// after the length is written.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_u32_be(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32_be(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

// rgb must hold at least width x height x 3 bytes. A 2 x 2 picture becomes 14 raw bytes: two rows
// of one filter byte and six colour bytes.
bool png_write_rgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), rgb.begin() + static_cast<ptrdiff_t>(y) * 3 * width,
                   rgb.begin() + static_cast<ptrdiff_t>(y + 1) * 3 * width);
    }
    // Holds the capacity going into compress2 and the actual length coming out, which is why
    // packed is shortened afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(packed_size);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put_u32_be(header, static_cast<uint32_t>(width));
    put_u32_be(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs first so that the file is closed even after a short write, and buffered bytes
    // that fail to reach the disk are reported too.
    return std::fclose(f) == 0 && ok;
}
