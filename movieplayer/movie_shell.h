// The movie player's shell: the one-instance and front-end checks, the
// window and its procedure, the message loop that runs the player's work
// as an idle step, the choice of the display mode from the game's mode
// records, the start and shut-down order, and the error box.
//
// One thread: the play step runs inside the message loop between messages;
// while the program is inactive no step runs.
#pragma once

#include <cstdint>
#include <string>

#include "engine/config/mode_list.h"

namespace plat {
struct Window;
}

constexpr const char* MOVIE_WINDOW_CLASS = "BLMoviePlayerClass";
constexpr const char* MOVIE_WINDOW_TITLE = "Brasslark (Movie Player)";
constexpr const char* MOVIE_ERROR_CAPTION = "Brasslark (Movie Player) Error";
constexpr int MOVIE_ERROR_TEXT_BYTES = 256;

// "ModeNum" picks a row of this table; the row's own index is a movie mode
// when it maps to itself and its entry has MODE_FLAG_MOVIE.
constexpr int MODE_REMAP[MODE_LIST_ENTRIES] = {1, 1, 4, 5, 4, 5, 5, 7, 8, 8};

// Exit codes. Stepping aside (another copy runs, no front end) is 0, as is
// a movie that played to its end or was stopped; every failure after those
// checks has its own code, as the game programs do.
enum MovieExitCode : int {
    MOVIE_EXIT_OK = 0,
    MOVIE_EXIT_CONFIG = 1,   // the registry's mode records, or no movie mode among them
    MOVIE_EXIT_DISPLAY = 2,  // the display could not be opened
    MOVIE_EXIT_SOUND = 3,    // the sound device refused the ring's buffer
    MOVIE_EXIT_STARTUP = 5,  // the platform, the window class or the window
    MOVIE_EXIT_NO_FILE = 6,  // "No AVI file specified!"
    MOVIE_EXIT_AVI = 7,      // the file cannot be opened or played
};

using MovieStep = void (*)();

// The command-line tail exactly as given.
extern std::string movie_file_path;
extern plat::Window* movie_window;
extern int movie_active;
extern ModeListEntry movie_mode;

int movie_win_main(const char* command_line);
intptr_t movie_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

void movie_run_step();
void movie_set_step(MovieStep step);
MovieStep movie_current_step();
// Step none, then WM_CLOSE to the window.
void movie_request_quit();
// Records a failure's exit code (the first one wins).
void movie_set_exit_code(int code);

void movie_start_step();
int movie_select_mode();
// The movie mode chosen for a "ModeNum": MODE_REMAP's row first, then
// downwards, then upwards from 0; -1 when no entry is a movie mode. A
// "ModeNum" outside the table starts the search at 0.
int movie_pick_mode(const ModeListEntry list[MODE_LIST_ENTRIES], int32_t mode_num);
void movie_shutdown();

void movie_show_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
