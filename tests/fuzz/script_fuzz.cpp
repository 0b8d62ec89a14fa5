// Fuzzes the script interpreter: the input (bytes 4.. up to the first zero)
// is the script, bytes 0-3 its argument.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/script/script.h"
#include "engine/script/var.h"
#include "game/game_hooks.h"

namespace {

int32_t player_ints[SCRIPT_PERSISTENT_SLOTS];
bool bound = false;

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    if (!bound) {
        script_vars_init(player_ints);
        bound = true;
    }
    int32_t argument;
    std::memcpy(&argument, data, 4);
    std::vector<char> text(data + 4, data + size);
    text.push_back(0);
    script_eval(text.data(), argument);
    return 0;
}
