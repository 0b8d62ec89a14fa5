/*
 * Turns key, mouse, activation and close events into window messages for the main window, and
 * drops them while there is none. A key event updates the key state first and then picks its
 * message from that state. Mouse moves store the cursor position in two atomics, from which button
 * messages take their coordinates. The pointer and joystick calls go straight to the backend.
 */
#include "platform/common/window/events.h"

#include <atomic>

#include "platform/common/backend.h"
#include "platform/display.h"
#include "platform/window.h"

namespace plat {
namespace {

std::atomic<int> cursor_x{0};
std::atomic<int> cursor_y{0};

intptr_t key_lparam(const KeyInfo* key, bool was_down, bool up) {
    intptr_t lp = 1;  // repeat count
    // Cut to eight bits so that a larger scan code cannot spill into the flags above it.
    lp |= static_cast<intptr_t>(key->scan & 0xFF) << KEY_LPARAM_SCAN_SHIFT;
    if (key->extended) lp |= KEY_LPARAM_EXTENDED;
    if (was_down) lp |= KEY_LPARAM_REPEAT;
    if (up) lp |= KEY_LPARAM_UP;
    return lp;
}

void post_to_game(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    Window* w = window_main();
    if (w) window_post(w, msg, wparam, lparam);
}

}  // namespace

void event_key(const KeyInfo* key, bool down, bool repeat) {
    if (!key) return;
    // key_physical_set has to stand first: behind the repeat test it would be skipped for repeats.
    const bool was_down = key_physical_set(key, down) || (down && repeat);
    if (key->vk == VK_F11) {
        // The window's own key: it switches full screen once a press and
        // reaches no program as a key (a dialog ignores the switch).
        if (down && !was_down) post_to_game(WM_APP_TOGGLE_FULLSCREEN, 0, 0);
        return;
    }
    // Alt itself and keys pressed while Alt is held are system keys.
    const bool system = key_async_down(VK_MENU) && !key_async_down(VK_CONTROL);
    if (down) {
        post_to_game(system ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<uintptr_t>(key->vk),
                     key_lparam(key, was_down, false));
        const char ch = key_async_down(VK_SHIFT) ? key->shifted_ch : key->ch;
        // Keys without a character have 0 here and send no WM_CHAR. The cast keeps a character
        // above 127 from being sign-extended in wparam.
        if (ch && !system) post_to_game(WM_CHAR, static_cast<unsigned char>(ch), key_lparam(key, was_down, false));
    } else {
        // By the time Alt's own release gets here the key state may already show it as up, so the
        // key itself is tested too.
        const bool system_up = system || key->vk == VK_MENU;
        post_to_game(system_up ? WM_SYSKEYUP : WM_KEYUP, static_cast<uintptr_t>(key->vk), key_lparam(key, true, true));
    }
}

void event_mouse_button(int button, bool down) {
    const uint32_t msg = button == 0 ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    // x goes in the low 16 bits and y in the next 16: (10, 20) gives 0x0014000A. The masks keep a
    // negative x from overwriting y.
    const intptr_t pos = (cursor_x.load() & 0xFFFF) | (static_cast<intptr_t>(cursor_y.load() & 0xFFFF) << 16);
    post_to_game(msg, 0, pos);
}

void event_mouse_move(int x, int y) {
    mouse_position_set(x, y);
    post_to_game(WM_MOUSEMOVE, 0, (x & 0xFFFF) | (static_cast<intptr_t>(y & 0xFFFF) << 16));
}

void event_activate(bool active) {
    if (!active) {
        display_mark_all_lost();
        // A key let go while another program is active may never be reported here and would
        // otherwise stay down.
        key_state_clear_all();
    }
    post_to_game(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void event_close() { post_to_game(WM_CLOSE, 0, 0); }

int cursor_screen_height(int display_height) {
    return display_height == CURSOR_SCREEN_HEIGHT_400 ? CURSOR_SCREEN_HEIGHT_400 : CURSOR_SCREEN_HEIGHT;
}

void mouse_position_set(int x, int y) {
    cursor_x.store(x);
    cursor_y.store(y);
}

void mouse_position(int* x, int* y) { backend_ops().mouse_position(x, y); }

void pointer_confine(bool on) { backend_ops().pointer_confine(on); }

void pointer_move_to(int x, int y) { backend_ops().pointer_move_to(x, y); }

bool joystick_caps(JoyCaps* out) { return out && backend_ops().joystick_caps(out); }

bool joystick_position(JoyPos* out) { return out && backend_ops().joystick_position(out); }

// The cursor as the device layer last saw it (both backends report it).
void mouse_position_common(int* x, int* y) {
    *x = cursor_x.load();
    *y = cursor_y.load();
}

}  // namespace plat
