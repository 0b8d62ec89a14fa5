// The process shell of the game programs: start and end of the process,
// the window procedure, the periodic timer and the game thread, and the
// flags through which the three threads talk.
//
// Threads: the window thread (the main thread) runs the message loop and
// never blocks; the timer thread only samples the devices and queues one
// tick a period; the game thread runs everything else, including the work
// of each queued tick at fixed points (see timer.h), so game state has one
// writer.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/config/options.h"
#include "engine/input/input.h"

namespace plat {
struct Window;
struct Thread;
}

constexpr int TICK_MS = 16;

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

extern plat::Window* game_window;
extern char* option_words[OPTION_WORD_SLOTS];

// The process from the one-instance check to the written-back variables;
// the game thread runs engine_hooks.game_main. Returns the exit code.
int game_win_main();
intptr_t game_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void game_thread_main(void* unused);

// Clears KEY_HELD and KEY_NEW_PRESS of all 128 entries.
void keys_clear_all();

// Records a failure's exit code (the first one wins).
void game_set_exit_code(int code);

// Sent by the game thread with its last WM_CLOSE.
constexpr uintptr_t CLOSE_FROM_GAME_THREAD = 1;

constexpr const char* GAME_WINDOW_CLASS = "BLGameClass";
constexpr const char* GAME_WINDOW_TITLE = "Brasslark (Game)";
constexpr const char* FRONT_END_MUTEX = "Brasslark Mutex";
