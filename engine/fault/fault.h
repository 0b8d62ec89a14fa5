// The error exit of the game programs: the error box and the immediate end
// of the process. It sits at the bottom of the engine and calls nothing
// but the platform, so any module may report a failure without reaching
// back into the shell that started it.
#pragma once

constexpr const char* GAME_ERROR_CAPTION = "Brasslark (Game) Error";

// Formats into a bounded buffer and shows the game's error box; returns
// when the box is closed.
void game_show_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process at once (the option parser's way out), without the
// clean-up of the message loop.
[[noreturn]] void game_exit_now(int code);
