// A small PNG writer for captured frames (8-bit RGB, zlib-compressed).
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// Writes 0x00RRGGBB pixels, row by row. Returns false on any failure.
bool png_write_xrgb(const std::string& path, const uint32_t* pixels, int width, int height);

// The frame hash: FNV-1a 64-bit in four lanes over pixel pairs.
uint64_t frame_hash_xrgb(const uint32_t* pixels, int width, int height);

}  // namespace plat
