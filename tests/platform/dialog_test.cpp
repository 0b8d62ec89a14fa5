// Dialog windows, headless: layout in dialog units, the buttons' click and
// keyboard rules, lazy painting, and the scripted input of a program that
// waits for its input without a timer.
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/dialog/dialog_state.h"
#include "platform/common/dialog/font.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

// 1 and 2 are the Win32 values of IDOK and IDCANCEL; the Esc cases below expect the command of id
// 2.
constexpr int OK_ID = 1, CANCEL_ID = 2, TEXT_ID = 1001;
constexpr const char* CLASS = "DialogTestClass";

// Positions and sizes are in dialog units, not pixels. The static text stands last, so Tab going
// on from Cancel has to pass over it to come back to OK.
const plat::DialogItem ITEMS[] = {
    {plat::DialogItemKind::DefaultPushButton, OK_ID, 5, 30, 50, 14, "OK"},
    {plat::DialogItemKind::PushButton, CANCEL_ID, 65, 30, 50, 14, "Cancel"},
    {plat::DialogItemKind::Static, TEXT_ID, 5, 5, 115, 20, "Some text."},
};
// The last number is the length of ITEMS and has to change with it. 122 x 50 units make a client
// area of 183 x 81 pixels.
const plat::DialogTemplate TEMPLATE = {CLASS, "Dialog Test", 122, 50, ITEMS, 3};

// Filled by proc and shared by the tests. They clear it once the dialog is made, because creation
// already logs a size.
std::vector<std::string> events;

// Logs what reaches the window itself. A press that an enabled button takes does not get here, so
// "lbutton" in the log means that no button wanted it.
intptr_t proc(plat::Window* w, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (msg == plat::WM_COMMAND) events.push_back("command " + std::to_string(plat::command_id(wparam)));
    if (msg == plat::WM_SIZE) {
        events.push_back("size " + std::to_string(plat::size_lparam_width(lparam)) + "x" +
                         std::to_string(plat::size_lparam_height(lparam)));
    }
    if (msg == plat::WM_LBUTTONDOWN) events.push_back("lbutton");
    // The quit is what ends the message_get loops in TearDown, in fresh() and in the scripted
    // test.
    if (msg == plat::WM_DESTROY) plat::post_quit_message(0);
    // The close is posted, not done on the spot. Tests that dispatch their messages directly run
    // no loop, so their dialog stays open after a Cancel and can be used further.
    if (msg == plat::WM_COMMAND && plat::command_id(wparam) == CANCEL_ID) plat::window_post(w, plat::WM_CLOSE, 0, 0);
    return plat::window_default_proc(w, msg, wparam, lparam);
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::window_register_class(CLASS, proc);  // the first test registers it
        // Cleared before the dialog is made, not after: CreationSendsTheClientSize checks the
        // event that creation leaves here.
        events.clear();
        std::string error;
        ASSERT_TRUE(plat::headless::input_script_set("", &error));
        dialog = plat::dialog_create(TEMPLATE);
        ASSERT_NE(dialog, nullptr);
        plat::window_show(dialog);
    }
    void TearDown() override {
        if (!dialog) return;  // closed by the test's own message loop
        // Destroying the dialog makes proc post a quit. The loop below takes it off the queue,
        // with whatever the test left there, such as the WM_CLOSE of a Cancel, so that a later
        // test's loop does not stop at an old quit.
        plat::window_destroy(dialog);
        plat::Message m;
        while (plat::message_get(&m)) plat::message_dispatch(m);  // up to the quit its end posted
    }
    // Coordinates are client pixels. Mouse messages pack x and y into lparam the way WM_SIZE packs
    // width and height, hence size_lparam.
    void send(uint32_t msg, int x, int y) {
        plat::message_dispatch(plat::Message{dialog, msg, 0, plat::size_lparam(x, y)});
    }
    // The lparam of 0 makes each key a first press; an auto-repeat needs KEY_LPARAM_REPEAT and is
    // dispatched by hand in the key table test.
    void key(uint32_t msg, int vk) {
        plat::message_dispatch(plat::Message{dialog, msg, static_cast<uintptr_t>(vk), 0});
    }
    // The dialog made again from the template, its focus on the first
    // button.
    void fresh(const plat::DialogTemplate& t = TEMPLATE) {
        // Needs a live dialog. Its quit is drained before the new one is made, so nothing queued
        // for the old window is still waiting when the new one appears.
        plat::window_destroy(dialog);
        plat::Message m;
        while (plat::message_get(&m)) plat::message_dispatch(m);
        dialog = plat::dialog_create(t);
        ASSERT_NE(dialog, nullptr);
        plat::window_show(dialog);
    }
    // Reads the picture painted last, so window_update has to come first for a change to show.
    // Rows follow one another without a gap: (8, 49) in a picture 183 wide is element 49 * 183 + 8
    // = 8975. The position is not checked against the size.
    static uint32_t pixel_at(int x, int y) {
        const plat::headless::CapturedFrame f = plat::headless::last_dialog_picture();
        return f.xrgb[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
    }
    // A test whose own loop closed the dialog must set this to null, or TearDown would destroy the
    // window a second time.
    plat::Window* dialog = nullptr;
};

