// The error exit of the game programs: the error box and the immediate end
// of the process. It sits at the bottom of the engine and calls nothing
// but the platform, so any module may report a failure without reaching
// back into the shell that started it.
#pragma once

// Exit codes of the game programs. A mission that ends (any result, which
// is in PlayerVars) ends the process with 0; failures end it with their own
// code so the front end can tell.
enum GameExitCode : int {
    GAME_EXIT_OK = 0,
    GAME_EXIT_CONFIG = 1,     // the install message, or "Cannot open"
    GAME_EXIT_DISPLAY = 2,    // the display could not be opened
    GAME_EXIT_TIMER = 3,      // no timer resolution or no timer ticks
    GAME_EXIT_SAVE = 4,       // PlayerVars could not be written back
    GAME_EXIT_STARTUP = 5,    // the platform or the window could not start
    GAME_EXIT_OPTIONS = 255,  // a bad option word or no mission word (-1)
};

constexpr const char* GAME_ERROR_CAPTION = "Brasslark (Game) Error";

// Formats into a bounded buffer and shows the game's error box; returns
// when the box is closed.
void game_show_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process at once (the option parser's way out), without the
// clean-up of the message loop.
[[noreturn]] void game_exit_now(int code);
