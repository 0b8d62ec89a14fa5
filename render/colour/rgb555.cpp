/*
 * Packs and unpacks 5-bit colour channels and sums them with weights in 16.16 fixed point.
 */
#include "render/colour/rgb555.h"

#include <algorithm>

namespace {

constexpr int32_t CHANNEL_MAX = 255;

int32_t channel_5bit(uint16_t colour, int shift) { return (colour >> shift) & 0x1F; }

constexpr int CHANNEL_SHIFT[3] = {10, 5, 0};

}  // namespace

// Channels must already be 0..255, as nothing is masked: a blue of 256 would set green's lowest
// bit.
uint16_t rgb555_pack(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

void rgb555_unpack(uint16_t colour, int32_t out[3]) {
    for (int c = 0; c < 3; ++c) out[c] = channel_5bit(colour, CHANNEL_SHIFT[c]) << 19;
}

void rgb555_accumulate(uint16_t colour, int32_t weight, int32_t acc[3]) {
    for (int c = 0; c < 3; ++c) {
        // Unsigned arithmetic makes an overflow wrap instead of being undefined. A weight of 65536
        // counts as one: 31 gives 248 << 16.
        const uint32_t add =
            static_cast<uint32_t>(channel_5bit(colour, CHANNEL_SHIFT[c])) * static_cast<uint32_t>(weight) * 8u;
        acc[c] = static_cast<int32_t>(static_cast<uint32_t>(acc[c]) + add);
    }
}

uint16_t rgb555_pack_clamped(const int32_t acc[3]) {
    int32_t channel[3];
    for (int c = 0; c < 3; ++c) channel[c] = std::clamp(acc[c] >> 16, 0, CHANNEL_MAX);
    return rgb555_pack(channel[0], channel[1], channel[2]);
}

uint32_t pixel_pair(uint32_t pixel) { return (pixel & 0xFFFFu) * 0x10001u; }