// The OK button's pixels: (5, 30) 50 x 14 units is (8, 49) 75 x 23.
constexpr int OK_X = 45, OK_Y = 60, CANCEL_X = 135;

// The pairs fit 6/4 pixels a unit across and 13/8 down. Across, 5 gives 7.5 and so 8; down, 20
// gives 32.5 and so 33, while 50 gives 81.25 and so 81.
TEST(DialogUnits, ConvertWithTheFontsBaseUnitsRoundingHalfUp) {
    const int x_cases[][2] = {{0, 0}, {5, 8}, {50, 75}, {65, 98}, {115, 173}, {122, 183}, {1, 2}, {2, 3}};
    for (const auto& c : x_cases) EXPECT_EQ(plat::dialog_units_to_pixels_x(c[0]), c[1]) << c[0];
    const int y_cases[][2] = {{0, 0}, {5, 8}, {14, 23}, {20, 33}, {30, 49}, {50, 81}, {8, 13}};
    for (const auto& c : y_cases) EXPECT_EQ(plat::dialog_units_to_pixels_y(c[0]), c[1]) << c[0];
}

TEST(DialogTemplates, BadTemplatesMakeNoWindow) {
    // This test has no fixture to register the class. Without it the cases would fail for want of
    // a class, and their own defects would go untested.
    plat::window_register_class(CLASS, proc);
    // In the order of the table: an item given twice, a button whose right edge is at 100 + 50 =
    // 150 in a width of 122, an item of no width, no items, a dialog 5000 units wide, and a class
    // nobody registered.
    const plat::DialogItem twice[] = {ITEMS[0], ITEMS[0]};
    const plat::DialogItem outside[] = {{plat::DialogItemKind::PushButton, 1, 100, 30, 50, 14, "X"}};
    const plat::DialogItem empty_size[] = {{plat::DialogItemKind::Static, 1, 0, 0, 0, 10, "X"}};
    const plat::DialogTemplate bad[] = {
        {CLASS, "t", 122, 50, twice, 2}, {CLASS, "t", 122, 50, outside, 1}, {CLASS, "t", 122, 50, empty_size, 1},
        {CLASS, "t", 122, 50, ITEMS, 0}, {CLASS, "t", 5000, 50, ITEMS, 3},  {"NoSuchClass", "t", 122, 50, ITEMS, 3},
    };
    for (const plat::DialogTemplate& t : bad) EXPECT_EQ(plat::dialog_create(t), nullptr) << t.class_name;
}

TEST_F(DialogTest, CreationSendsTheClientSize) { EXPECT_EQ(events, std::vector<std::string>{"size 183x81"}); }

