/*
 * Runs the player as one window whose message loop calls a replaceable step function when no
 * message waits. movie_win_main makes its checks, creates the window and sets the start step,
 * which opens mode, display, sound and file in turn and hands over to the play step. Failures, the
 * stop keys and the finished movie all go through movie_request_quit to WM_CLOSE, where
 * movie_shutdown closes the parts in reverse order. The first failure code is kept aside and
 * outranks the code of the quit message.
 */
#include "movieplayer/movie_shell.h"

#include <cstdarg>
#include <cstdio>

#include "engine/config/config.h"
#include "movieplayer/movie_display.h"
#include "movieplayer/movie_icon.h"
#include "movieplayer/movie_sound.h"
#include "movieplayer/movie_stream.h"
#include "platform/input.h"
#include "platform/platform.h"

std::string movie_file_path;
plat::Window* movie_window = nullptr;
// Starts as active so that the first step can run before any WM_ACTIVATEAPP arrives.
int movie_active = 1;
ModeListEntry movie_mode{};

namespace {

constexpr int MOVIE_INACTIVE_WAIT_MS = 250;
constexpr uint32_t MODE_LIST_BYTES = MODE_LIST_ENTRIES * sizeof(ModeListEntry);

MovieStep current_step = nullptr;
int exit_code = MOVIE_EXIT_OK;

// Rows 1, 4, 5, 7 and 8 of MODE_REMAP map to themselves, so only they can pass, and only with the
// flag. m must already be inside the table.
bool is_movie_mode(const ModeListEntry list[MODE_LIST_ENTRIES], int m) {
    return MODE_REMAP[m] == m && (list[m].flags & MODE_FLAG_MOVIE) != 0;
}

// size goes in as the room in data and comes back as the stored length; a value of another length
// is refused, so no half-filled record is used.
bool query_exact(plat::RegKey* key, const char* name, void* data, uint32_t bytes) {
    uint32_t size = bytes;
    return plat::reg_query_value(key, name, nullptr, data, &size) == plat::REG_OK && size == bytes;
}

void fail(int code) {
    movie_set_exit_code(code);
    movie_request_quit();
}

// Peeks; runs the step while active and nothing waits; sleeps in the
// bounded wait otherwise. Returns the quit message's code.
int run_message_loop() {
    plat::Message m;
    for (;;) {
        if (plat::message_peek(&m)) {
            if (m.msg == plat::WM_QUIT) return static_cast<int>(m.wparam);
            plat::message_translate(m);
            plat::message_dispatch(m);
        } else if (movie_active && current_step) {
            movie_run_step();
        } else {
            plat::message_wait(MOVIE_INACTIVE_WAIT_MS);
        }
    }
}

// Started by hand: without the front end's mutex the player does nothing,
// and one line says so and how to start it.
int step_aside() {
    std::fprintf(stderr,
                 "movieplayer: no front end is running (the named mutex \"%s\" is missing): it steps aside; "
                 "start it with tools/frontend.py run --root DIR movieplayer MOVIE.AVI\n",
                 FRONT_END_MUTEX);
    return MOVIE_EXIT_OK;
}

}  // namespace

void movie_set_exit_code(int code) {
    if (exit_code == MOVIE_EXIT_OK) exit_code = code;
}

void movie_run_step() {
    if (current_step) current_step();
}

void movie_set_step(MovieStep step) { current_step = step; }

MovieStep movie_current_step() { return current_step; }

// The step is cleared before the post, so no more of the movie runs while WM_CLOSE waits in the
// queue.
void movie_request_quit() {
    current_step = nullptr;
    plat::window_post(movie_window, plat::WM_CLOSE, 0, 0);
}

void movie_show_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    plat::message_box_vformat(MOVIE_ERROR_CAPTION, MOVIE_ERROR_TEXT_BYTES, format, args);
    va_end(args);
}

// ModeNum 3 maps to 5; if entry 5 lacks the flag, the way down can stop at 4 or 1, as 3, 2 and 0
// do not map to themselves. Only then does the upward search reach 7 and 8.
int movie_pick_mode(const ModeListEntry list[MODE_LIST_ENTRIES], int32_t mode_num) {
    int m = mode_num >= 0 && mode_num < MODE_LIST_ENTRIES ? MODE_REMAP[mode_num] : -1;
    while (m >= 0 && !is_movie_mode(list, m)) --m;
    if (m >= 0) return m;
    for (m = 0; m < MODE_LIST_ENTRIES; ++m) {
        if (is_movie_mode(list, m)) return m;
    }
    return -1;
}

