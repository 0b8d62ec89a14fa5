/*
 * Holds the objective flags and decodes words into their range: 0x50000 gives 5, 200 gives 127.
 */
#include "world/objects/objective.h"

uint8_t objective_flags[OBJECTIVE_COUNT] = {};

int32_t objective_index_decode(int32_t word) {
    if ((static_cast<uint32_t>(word) >> 16) != 0) word >>= 16;
    if (word < 0) return 0;
    return word < OBJECTIVE_COUNT ? word : OBJECTIVE_COUNT - 1;
}