TEST_F(DialogTest, AClickIsADownAndUpOverTheSameEnabledButton) {
    events.clear();
    send(plat::WM_LBUTTONDOWN, OK_X, OK_Y);
    send(plat::WM_LBUTTONUP, OK_X, OK_Y);
    EXPECT_EQ(events, std::vector<std::string>{"command 1"});
    events.clear();
    // Dragged off before the release: no click.
    send(plat::WM_LBUTTONDOWN, OK_X, OK_Y);
    // (1, 1) lies outside all three items, whose nearest corner is at (8, 8).
    send(plat::WM_MOUSEMOVE, 1, 1);
    send(plat::WM_LBUTTONUP, 1, 1);
    // Pressed on one button and released on the other: no click either.
    send(plat::WM_LBUTTONDOWN, OK_X, OK_Y);
    send(plat::WM_LBUTTONUP, CANCEL_X, OK_Y);
    // Covers both cases above. It also shows that the button kept the presses to itself, as proc
    // would have logged "lbutton".
    EXPECT_TRUE(events.empty());
    // A disabled button leaves the press to the window.
    ASSERT_TRUE(plat::dialog_enable_item(dialog, OK_ID, false));
    send(plat::WM_LBUTTONDOWN, OK_X, OK_Y);
    send(plat::WM_LBUTTONUP, OK_X, OK_Y);
    // The press is logged as the window's own, and the release adds no command.
    EXPECT_EQ(events, std::vector<std::string>{"lbutton"});
}

TEST_F(DialogTest, SpacePressesTheFocusedButtonAndAClickMovesTheFocus) {
    events.clear();
    key(plat::WM_KEYDOWN, plat::VK_SPACE);
    key(plat::WM_KEYUP, plat::VK_SPACE);
    EXPECT_EQ(events, std::vector<std::string>{"command 1"});
    events.clear();
    // The focus does not help a disabled button: both halves of the key press are sent and no
    // command follows.
    ASSERT_TRUE(plat::dialog_enable_item(dialog, OK_ID, false));
    key(plat::WM_KEYDOWN, plat::VK_SPACE);
    key(plat::WM_KEYUP, plat::VK_SPACE);
    EXPECT_TRUE(events.empty());
    // Disabled while Space holds it: the release clicks nothing after it
    // comes back.
    ASSERT_TRUE(plat::dialog_enable_item(dialog, OK_ID, true));
    key(plat::WM_KEYDOWN, plat::VK_SPACE);
    // Disabling has to cancel the hold for good. If the button merely ignored keys while disabled,
    // the release after it is enabled again would still click.
    plat::dialog_enable_item(dialog, OK_ID, false);
    plat::dialog_enable_item(dialog, OK_ID, true);
    key(plat::WM_KEYUP, plat::VK_SPACE);
    EXPECT_TRUE(events.empty());
    send(plat::WM_LBUTTONDOWN, CANCEL_X, OK_Y);
    send(plat::WM_LBUTTONUP, CANCEL_X, OK_Y);
    // The click itself sent "command 2". It is dropped here so that the one checked below can come
    // from Space alone, which shows that the focus moved.
    events.clear();
    key(plat::WM_KEYDOWN, plat::VK_SPACE);
    key(plat::WM_KEYUP, plat::VK_SPACE);
    EXPECT_EQ(events, std::vector<std::string>{"command 2"});
}

