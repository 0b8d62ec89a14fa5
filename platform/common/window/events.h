// Device events turned into window messages, shared by both backends so
// that a key or button means the same in a real window and headless.
#pragma once

#include "platform/input.h"

namespace plat {

// A physical key went down (repeat: an auto-repeat) or up. Posts
// WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP for Alt and keys held
// with Alt) to the game window and, on a key-down, WM_CHAR for the
// character the key types. F11 posts only WM_APP_TOGGLE_FULLSCREEN, once
// a press.
void event_key(const KeyInfo* key, bool down, bool repeat);
// Mouse buttons: 0 left, 1 right.
void event_mouse_button(int button, bool down);
void event_mouse_move(int x, int y);
void event_activate(bool active);
void event_close();

// The cursor position the devices report (set by the backend, in
// cursor-screen coordinates of platform/input.h).
void mouse_position_set(int x, int y);
void mouse_position_common(int* x, int* y);

}  // namespace plat
