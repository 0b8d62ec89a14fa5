// The game window's procedure, on the window thread: it turns the window's
// messages into the threads' flags (engine/flags/shell_flags.h) and ends
// the window only once the game thread has ended.
#pragma once

#include <cstdint>

namespace plat {
struct Window;
struct Thread;
}

// Sent by the game thread with its last WM_CLOSE.
constexpr uintptr_t CLOSE_FROM_GAME_THREAD = 1;

intptr_t game_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// The game thread the shell started: a close request waits for it to end
// (its own WM_CLOSE) before the window goes.
void window_proc_set_game_thread(plat::Thread* thread);
