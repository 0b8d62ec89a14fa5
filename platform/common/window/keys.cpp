// The one key table: SDL scancode (USB HID usage), virtual key, PC set-1
// scan code and typed characters of every key the platform knows.
#include <strings.h>

#include <array>
#include <atomic>
#include <mutex>

#include "platform/common/backend.h"
#include "platform/input.h"

namespace plat {
namespace {

// A row's position is also its slot in row_down, and the lookups hand out pointers into this table
// that key_physical_set turns back into that position. Several rows share a virtual key (both Ctrl
// keys, both Enter keys), and keys that share a scan code differ in the extended flag: 0x1C is
// Enter without it and KpEnter with it. A 0 in the character columns stands for no character.
constexpr KeyInfo KEYS[] = {
    // name, HID usage, VK, set-1 scan, extended, char, shifted char
    {"A", 4, 'A', 0x1E, false, 'a', 'A'},
    {"B", 5, 'B', 0x30, false, 'b', 'B'},
    {"C", 6, 'C', 0x2E, false, 'c', 'C'},
    {"D", 7, 'D', 0x20, false, 'd', 'D'},
    {"E", 8, 'E', 0x12, false, 'e', 'E'},
    {"F", 9, 'F', 0x21, false, 'f', 'F'},
    {"G", 10, 'G', 0x22, false, 'g', 'G'},
    {"H", 11, 'H', 0x23, false, 'h', 'H'},
    {"I", 12, 'I', 0x17, false, 'i', 'I'},
    {"J", 13, 'J', 0x24, false, 'j', 'J'},
    {"K", 14, 'K', 0x25, false, 'k', 'K'},
    {"L", 15, 'L', 0x26, false, 'l', 'L'},
    {"M", 16, 'M', 0x32, false, 'm', 'M'},
    {"N", 17, 'N', 0x31, false, 'n', 'N'},
    {"O", 18, 'O', 0x18, false, 'o', 'O'},
    {"P", 19, 'P', 0x19, false, 'p', 'P'},
    {"Q", 20, 'Q', 0x10, false, 'q', 'Q'},
    {"R", 21, 'R', 0x13, false, 'r', 'R'},
    {"S", 22, 'S', 0x1F, false, 's', 'S'},
    {"T", 23, 'T', 0x14, false, 't', 'T'},
    {"U", 24, 'U', 0x16, false, 'u', 'U'},
    {"V", 25, 'V', 0x2F, false, 'v', 'V'},
    {"W", 26, 'W', 0x11, false, 'w', 'W'},
    {"X", 27, 'X', 0x2D, false, 'x', 'X'},
    {"Y", 28, 'Y', 0x15, false, 'y', 'Y'},
    {"Z", 29, 'Z', 0x2C, false, 'z', 'Z'},
    {"1", 30, '1', 0x02, false, '1', '!'},
    {"2", 31, '2', 0x03, false, '2', '@'},
    {"3", 32, '3', 0x04, false, '3', '#'},
    {"4", 33, '4', 0x05, false, '4', '$'},
    {"5", 34, '5', 0x06, false, '5', '%'},
    {"6", 35, '6', 0x07, false, '6', '^'},
    {"7", 36, '7', 0x08, false, '7', '&'},
    {"8", 37, '8', 0x09, false, '8', '*'},
    {"9", 38, '9', 0x0A, false, '9', '('},
    {"0", 39, '0', 0x0B, false, '0', ')'},
    {"Enter", 40, VK_RETURN, 0x1C, false, 13, 13},
    {"Esc", 41, VK_ESCAPE, 0x01, false, 27, 27},
    {"Backspace", 42, VK_BACK, 0x0E, false, 8, 8},
    {"Tab", 43, VK_TAB, 0x0F, false, 9, 9},
    {"Space", 44, VK_SPACE, 0x39, false, ' ', ' '},
    {"Minus", 45, 0xBD, 0x0C, false, '-', '_'},
    {"Equals", 46, 0xBB, 0x0D, false, '=', '+'},
    {"LeftBracket", 47, 0xDB, 0x1A, false, '[', '{'},
    {"RightBracket", 48, 0xDD, 0x1B, false, ']', '}'},
    {"Backslash", 49, 0xDC, 0x2B, false, '\\', '|'},
    {"Semicolon", 51, 0xBA, 0x27, false, ';', ':'},
    {"Apostrophe", 52, 0xDE, 0x28, false, '\'', '"'},
    {"Grave", 53, 0xC0, 0x29, false, '`', '~'},
    {"Comma", 54, 0xBC, 0x33, false, ',', '<'},
    {"Period", 55, 0xBE, 0x34, false, '.', '>'},
    {"Slash", 56, 0xBF, 0x35, false, '/', '?'},
    {"CapsLock", 57, 0x14, 0x3A, false, 0, 0},
    {"F1", 58, 0x70, 0x3B, false, 0, 0},
    {"F2", 59, 0x71, 0x3C, false, 0, 0},
    {"F3", 60, 0x72, 0x3D, false, 0, 0},
    {"F4", 61, 0x73, 0x3E, false, 0, 0},
    {"F5", 62, 0x74, 0x3F, false, 0, 0},
    {"F6", 63, 0x75, 0x40, false, 0, 0},
    {"F7", 64, 0x76, 0x41, false, 0, 0},
    {"F8", 65, 0x77, 0x42, false, 0, 0},
    {"F9", 66, 0x78, 0x43, false, 0, 0},
    {"F10", 67, 0x79, 0x44, false, 0, 0},
    {"F11", 68, 0x7A, 0x57, false, 0, 0},
    {"F12", 69, 0x7B, 0x58, false, 0, 0},
    {"PrintScreen", 70, 0x2C, 0x37, true, 0, 0},
    {"ScrollLock", 71, 0x91, 0x46, false, 0, 0},
    {"Pause", 72, VK_PAUSE, 0x45, false, 0, 0},
    {"Insert", 73, 0x2D, 0x52, true, 0, 0},
    {"Home", 74, 0x24, 0x47, true, 0, 0},
    {"PageUp", 75, 0x21, 0x49, true, 0, 0},
    {"Delete", 76, 0x2E, 0x53, true, 0, 0},
    {"End", 77, 0x23, 0x4F, true, 0, 0},
    {"PageDown", 78, 0x22, 0x51, true, 0, 0},
    {"Right", 79, VK_RIGHT, 0x4D, true, 0, 0},
    {"Left", 80, VK_LEFT, 0x4B, true, 0, 0},
    {"Down", 81, VK_DOWN, 0x50, true, 0, 0},
    {"Up", 82, VK_UP, 0x48, true, 0, 0},
    {"NumLock", 83, 0x90, 0x45, true, 0, 0},
    {"KpDivide", 84, 0x6F, 0x35, true, '/', '/'},
    {"KpMultiply", 85, 0x6A, 0x37, false, '*', '*'},
    {"KpMinus", 86, 0x6D, 0x4A, false, '-', '-'},
    {"KpPlus", 87, 0x6B, 0x4E, false, '+', '+'},
    {"KpEnter", 88, VK_RETURN, 0x1C, true, 13, 13},
    {"Kp1", 89, 0x61, 0x4F, false, '1', '1'},
    {"Kp2", 90, 0x62, 0x50, false, '2', '2'},
    {"Kp3", 91, 0x63, 0x51, false, '3', '3'},
    {"Kp4", 92, 0x64, 0x4B, false, '4', '4'},
    {"Kp5", 93, 0x65, 0x4C, false, '5', '5'},
    {"Kp6", 94, 0x66, 0x4D, false, '6', '6'},
    {"Kp7", 95, 0x67, 0x47, false, '7', '7'},
    {"Kp8", 96, 0x68, 0x48, false, '8', '8'},
    {"Kp9", 97, 0x69, 0x49, false, '9', '9'},
    {"Kp0", 98, 0x60, 0x52, false, '0', '0'},
    {"KpPeriod", 99, 0x6E, 0x53, false, '.', '.'},
    {"LCtrl", 224, VK_CONTROL, 0x1D, false, 0, 0},
    {"LShift", 225, VK_SHIFT, 0x2A, false, 0, 0},
    {"LAlt", 226, VK_MENU, 0x38, false, 0, 0},
    {"RCtrl", 228, VK_CONTROL, 0x1D, true, 0, 0},
    {"RShift", 229, VK_SHIFT, 0x36, false, 0, 0},
    {"RAlt", 230, VK_MENU, 0x38, true, 0, 0},
};
// Taken from the table, so a new row also gets its slot in row_down.
constexpr int KEY_COUNT = static_cast<int>(sizeof KEYS / sizeof KEYS[0]);

// Aliases accepted by the input script, for the generic modifier names.
struct KeyAlias {
    const char* alias;
    // Has to be a name in KEYS, since key_find_by_name goes on to search for it there.
    const char* name;
};
constexpr KeyAlias ALIASES[] = {
    {"Ctrl", "LCtrl"}, {"Shift", "LShift"}, {"Alt", "LAlt"}, {"Escape", "Esc"}, {"Return", "Enter"}};

// Held for every write to row_down and vk_down_count, so that the flags and the counts change
// together. key_async_down reads the counts without it.
std::mutex key_mutex;
std::array<bool, KEY_COUNT> row_down{};
// How many physical keys of each virtual key are held. LShift and RShift together make VK_SHIFT 2;
// letting one go leaves 1, so Shift still reads as down.
std::array<std::atomic<int>, 256> vk_down_count{};

}  // namespace

const KeyInfo* key_table(int* count) {
    if (count) *count = KEY_COUNT;
    return KEYS;
}

// Ignores case and swaps an alias for its real name before the search: "ctrl" becomes "LCtrl" and
// finds the row with usage 224. Null for a null or unknown name.
const KeyInfo* key_find_by_name(const char* name) {
    if (!name) return nullptr;
    for (const KeyAlias& a : ALIASES) {
        // The loop runs on with the new name. No target here is itself an alias, so at most one
        // swap happens; an alias pointing to a later alias would be followed too.
        if (strcasecmp(a.alias, name) == 0) name = a.name;
    }
    for (const KeyInfo& k : KEYS) {
        if (strcasecmp(k.name, name) == 0) return &k;
    }
    return nullptr;
}

// Searches instead of indexing because the usages have gaps (none at 50, nor from 100 to 223).
// Null for a usage not in the table.
const KeyInfo* key_find_by_hid_usage(int hid_usage) {
    for (const KeyInfo& k : KEYS) {
        if (k.hid_usage == hid_usage) return &k;
    }
    return nullptr;
}

// Returns whether the key was down before the call, so a caller can tell a first press (false)
// from a repeated one (true).
bool key_physical_set(const KeyInfo* key, bool down) {
    if (!key) return false;
    // The distance from the table's start, so key has to be a pointer into KEYS as the lookups
    // return it, not a copy of a row.
    const auto row = static_cast<size_t>(key - KEYS);
    if (row >= row_down.size()) return false;
    std::lock_guard<std::mutex> lock(key_mutex);
    const bool was = row_down[row];
    // Only a change of state moves the count. If repeats counted, three downs and one up would
    // leave 2 and the key would read as held.
    if (was != down) {
        row_down[row] = down;
        vk_down_count[static_cast<size_t>(key->vk & 0xFF)] += down ? 1 : -1;
    }
    return was;
}

// Clears flags and counts under one lock. The key-up of a key held at that moment then finds its
// flag already false and changes nothing, so the count does not fall to -1.
void key_state_clear_all() {
    std::lock_guard<std::mutex> lock(key_mutex);
    row_down.fill(false);
    for (auto& c : vk_down_count) c = 0;
}

bool key_async_down(int vk) {
    if (vk < 0 || vk > 255) return false;
    // Relaxed order is enough: the count is read on its own and no other data is reached through
    // it.
    return vk_down_count[static_cast<size_t>(vk)].load(std::memory_order_relaxed) > 0;
}

}  // namespace plat
