/*
 * Converts a frame to packed 0x00RRGGBB pixels from the first source that fits: ready 32-bit
 * pixels are copied, 16-bit and 8-bit ones go through a lookup table, and anything else gives
 * black. Source rows of the table paths are pitch bytes apart, while output rows follow each other
 * without gaps, so out needs room for width times height values.
 */
#include "platform/common/display/present.h"

#include <array>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// The top bits are repeated at the bottom so that the full range is reached: 31 gives 248 | 7 =
// 255, where a plain shift would stop at 248.
uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }

uint32_t pixel16_to_xrgb(uint16_t p, bool rgb565) {
    if (rgb565) return expand5(p >> 11) << 16 | expand6((p >> 5) & 63) << 8 | expand5(p & 31);
    // The top bit of a 555 pixel is masked off and has no effect on the colour.
    return expand5((p >> 10) & 31) << 16 | expand5((p >> 5) & 31) << 8 | expand5(p & 31);
}

std::vector<uint32_t> make_pixel16_table(bool rgb565) {
    std::vector<uint32_t> t(65536);
    for (uint32_t p = 0; p < 65536; ++p) t[p] = pixel16_to_xrgb(static_cast<uint16_t>(p), rgb565);
    return t;
}

// 16-bit pixels reach the screen through a table of all 65536 values, built
// once (any thread may be the first to convert).
const std::vector<uint32_t>& pixel16_table(bool rgb565) {
    // The first call builds both tables, whichever format it asks for, at 256 KiB each.
    static const std::vector<uint32_t> table555 = make_pixel16_table(false);
    static const std::vector<uint32_t> table565 = make_pixel16_table(true);
    return rgb565 ? table565 : table555;
}

void convert_rows16(const PresentFrame& f, uint32_t* out) {
    const uint32_t* table = pixel16_table(f.rgb565).data();
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.pitch);
        uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(f.width);
        for (int x = 0; x < f.width; ++x) {
            uint16_t p;
            // Copied rather than read through a uint16_t pointer, since an odd pitch or base
            // address would make that read misaligned.
            std::memcpy(&p, row + 2 * x, 2);
            dst[x] = table[p];
        }
    }
}

void convert_rows8(const PresentFrame& f, uint32_t* out) {
    // Starts as all black, which is what every index shows when the frame has no palette.
    std::array<uint32_t, 256> table{};
    if (f.palette_rgb) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* c = f.palette_rgb + 3 * i;
            table[i] = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
        }
    }
    for (int y = 0; y < f.height; ++y) {
        const uint8_t* row = f.pixels + static_cast<size_t>(y) * static_cast<size_t>(f.pitch);
        uint32_t* dst = out + static_cast<size_t>(y) * static_cast<size_t>(f.width);
        for (int x = 0; x < f.width; ++x) dst[x] = table[row[x]];
    }
}

}  // namespace

void present_to_xrgb(const PresentFrame& frame, uint32_t* out) {
    const size_t count = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
    if (frame.xrgb) {
        // This source is taken as packed; pitch is not applied to it.
        std::memcpy(out, frame.xrgb, count * sizeof(uint32_t));
    } else if (frame.pixels && frame.bpp == 16) {
        convert_rows16(frame, out);
    } else if (frame.pixels && frame.bpp == 8) {
        convert_rows8(frame, out);
    } else {
        std::memset(out, 0, count * sizeof(uint32_t));
    }
}

}  // namespace plat
