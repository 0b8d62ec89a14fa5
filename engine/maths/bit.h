// Bit positions.
#pragma once

#include <cstdint>

// Index 0..31 of the lowest set bit (the log2 of a power of two); 0 for 0.
int bit_lowest_index(uint32_t x);