// The keys of a dialog of the period, each case on a new dialog (focus on
// OK, the default button): a key is "down" or "up", "+rep" an auto-repeat;
// "shift" holds Shift for the rest of the case.
TEST_F(DialogTest, EnterEscAndTabWorkAsInADialogOfThePeriod) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> keys;
        std::vector<int> disabled;
        std::vector<std::string> commands;
    };
    // Neither is a key code. SHIFT is a marker outside their range, and REPEAT is a bit above
    // them, so it can be joined to a key and masked off again.
    constexpr int SHIFT = -1, REPEAT = 0x1000;
    const Case cases[] = {
        {"Enter clicks the default button", {{"down", plat::VK_RETURN}}, {}, {"command 1"}},
        {"Enter follows the focus", {{"down", plat::VK_TAB}, {"down", plat::VK_RETURN}}, {}, {"command 2"}},
        {"Tab wraps past the static text",
         {{"down", plat::VK_TAB}, {"down", plat::VK_TAB}, {"down", plat::VK_RETURN}},
         {},
         {"command 1"}},
        {"Shift+Tab goes back round",
         {{"down", SHIFT}, {"down", plat::VK_TAB}, {"down", plat::VK_RETURN}},
         {},
         {"command 2"}},
        {"Esc is Cancel", {{"down", plat::VK_ESCAPE}}, {}, {"command 2"}},
        {"Esc with Cancel disabled does nothing", {{"down", plat::VK_ESCAPE}}, {CANCEL_ID}, {}},
        {"a disabled default is not clicked", {{"down", plat::VK_RETURN}}, {OK_ID}, {}},
        {"Tab skips a disabled button",
         {{"down", plat::VK_TAB}, {"down", plat::VK_TAB}, {"down", plat::VK_RETURN}},
         {OK_ID},
         {"command 2"}},
        {"an auto-repeated Enter does nothing", {{"down", plat::VK_RETURN | REPEAT}}, {}, {}},
        {"keys wait while Space holds a button",
         {{"down", plat::VK_SPACE}, {"down", plat::VK_RETURN}, {"down", plat::VK_ESCAPE}, {"up", plat::VK_SPACE}},
         {},
         {"command 1"}},
        {"a key-up does nothing", {{"up", plat::VK_RETURN}, {"up", plat::VK_ESCAPE}}, {}, {}},
    };
    const plat::KeyInfo* shift = plat::key_find_by_name("LShift");
    for (const Case& c : cases) {
        fresh();
        // With OK disabled, two Tabs still end on Cancel, the one button left to take the focus,
        // so Enter gives "command 2".
        for (int id : c.disabled) plat::dialog_enable_item(dialog, id, false);
        events.clear();
        for (const auto& [how, vk] : c.keys) {
            // Has to come before the REPEAT test: -1 has all its bits set, so it would pass for a
            // repeated key and be dispatched as one.
            if (vk == SHIFT) {
                plat::key_physical_set(shift, true);
                continue;
            }
            const intptr_t repeat = vk & REPEAT ? plat::KEY_LPARAM_REPEAT : 0;
            const uint32_t msg = std::string(how) == "down" ? plat::WM_KEYDOWN : plat::WM_KEYUP;
            plat::message_dispatch(plat::Message{dialog, msg, static_cast<uintptr_t>(vk & ~REPEAT), repeat});
        }
        // Done after each case, whether it held Shift or not; a Shift left down would turn the
        // Tabs of the next case backwards.
        plat::key_physical_set(shift, false);
        EXPECT_EQ(events, c.commands) << c.what;
    }
}

// The button Enter would click wears the black default frame.
TEST_F(DialogTest, TheDefaultFrameFollowsTheFocus) {
    // Painting waits for an update, so each look at the pixels needs one before it. The points are
    // the top left corners of the two buttons.
    plat::window_update(dialog);
    EXPECT_EQ(pixel_at(8, 49), 0x000000u);   // OK's outer frame
    EXPECT_EQ(pixel_at(98, 49), 0xFFFFFFu);  // Cancel raised, no frame
    key(plat::WM_KEYDOWN, plat::VK_TAB);
    plat::window_update(dialog);
    EXPECT_EQ(pixel_at(8, 49), 0xFFFFFFu);
    EXPECT_EQ(pixel_at(98, 49), 0x000000u);
}

// The marks stand at the start and in the middle of a label. The doubled ampersand of the static
// text marks nothing, so F has no button to click.
const plat::DialogItem MNEMONIC_ITEMS[] = {
    {plat::DialogItemKind::DefaultPushButton, OK_ID, 5, 30, 50, 14, "&Retry"},
    {plat::DialogItemKind::PushButton, CANCEL_ID, 65, 30, 50, 14, "Can&cel"},
    {plat::DialogItemKind::Static, TEXT_ID, 5, 5, 115, 20, "Fish && chips"},
};
const plat::DialogTemplate MNEMONIC_TEMPLATE = {CLASS, "Dialog Test", 122, 50, MNEMONIC_ITEMS, 3};

