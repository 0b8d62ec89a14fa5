// SDL's device events turned into window messages (through the shared
// device-event layer), and the wake-up of the waiting window thread.
#pragma once

#include <cstdint>

namespace plat {

// Forgets a wake-up left from an earlier start.
void sdl_events_start();

// Window thread: waits up to timeout_ms for SDL events, a wake-up or a
// close signal, handles the events, then refreshes the joystick and shows
// the newest picture. The wait polls SDL and never waits inside it.
void sdl_wait_events(int timeout_ms);
// Makes a waiting sdl_wait_events return (any thread); sends nothing to
// the display.
void sdl_wake();
// Window thread: takes the pointer's place afresh (the display mode, and
// with it the mapping, has changed).
void sdl_pointer_refresh();
// Any thread: the cursor put at a place of the cursor screen (at once for
// the game's readings); the window thread warps the pointer there while
// the window has the focus.
void sdl_pointer_move_to(int x, int y);

// The SDL scancode SDL knows by this name (0 for none), and the name of a
// scancode: how the key table is checked against SDL's own key names.
int sdl_scancode_from_name(const char* name);
const char* sdl_scancode_name(int scancode);

// Tests: a key event, a window's close and the open window's focus
// change, queued as the display queues them (any thread).
bool sdl_push_key_for_test(int scancode, bool down);
void sdl_push_window_close_for_test(uint32_t window_id);
void sdl_push_window_focus_for_test(bool gained);

}  // namespace plat
