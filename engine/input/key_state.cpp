// The key-state table's presses, kept until a reader has seen them.
#include "engine/input/key_state.h"

#include <atomic>

#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"

namespace {

// Never seen by a reader: a released press that has lived through one
// drain of the tick queue; the next drain forgets it.
constexpr uint8_t KEY_PRESS_AGED = 0x04;
constexpr uint8_t KEY_READ_BITS = KEY_HELD | KEY_NEW_PRESS;

bool in_table(int entry) { return entry >= 0 && entry < KEY_STATE_ENTRIES; }

// A press whose key went up before a reader used it.
bool released_press(uint8_t v) { return (v & KEY_NEW_PRESS) != 0 && (v & KEY_HELD) == 0; }

// Replaces the entry by next(entry) in one step against the other thread;
// gives the value it replaced.
template <typename Next>
uint8_t entry_update(std::atomic<uint8_t>& entry, Next next) {
    uint8_t v = entry.load();
    while (!entry.compare_exchange_weak(v, next(v))) {}
    return v;
}

}  // namespace

void key_state_down(int entry, bool repeat) {
    if (!in_table(entry)) return;
    KeyStateTable[entry].store(repeat ? KEY_HELD : KEY_HELD | KEY_NEW_PRESS);
}

void key_state_up(int entry) {
    if (!in_table(entry)) return;
    entry_update(KeyStateTable[entry], [](uint8_t v) { return static_cast<uint8_t>(v & KEY_NEW_PRESS); });
}

uint8_t key_state_read(int entry) {
    if (!in_table(entry)) return 0;
    const uint8_t v = entry_update(KeyStateTable[entry], [](uint8_t v) { return released_press(v) ? uint8_t{0} : v; });
    return static_cast<uint8_t>(v & KEY_READ_BITS);
}

void key_state_take_press(int entry) {
    if (!in_table(entry)) return;
    KeyStateTable[entry].fetch_and(static_cast<uint8_t>(~(KEY_NEW_PRESS | KEY_PRESS_AGED)));
}

void key_state_age_presses() {
    for (std::atomic<uint8_t>& entry : KeyStateTable) {
        if (!released_press(entry.load())) continue;
        entry_update(entry, [](uint8_t v) {
            if (!released_press(v)) return v;
            return (v & KEY_PRESS_AGED) ? uint8_t{0} : static_cast<uint8_t>(v | KEY_PRESS_AGED);
        });
    }
}

void keys_clear_all() {
    for (auto& entry : KeyStateTable) entry.store(0);
}