// A marked letter clicks its button with Alt or without; an unmarked one,
// a disabled button's letter or a static text's do nothing.
TEST_F(DialogTest, AButtonsMarkedLetterClicksIt) {
    fresh(MNEMONIC_TEMPLATE);
    events.clear();
    key(plat::WM_KEYDOWN, 'R');
    // WM_SYSKEYDOWN is how a key arrives while Alt is held. The key code is a capital C and the
    // label marks a small c, so the match must ignore case.
    key(plat::WM_SYSKEYDOWN, 'C');
    key(plat::WM_KEYDOWN, 'X');
    key(plat::WM_KEYDOWN, 'F');
    plat::dialog_enable_item(dialog, OK_ID, false);
    key(plat::WM_KEYDOWN, 'R');
    // R gives 1 and Alt+C gives 2. X is marked nowhere, F belongs to the static text, and the
    // second R finds its button disabled.
    EXPECT_EQ(events, (std::vector<std::string>{"command 1", "command 2"}));
}

TEST(DialogLabels, AnAmpersandMarksTheNextLetterAndTwoShowOne) {
    struct Case {
        const char* text;
        const char* shown;
        // An index into the shown text, not the source: in "Can&cel" the c is at 4, but at 3 once
        // the mark is gone. With no mark it is npos and the mnemonic is 0.
        size_t underline;
        char mnemonic;
    };
    // Read from the left: in "&&&Yes" the first two show one ampersand and the third marks Y, now
    // at index 1. In "&A&B" the first mark wins and the second is just removed. An ampersand at
    // the very end marks nothing and is shown.
    const Case cases[] = {
        {"&Retry", "Retry", 0, 'R'},
        {"Can&cel", "Cancel", 3, 'c'},
        {"OK", "OK", std::string::npos, 0},
        {"A&&B", "A&B", std::string::npos, 0},
        {"&&&Yes", "&Yes", 1, 'Y'},
        {"end&", "end&", std::string::npos, 0},
        {"&A&B", "AB", 0, 'A'},
    };
    for (const Case& c : cases) {
        const plat::DialogLabel label = plat::dialog_label(c.text);
        EXPECT_EQ(label.text, c.shown) << c.text;
        EXPECT_EQ(label.underline, c.underline) << c.text;
        EXPECT_EQ(plat::dialog_mnemonic(c.text), c.mnemonic) << c.text;
    }
}

TEST_F(DialogTest, ItemsKeepTheirTextAndStateAndUnknownIdsFail) {
    EXPECT_EQ(plat::dialog_item_text(dialog, TEXT_ID), "Some text.");
    EXPECT_TRUE(plat::dialog_set_item_text(dialog, OK_ID, "Reboot"));
    EXPECT_EQ(plat::dialog_item_text(dialog, OK_ID), "Reboot");
    EXPECT_FALSE(plat::dialog_set_item_text(dialog, 77, "x"));
    // The result tells whether the item exists, not its state: disabling a known button returns
    // true in the tests above.
    EXPECT_FALSE(plat::dialog_enable_item(dialog, 77, false));
    // An unknown id reads the same as a disabled item here.
    EXPECT_FALSE(plat::dialog_item_enabled(dialog, 77));
    EXPECT_EQ(plat::dialog_item_text(dialog, 77), "");
    EXPECT_TRUE(plat::dialog_item_enabled(dialog, CANCEL_ID));
}

uint32_t pixel(const plat::headless::CapturedFrame& f, int x, int y) {
    return f.xrgb[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
}

// The rectangle has to lie inside the picture, as nothing is clipped.
int count_colour(const plat::headless::CapturedFrame& f, int x0, int y0, int w, int h, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) n += pixel(f, x, y) == colour;
    }
    return n;
}

