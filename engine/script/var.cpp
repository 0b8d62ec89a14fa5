/*
 * Reads and writes script variables through the pointers in script_vars, with one range check
 * shared by all three calls.
 */
#include "engine/script/var.h"

#include "engine/script/script.h"

namespace {

int32_t* var_word(int slot) {
    if (slot < 0 || slot >= SCRIPT_VAR_SLOTS) return nullptr;
    return script_vars.slots[slot];
}

}  // namespace

int32_t var_get(int slot) {
    const int32_t* word = var_word(slot);
    return word ? *word : 0;
}

void var_set(int slot, int32_t value) {
    if (int32_t* word = var_word(slot)) *word = value;
}

void var_add(int slot, int32_t amount) {
    // Added as unsigned so that overflow wraps: 2147483647 plus 1 gives -2147483648.
    if (int32_t* word = var_word(slot))
        *word = static_cast<int32_t>(static_cast<uint32_t>(*word) + static_cast<uint32_t>(amount));
}
