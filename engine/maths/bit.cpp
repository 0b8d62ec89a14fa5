/*
 * Counts trailing zeros; zero is tested first because countr_zero gives 32.
 */
#include "engine/maths/bit.h"

#include <bit>

int bit_lowest_index(uint32_t x) { return x == 0 ? 0 : std::countr_zero(x); }
