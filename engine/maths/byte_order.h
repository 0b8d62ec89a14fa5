// Little-endian words of file data, read without alignment assumptions.
#pragma once

#include <cstdint>

inline uint16_t load_le_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t load_le_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline int32_t load_le_i32(const uint8_t* p) { return static_cast<int32_t>(load_le_u32(p)); }
