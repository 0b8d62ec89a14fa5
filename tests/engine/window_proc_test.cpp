// The game window procedure's messages and what they leave in the shared
// flags.
#include "engine/shell/window_proc.h"

#include <gtest/gtest.h>

#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "platform/window.h"

namespace {

intptr_t key(uint32_t msg, int scan, bool repeat) {
    intptr_t lp = 1 | (intptr_t{scan} << 16);
    if (repeat) lp |= plat::KEY_LPARAM_REPEAT;
    return game_window_proc(nullptr, msg, 0, lp);
}

TEST(GameWindowProc, KeyStateBitsFollowDownRepeatAndUp) {
    keys_clear_all();
    const int P = 0x19;
    key(plat::WM_KEYDOWN, P, false);
    EXPECT_EQ(KeyStateTable[P].load(), KEY_HELD | KEY_NEW_PRESS);
    key(plat::WM_KEYDOWN, P, true);
    EXPECT_EQ(KeyStateTable[P].load(), KEY_HELD);
    key(plat::WM_KEYUP, P, false);
    EXPECT_EQ(KeyStateTable[P].load(), 0);
    // The extended bit is not part of the entry: Left (E0 4B) shares 0x4B.
    game_window_proc(nullptr, plat::WM_KEYDOWN, 0x25, 1 | (0x4B << 16) | plat::KEY_LPARAM_EXTENDED);
    EXPECT_EQ(KeyStateTable[0x4B].load(), KEY_HELD | KEY_NEW_PRESS);
    keys_clear_all();
    EXPECT_EQ(KeyStateTable[0x4B].load(), 0);
}

// A key pressed and let go before the game thread looked is still a press:
// the first look sees it, once. A drain of the tick queue keeps it for the
// next look; the second forgets it, so an old tap is not found later.
TEST(GameWindowProc, APressLetGoBeforeAnyLookIsSeenOnce) {
    const int P = 0x19;
    struct Case {
        const char* what;
        int drains;  // between the release and the first look
        bool take;   // a reader uses the press up first
        uint8_t first, second;
    } cases[] = {
        {"looked at at once", 0, false, KEY_NEW_PRESS, 0},
        {"after one drain", 1, false, KEY_NEW_PRESS, 0},
        {"after two drains", 2, false, 0, 0},
        {"used up by a reader", 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys_clear_all();
        key(plat::WM_KEYDOWN, P, false);
        key(plat::WM_KEYUP, P, false);
        for (int d = 0; d < c.drains; ++d) key_state_age_presses();
        if (c.take) key_state_take_press(P);
        EXPECT_EQ(key_state_read(P), c.first);
        EXPECT_EQ(key_state_read(P), c.second);
    }
    // A held key reads as it always did, however often it is looked at.
    keys_clear_all();
    key(plat::WM_KEYDOWN, P, false);
    key_state_age_presses();
    EXPECT_EQ(key_state_read(P), KEY_HELD | KEY_NEW_PRESS);
    EXPECT_EQ(key_state_read(P), KEY_HELD | KEY_NEW_PRESS);
    key(plat::WM_KEYDOWN, P, true);
    EXPECT_EQ(key_state_read(P), KEY_HELD);
    key(plat::WM_KEYUP, P, false);
    EXPECT_EQ(key_state_read(P), 0);
    keys_clear_all();
}

TEST(GameWindowProc, CharactersButtonsActivationAndHitTest) {
    struct Case {
        uint32_t msg;
        uintptr_t wparam;
        intptr_t result;
    };
    mouse_buttons = 0;
    EXPECT_EQ(game_window_proc(nullptr, plat::WM_CHAR, 27, 0), 0);
    EXPECT_EQ(typed_char.load(), 27u);
    game_window_proc(nullptr, plat::WM_LBUTTONDOWN, 0, 0);
    game_window_proc(nullptr, plat::WM_RBUTTONDOWN, 0, 0);
    EXPECT_EQ(mouse_buttons.load(), MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT);
    game_window_proc(nullptr, plat::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(mouse_buttons.load(), MOUSE_BUTTON_RIGHT);
    game_window_proc(nullptr, plat::WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(mouse_buttons.load(), 0u);
    dashboard_redraw_count = 0;
    game_window_proc(nullptr, plat::WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(app_active.load(), 0);
    EXPECT_EQ(dashboard_redraw_count.load(), 0);
    game_window_proc(nullptr, plat::WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(app_active.load(), 1);
    EXPECT_EQ(dashboard_redraw_count.load(), 2);  // the dashboard is redrawn twice
    EXPECT_EQ(game_window_proc(nullptr, plat::WM_NCHITTEST, 0, 0), 1);
    EXPECT_EQ(game_window_proc(nullptr, plat::WM_MOUSEMOVE, 0, 0), 0);
}

TEST(GameWindowProc, CloseWithoutAGameThreadOnlyRequestsQuit) {
    quit_requested = 0;
    game_window_proc(nullptr, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(quit_requested.load(), 1);
    quit_requested = 0;
}

}  // namespace
