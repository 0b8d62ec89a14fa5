// The game window's procedure (see window_proc.h).
#include "engine/shell/window_proc.h"

#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "platform/platform.h"

namespace {

constexpr int KEY_SCAN_MASK = 0x7F;

plat::Thread* game_thread = nullptr;

uint8_t key_entry(intptr_t lparam) {
    return static_cast<uint8_t>((lparam >> plat::KEY_LPARAM_SCAN_SHIFT) & KEY_SCAN_MASK);
}

// The close request: the game thread is asked to end the mission; the
// window goes only when the game thread has ended (its own WM_CLOSE), so
// neither thread ever waits for the other.
intptr_t on_close(plat::Window* window, uintptr_t wparam) {
    quit_requested.store(1);
    if (game_thread) {
        if (wparam != CLOSE_FROM_GAME_THREAD && !plat::thread_finished(game_thread)) return 0;
        plat::thread_join(game_thread);
        game_thread = nullptr;
    }
    plat::window_destroy(window);
    return 0;
}

void set_mouse_bit(uint32_t bit, bool down) {
    if (down) {
        mouse_buttons.fetch_or(bit);
    } else {
        mouse_buttons.fetch_and(~bit);
    }
}

}  // namespace

void window_proc_set_game_thread(plat::Thread* thread) { game_thread = thread; }

intptr_t game_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case plat::WM_DESTROY: plat::post_quit_message(0); return 0;
        case plat::WM_CLOSE: return on_close(window, wparam);
        case plat::WM_ACTIVATEAPP:
            // In front before active: whoever sees the program active again
            // also finds the pointer's centring asked for.
            if (wparam) input_note_window_in_front();
            app_active.store(wparam ? 1 : 0);
            if (wparam) dashboard_request_redraw();
            return 0;
        case plat::WM_NCHITTEST: return 1;
        case plat::WM_MOUSEMOVE: return 0;
        case plat::WM_KEYDOWN: key_state_down(key_entry(lparam), (lparam & plat::KEY_LPARAM_REPEAT) != 0); return 0;
        case plat::WM_KEYUP: key_state_up(key_entry(lparam)); return 0;
        case plat::WM_CHAR: typed_char.store(static_cast<uint32_t>(wparam)); return 0;
        case plat::WM_LBUTTONDOWN: set_mouse_bit(MOUSE_BUTTON_LEFT, true); return 0;
        case plat::WM_LBUTTONUP: set_mouse_bit(MOUSE_BUTTON_LEFT, false); return 0;
        case plat::WM_RBUTTONDOWN: set_mouse_bit(MOUSE_BUTTON_RIGHT, true); return 0;
        case plat::WM_RBUTTONUP: set_mouse_bit(MOUSE_BUTTON_RIGHT, false); return 0;
        default: return plat::window_default_proc(window, msg, wparam, lparam);
    }
}
