// The flags through which the three threads of a game program talk: the
// window thread writes the window's state, the keys, the typed character
// and the mouse buttons; the timer thread its tick flags; the game thread
// the clock. They sit at the engine's floor, apart from the process shell
// that starts the threads, so every module that reads them includes only
// this (the process shell, engine/shell/game_shell.h, is for game/ alone).
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {
struct Window;
}

// The timer's period: one tick, what game_clock counts.
constexpr int TICK_MS = 16;
// KeyStateTable's entries, by the low seven bits of the set-1 scan code
// (the bits of an entry: engine/input/input.h).
constexpr int KEY_STATE_ENTRIES = 128;

// Written by the window thread, read by the others.
extern std::atomic<int> app_active;
extern std::atomic<int> quit_requested;
extern std::atomic<uint8_t> KeyStateTable[KEY_STATE_ENTRIES];
extern std::atomic<uint32_t> typed_char;
extern std::atomic<uint32_t> mouse_buttons;

// The timer thread's flags.
extern std::atomic<int> tick_seen;
extern std::atomic<int> tick_work_enabled;
extern std::atomic<int> no_interrupts;

// Ticks since last set to 0; advanced by game_tick on the game thread.
extern int32_t game_clock;

// The game's window, made by the shell before the other threads start.
extern plat::Window* game_window;
