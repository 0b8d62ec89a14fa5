// The key table against SDL's own key names: a key SDL reports by its
// scancode must arrive with the PC set-1 scan code the game reads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/input.h"
#include "platform/sdl/sdl_events.h"

namespace {

// One key as expected from the table. The scan code alone does not identify a key: both Ctrl keys
// have 0x1D and the same virtual key, and only the extended flag tells right from left.
struct Expected {
    const char* sdl_name;  // as SDL names the key
    int scan;              // set-1
    bool extended;         // 0xE0 prefix
    int vk;
};

// Set-1 codes as the keyboard's rows give them.
const Expected KEYS[] = {
    {"Escape", 0x01, false, 0x1B},      {"Backspace", 0x0E, false, 0x08},  {"Tab", 0x0F, false, 0x09},
    {"Return", 0x1C, false, 0x0D},      {"Space", 0x39, false, 0x20},      {"CapsLock", 0x3A, false, 0x14},
    {"-", 0x0C, false, 0xBD},           {"=", 0x0D, false, 0xBB},          {"[", 0x1A, false, 0xDB},
    {"]", 0x1B, false, 0xDD},           {"\\", 0x2B, false, 0xDC},         {";", 0x27, false, 0xBA},
    {"'", 0x28, false, 0xDE},           {"`", 0x29, false, 0xC0},          {",", 0x33, false, 0xBC},
    {".", 0x34, false, 0xBE},           {"/", 0x35, false, 0xBF},          {"F1", 0x3B, false, 0x70},
    {"F10", 0x44, false, 0x79},         {"F11", 0x57, false, 0x7A},        {"F12", 0x58, false, 0x7B},
    {"Left Ctrl", 0x1D, false, 0x11},   {"Right Ctrl", 0x1D, true, 0x11},  {"Left Shift", 0x2A, false, 0x10},
    {"Right Shift", 0x36, false, 0x10}, {"Left Alt", 0x38, false, 0x12},   {"Right Alt", 0x38, true, 0x12},
    {"Up", 0x48, true, 0x26},           {"Down", 0x50, true, 0x28},        {"Left", 0x4B, true, 0x25},
    {"Right", 0x4D, true, 0x27},        {"Insert", 0x52, true, 0x2D},      {"Delete", 0x53, true, 0x2E},
    {"Home", 0x47, true, 0x24},         {"End", 0x4F, true, 0x23},         {"PageUp", 0x49, true, 0x21},
    {"PageDown", 0x51, true, 0x22},     {"Pause", 0x45, false, 0x13},      {"Numlock", 0x45, true, 0x90},
    {"PrintScreen", 0x37, true, 0x2C},  {"ScrollLock", 0x46, false, 0x91}, {"Keypad Enter", 0x1C, true, 0x0D},
    {"Keypad /", 0x35, true, 0x6F},     {"Keypad *", 0x37, false, 0x6A},   {"Keypad -", 0x4A, false, 0x6D},
    {"Keypad +", 0x4E, false, 0x6B},    {"Keypad .", 0x53, false, 0x6E},   {"Keypad 0", 0x52, false, 0x60},
    {"Keypad 5", 0x4C, false, 0x65},    {"Keypad 7", 0x47, false, 0x67},   {"Keypad 9", 0x49, false, 0x69},
};

// Goes from name to SDL scancode to table row. SDL numbers its keyboard scancodes by USB HID
// usage, so the scancode serves directly as the lookup key. An unknown name gives scancode 0 and
// ends here as null.
const plat::KeyInfo* key_by_sdl_name(const char* name) {
    const int scancode = plat::sdl_scancode_from_name(name);
    return scancode ? plat::key_find_by_hid_usage(scancode) : nullptr;
}

TEST(SdlKeys, NamedKeysArriveWithTheirSetOneCodes) {
    for (const Expected& e : KEYS) {
        SCOPED_TRACE(e.sdl_name);
        const plat::KeyInfo* key = key_by_sdl_name(e.sdl_name);
        // Has to be an ASSERT, because the lines below dereference the key.
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->scan, e.scan);
        EXPECT_EQ(key->extended, e.extended);
        EXPECT_EQ(key->vk, e.vk);
    }
}

// Set-1 codes run consecutively along each row of the keyboard, so the first code and the position
// give the rest. In the second row E is at index 2: 0x10 + 2 = 0x12. The digit row starts at 1 and
// ends with 0, which therefore gets 0x02 + 9 = 0x0B.
TEST(SdlKeys, LettersAndDigitsFollowTheKeyboardRows) {
    struct Row {
        const char* keys;
        int first_scan;
    };
    const Row rows[] = {{"1234567890", 0x02}, {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    for (const Row& row : rows) {
        for (size_t i = 0; i < std::strlen(row.keys); ++i) {
            // SDL names these keys by a single upper-case character, made here into a terminated
            // string.
            const char name[2] = {row.keys[i], 0};
            SCOPED_TRACE(name);
            const plat::KeyInfo* key = key_by_sdl_name(name);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->scan, row.first_scan + static_cast<int>(i));
            EXPECT_FALSE(key->extended);
            EXPECT_EQ(key->vk, row.keys[i]);  // letters and digits are their own virtual keys
        }
    }
}

// Walks the table itself rather than a list of expectations, so a newly added row is checked
// without any change here.
TEST(SdlKeys, EveryTableRowIsAScancodeSdlKnowsAndOnlyOnce) {
    int count = 0;
    const plat::KeyInfo* table = plat::key_table(&count);
    ASSERT_GT(count, 0);
    std::set<int> usages;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        // SDL answers an empty name for a scancode it does not know.
        EXPECT_STRNE(plat::sdl_scancode_name(table[i].hid_usage), "");
        // The insert reports false for a usage already in the set, which catches two rows claiming
        // the same key.
        EXPECT_TRUE(usages.insert(table[i].hid_usage).second);
        // Compares addresses: the lookup must return this very row, not an equal one elsewhere.
        EXPECT_EQ(plat::key_find_by_hid_usage(table[i].hid_usage), &table[i]);
        // Fails for a code with any bit above the low seven: 0x58 passes, 0x80 would not. The 0xE0
        // prefix therefore has to stay in the extended flag and out of the code.
        EXPECT_EQ(table[i].scan & ~0x7F, 0);  // the game keeps seven bits
    }
}

// The two names fail at different steps. SDL knows Left GUI, but the table has no row for it,
// while the invented name gets no scancode in the first place.
TEST(SdlKeys, KeysOutsideTheTableAreIgnored) {
    EXPECT_EQ(key_by_sdl_name("Left GUI"), nullptr);
    EXPECT_EQ(key_by_sdl_name("no such key"), nullptr);
    // Zero, negative and far too large usages must come back as null, so callers can pass on
    // whatever SDL reports without a range check.
    EXPECT_EQ(plat::key_find_by_hid_usage(0), nullptr);
    EXPECT_EQ(plat::key_find_by_hid_usage(-1), nullptr);
    EXPECT_EQ(plat::key_find_by_hid_usage(100000), nullptr);
    EXPECT_STREQ(plat::sdl_scancode_name(-5), "");
    EXPECT_STREQ(plat::sdl_scancode_name(100000), "");
}

}  // namespace