int movie_select_mode() {
    ModeListEntry list[MODE_LIST_ENTRIES];
    int32_t mode_num = 0;
    plat::RegKey* key = plat::reg_open_key(REGISTRY_KEY, false);
    const bool ok = key && query_exact(key, "ModeList", list, MODE_LIST_BYTES) &&
                    query_exact(key, "ModeNum", &mode_num, sizeof mode_num);
    plat::reg_close_key(key);
    if (!ok) {
        movie_show_error("Cannot read data from registry!");
        return 0;
    }
    const int m = movie_pick_mode(list, mode_num);
    if (m < 0) return 0;
    movie_mode = list[m];
    return 1;
}

// The order matters: the display and the video decoder use movie_mode, and opening the file
// already queues sound into the ring. After a failure the parts opened so far stay open until
// movie_shutdown.
void movie_start_step() {
    if (!movie_select_mode()) return fail(MOVIE_EXIT_CONFIG);
    if (!movie_open_display()) return fail(MOVIE_EXIT_DISPLAY);
    if (!movie_open_sound()) return fail(MOVIE_EXIT_SOUND);
    if (!movie_open_avi()) return fail(MOVIE_EXIT_AVI);
    movie_set_step(movie_play_step);
}

void movie_shutdown() {
    current_step = nullptr;
    movie_close_avi();
    movie_close_sound();
    movie_close_display();
}

intptr_t movie_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case plat::WM_CLOSE:
            // The streams, sound and display are closed while the window still exists; returning 0
            // then keeps the message from the default procedure.
            movie_shutdown();
            plat::window_destroy(window);
            movie_window = nullptr;
            return 0;
        case plat::WM_DESTROY: plat::post_quit_message(0); break;
        case plat::WM_ACTIVATEAPP:
            movie_active = wparam ? 1 : 0;
            // A looping buffer left playing would replay the ring.
            movie_pause_sound(!movie_active);
            // No cursor over the playing movie; over a window in the
            // background the cursor is the desktop's.
            plat::cursor_show(!movie_active);
            break;
        case plat::WM_KEYDOWN:
            // Auto-repeat is ignored, so a key still held down from before the movie started does
            // not stop it.
            if (!(lparam & plat::KEY_LPARAM_REPEAT) && (wparam == plat::VK_ESCAPE || wparam == plat::VK_SPACE)) {
                movie_request_quit();
            }
            break;
        default: break;
    }
    return plat::window_default_proc(window, msg, wparam, lparam);
}

int movie_win_main(const char* command_line) {
    if (plat::window_bring_existing_to_front(MOVIE_WINDOW_CLASS, MOVIE_WINDOW_TITLE)) return MOVIE_EXIT_OK;
    if (!plat::mutex_exists(FRONT_END_MUTEX)) return step_aside();
    if (!command_line || !*command_line) {
        movie_show_error("No AVI file specified!");
        return MOVIE_EXIT_NO_FILE;
    }
    movie_file_path = command_line;
    const plat::Icon icon = plat::icon_load(MOVIE_ICON_ART);
    if (!plat::window_register_class(MOVIE_WINDOW_CLASS, movie_window_proc, &icon)) return MOVIE_EXIT_STARTUP;
    plat::cursor_show(false);
    int width = 0, height = 0;
    plat::screen_size(&width, &height);
    movie_window = plat::window_create(MOVIE_WINDOW_CLASS, MOVIE_WINDOW_TITLE, width, height);
    int code = MOVIE_EXIT_STARTUP;
    if (movie_window) {
        plat::window_show(movie_window);
        movie_set_step(movie_start_step);
        code = run_message_loop();
    }
    plat::cursor_show(true);
    // After a failure the loop still ends with the 0 posted by WM_DESTROY, so the recorded code
    // has to win.
    return exit_code != MOVIE_EXIT_OK ? exit_code : code;
}
