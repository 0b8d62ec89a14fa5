// The process shell of the game programs: start and end of the process,
// the window (its procedure: window_proc.h), the periodic timer and the
// game thread. The flags through which the three threads talk are
// engine/flags/shell_flags.h.
//
// Threads: the window thread (the main thread) runs the message loop and
// never blocks; the timer thread only samples the devices and queues one
// tick a period; the game thread runs everything else, including the work
// of each queued tick at fixed points (see timer.h), so game state has one
// writer.
#pragma once

#include "engine/config/options.h"

extern char* option_words[OPTION_WORD_SLOTS];

// The process from the one-instance check to the written-back variables;
// the game thread runs engine_hooks.game_main. Returns the exit code.
int game_win_main();
void game_thread_main(void* unused);

// Records a failure's exit code (the first one wins).
void game_set_exit_code(int code);

constexpr const char* GAME_WINDOW_CLASS = "BLGameClass";
constexpr const char* GAME_WINDOW_TITLE = "Brasslark (Game)";
