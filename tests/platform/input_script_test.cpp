/*
 * Checks the parser of the headless input script and the key table that it names keys from. A
 * script is text with one event per line, each starting with its tick; parsing gives a list of
 * events in tick order, or an error that names the line. Events point to their key in the table,
 * so the last test checks that the table's names, codes and lookups agree.
 */
#include "platform/headless/input_script.h"

#include <gtest/gtest.h>

namespace {

TEST(InputScript, ParsesEveryEventKindInTickOrder) {
    std::vector<plat::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(plat::input_script_parse(
        "# comment\n\n10 key tap Esc\n5 mouse move 320 240  # trailing\n5 joystick connect 0 1000 0 1000 0 255\n"
        "6 joystick move 500 10 3\n7 joystick buttons 5\n8 mouse down right\n9 key down shift\n11 close\n",
        &ev, &error))
        << error;
    // Eight script lines give nine events, because a tap becomes a key down and a key up one tick
    // later.
    ASSERT_EQ(ev.size(), 9u);
    EXPECT_EQ(ev[0].tick, 5u);
    // The two events of tick 5 keep the order in which the script lists them. The tap at tick 10
    // is written first and still sorts behind them.
    EXPECT_EQ(ev[0].kind, plat::ScriptEventKind::MouseMove);
    EXPECT_EQ(ev[1].kind, plat::ScriptEventKind::JoyConnect);
    EXPECT_EQ(ev[1].arg_count, 6);
    EXPECT_EQ(ev[5].kind, plat::ScriptEventKind::KeyDown);
    // The plain name "shift" finds the left shift key.
    EXPECT_STREQ(ev[5].key->name, "LShift");
    EXPECT_EQ(ev[6].kind, plat::ScriptEventKind::KeyDown);  // tap: down at 10 ...
    EXPECT_EQ(ev[6].key->vk, 0x1B);
    EXPECT_EQ(ev[7].kind, plat::ScriptEventKind::KeyUp);  // ... up at 11, before the close
    EXPECT_EQ(ev[7].tick, 11u);
    EXPECT_EQ(ev[8].kind, plat::ScriptEventKind::Close);
}

TEST(InputScript, AJoystickEventMayNameItsSocket) {
    std::vector<plat::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(
        plat::input_script_parse("1 joystick connect\n2 joystick 2 connect 0 10 0 10\n3 joystick 4 move 1 2\n"
                                 "4 joystick 1 disconnect\n5 joystick 3 buttons 2\n",
                                 &ev, &error))
        << error;
    ASSERT_EQ(ev.size(), 5u);
    // Sockets count from 1 in the script and from 0 in the event, so "joystick 4" becomes 3. A
    // line without a number means the first socket.
    const int sockets[] = {0, 1, 3, 0, 2};
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i].stick, sockets[i]) << i;
    // Four range numbers are enough to connect; the test above gives six, and the first line here
    // gives none.
    EXPECT_EQ(ev[1].arg_count, 4);
    EXPECT_EQ(ev[2].kind, plat::ScriptEventKind::JoyMove);
    EXPECT_EQ(ev[2].args[1], 2);
}

TEST(InputScript, RejectsBadLinesWithTheirNumber) {
    // Covers bad ticks, unknown words and keys, arguments too few or too many, and sockets outside
    // 1 to 4.
    const char* bad[] = {"x key down P",
                         "5 key down NoSuchKey",
                         "5 key press P",
                         "5 mouse move 1",
                         "5 mouse down middle",
                         "5 joystick move",
                         "5 jump",
                         "-1 close",
                         "5 joystick connect 1",
                         "5 close now",
                         "5 joystick 0 connect",
                         "5 joystick 5 move 1 2",
                         "5 joystick 2"};
    for (const char* line : bad) {
        std::vector<plat::ScriptEvent> ev;
        std::string error;
        EXPECT_FALSE(plat::input_script_parse(std::string("1 close\n") + line, &ev, &error)) << line;
        EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
    }
}

TEST(KeyTable, NamesScancodesAndSet1CodesAgree) {
    struct Case {
        const char* name;
        int hid, vk, scan;
        bool extended;
    };
    // Enter and KpEnter share both the virtual key and the scan code; only the extended flag tells
    // them apart.
    const Case cases[] = {{"Esc", 41, 0x1B, 0x01, false},    {"Enter", 40, 0x0D, 0x1C, false},
                          {"P", 19, 'P', 0x19, false},       {"Space", 44, 0x20, 0x39, false},
                          {"Left", 80, 0x25, 0x4B, true},    {"Up", 82, 0x26, 0x48, true},
                          {"LCtrl", 224, 0x11, 0x1D, false}, {"RAlt", 230, 0x12, 0x38, true},
                          {"Pause", 72, 0x13, 0x45, false},  {"KpEnter", 88, 0x0D, 0x1C, true}};
    for (const Case& c : cases) {
        const plat::KeyInfo* k = plat::key_find_by_name(c.name);
        ASSERT_NE(k, nullptr) << c.name;
        // Compares addresses: both lookups must end at the same entry, not at two that look alike.
        EXPECT_EQ(plat::key_find_by_hid_usage(c.hid), k) << c.name;
        EXPECT_EQ(k->vk, c.vk) << c.name;
        EXPECT_EQ(k->scan, c.scan) << c.name;
        EXPECT_EQ(k->extended, c.extended) << c.name;
    }
    int n = 0;
    const plat::KeyInfo* table = plat::key_table(&n);
    for (int i = 0; i < n; ++i) {
        // Each entry must be found again by its own usage number. Two entries with the same number
        // would fail here, as the lookup can return only one of them.
        EXPECT_EQ(plat::key_find_by_hid_usage(table[i].hid_usage), &table[i]) << table[i].name;
        // Set 1 marks a key's release with the top bit, so a code in the table must leave that bit
        // clear.
        EXPECT_LT(table[i].scan, 0x80) << table[i].name;
    }
}

}  // namespace
