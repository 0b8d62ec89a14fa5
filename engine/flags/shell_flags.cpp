// The threads' flags (see shell_flags.h).
#include "engine/flags/shell_flags.h"

std::atomic<int> app_active{1};
std::atomic<int> quit_requested{0};
std::atomic<uint8_t> KeyStateTable[KEY_STATE_ENTRIES];
std::atomic<uint32_t> typed_char{0};
std::atomic<uint32_t> mouse_buttons{0};
std::atomic<int> tick_seen{0};
std::atomic<int> tick_work_enabled{0};
std::atomic<int> no_interrupts{0};
// Plain, unlike the atomics above: reading it from another thread while the game thread advances
// it would be a data race.
int32_t game_clock = 0;
plat::Window* game_window = nullptr;