TEST_F(DialogTest, ChangesArePaintedOnceAtTheNextUpdate) {
    const uint64_t shown = plat::headless::last_dialog_picture().index;
    plat::dialog_set_item_text(dialog, TEXT_ID, "One");
    plat::dialog_set_item_text(dialog, TEXT_ID, "Two");
    plat::dialog_enable_item(dialog, OK_ID, false);
    // Three changes so far and still the old picture; the first update below paints them together
    // and the second finds nothing to do, hence one more in the index.
    EXPECT_EQ(plat::headless::last_dialog_picture().index, shown);
    plat::window_update(dialog);
    plat::window_update(dialog);  // nothing changed since
    const plat::headless::CapturedFrame f = plat::headless::last_dialog_picture();
    EXPECT_EQ(f.index, shown + 1);
    ASSERT_EQ(f.width, 183);
    ASSERT_EQ(f.height, 81);
    // The disabled OK's face holds grey and light text, no black; the
    // enabled Cancel's holds black text.
    EXPECT_EQ(count_colour(f, 11, 52, 69, 17, 0x000000), 0);
    // The area is the 75 x 23 button less 3 pixels on each side, from (8 + 3, 49 + 3), so frame
    // and edges are not counted. The bound of 10 is loose, to leave the exact letter shapes open.
    EXPECT_GT(count_colour(f, 11, 52, 69, 17, 0x808080), 10);
    EXPECT_GT(count_colour(f, 11, 52, 69, 17, 0xFFFFFF), 10);
    EXPECT_GT(count_colour(f, 101, 52, 69, 17, 0x000000), 10);
    // A raised button: light top-left, black bottom-right.
    EXPECT_EQ(pixel(f, 98, 49), 0xFFFFFFu);
    // Cancel's last pixel: 98 + 75 - 1 and 49 + 23 - 1.
    EXPECT_EQ(pixel(f, 172, 71), 0x000000u);
}

TEST_F(DialogTest, ScriptedInputReachesADialogThatWaitsWithoutATimer) {
    std::string error;
    ASSERT_TRUE(plat::headless::input_script_set(
        "3 mouse move 45 60\n3 mouse down left\n4 mouse up left\n9 mouse move 135 60\n9 mouse down left\n"
        "10 mouse up left\n",
        &error))
        << error;
    // Read before the loop, which is where the virtual clock moves on as the dialog waits for its
    // input.
    const uint64_t t0 = plat::headless::clock_ms();
    events.clear();
    plat::Message m;
    while (plat::message_get(&m)) plat::message_dispatch(m);
    EXPECT_EQ(events, (std::vector<std::string>{"command 1", "command 2"}));
    // The script's leading numbers count steps of 16 ms. The last release is at step 10, and
    // closing the dialog after it takes no more time.
    EXPECT_EQ(plat::headless::clock_ms() - t0, 10u * 16);
    dialog = nullptr;  // Cancel closed it
}

TEST(FontWrap, LinesFitTheWidthAndALongWordStandsAlone) {
    const std::string text = "This will install Microsoft DirectX(tm) and Brasslark Vellicor.";
    // The width in pixels of the template's static text, 115 units.
    const int width = 173;
    const std::vector<plat::TextLine> lines = plat::font_wrap(text, width);
    ASSERT_EQ(lines.size(), 2u);
    std::string joined;
    for (const plat::TextLine& l : lines) {
        // A line may measure one pixel more than the width by font_text_width's count.
        EXPECT_LE(plat::font_text_width(text.data() + l.start, l.length) - 1, width);
        // Putting one space back at each break must give the text again, so wrapping drops the
        // space it breaks at and nothing else.
        joined += (joined.empty() ? "" : " ") + text.substr(l.start, l.length);
    }
    EXPECT_EQ(joined, text);
    const std::string long_word = "a " + std::string(80, 'w') + " b";
    const std::vector<plat::TextLine> split = plat::font_wrap(long_word, 40);
    // The lines are "a", the 80 letters and "b": a word wider than the limit is neither cut nor
    // joined to its neighbours.
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(long_word.substr(split[1].start, split[1].length), std::string(80, 'w'));
    // Both words would fit on one line of 1000 pixels, so the break comes from the newline.
    EXPECT_EQ(plat::font_wrap("one\ntwo", 1000).size(), 2u);
    EXPECT_EQ(plat::font_wrap("", 10).size(), 1u);
}

}  // namespace
