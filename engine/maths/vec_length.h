// The vector-length table walk shared by the 2-D and 3-D table lengths;
// inline, since it runs per vertex.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/maths/fix.h"
#include "engine/maths/wrap.h"

namespace vec_length_detail {

constexpr int CELL_SHIFT = 24;          // the cell is bits 24..29 after normalising
constexpr int NORMALISED_TOP_BIT = 29;  // the major component lands in [2^29, 2^30)
constexpr int64_t CELL_HALF = 1 << (CELL_SHIFT - 1);
constexpr int ENTRY_SHIFT = 15;
constexpr uint32_t ENTRY_MINOR_SHIFT_MASK = 3;

}  // namespace vec_length_detail

// The table length of (x, y), fast or with the first-order correction.
// Components of 2^30 and more (the table's limit) are measured at a half
// or a quarter of their size and the result is scaled back up, saturating
// at the top.
template <bool PRECISE>
inline Fixed vec_table_length(Fixed x, Fixed y) {
    using namespace vec_length_detail;
    const uint32_t ax = abs_u32(x);
    const uint32_t ay = abs_u32(y);
    const bool zero = (ax | ay) == 0;
    // A zero vector walks the table as (1, 0) and answers 0 at the end,
    // which keeps the walk free of branches on random data.
    uint32_t major = std::max(ax, ay) | static_cast<uint32_t>(zero);
    uint32_t minor = std::min(ax, ay);
    int shift = NORMALISED_TOP_BIT - (31 - std::countl_zero(major));
    int scale_up = 0;
    if (shift < 0) {
        scale_up = -shift;
        major >>= scale_up;
        minor >>= scale_up;
        shift = 0;
    }
    major <<= shift;
    minor <<= shift;
    const uint32_t major_cell = major >> CELL_SHIFT;
    const uint32_t minor_cell = minor >> CELL_SHIFT;
    const uint32_t entry = VEC_LENGTH_TABLE[major_cell - VEC_LENGTH_MAJOR_FIRST][minor_cell];
    int64_t sum = static_cast<int64_t>(entry) << ENTRY_SHIFT;
    if constexpr (PRECISE) {
        const int k = static_cast<int>(entry & ENTRY_MINOR_SHIFT_MASK);
        sum += static_cast<int64_t>(major - (major_cell << CELL_SHIFT)) - CELL_HALF;
        sum += (static_cast<int64_t>(minor - (minor_cell << CELL_SHIFT)) - CELL_HALF) >> k;
    }
    return zero ? 0 : fix_saturate((sum >> shift) << scale_up);
}
