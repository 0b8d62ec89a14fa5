// Texel fetches for the drawers. Texture bytes lie where their record put
// them: 16-bit texels of a payload sit at odd addresses as often as not,
// so a texel is read by copying its bytes (one plain load where the
// machine allows unaligned loads), never through a typed pointer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Payload texels are little-endian Colour555 and are drawn as they lie.
static_assert(std::endian::native == std::endian::little, "texels are read in the files' byte order");

// Texel `index` of texels that begin at `texels` (any address).
template <class Pixel>
inline uint32_t texel_load(const void* texels, size_t index) {
    Pixel texel;
    std::memcpy(&texel, static_cast<const uint8_t*>(texels) + index * sizeof(Pixel), sizeof texel);
    return texel;
}

// The address of texel `index`, for a row start.
template <class Pixel>
inline const void* texel_address(const void* texels, size_t index) {
    return static_cast<const uint8_t*>(texels) + index * sizeof(Pixel);
}
