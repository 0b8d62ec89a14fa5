// The process shell: start and end of the process, the window and the
// game thread.
#include "engine/shell/game_shell.h"

#include <cstdio>

#include "engine/config/colors.h"
#include "engine/config/config.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/fault/fault.h"
#include "engine/flags/shell_flags.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "engine/shell/game_icon.h"
#include "engine/shell/window_proc.h"
#include "engine/tick/timer.h"
#include "platform/platform.h"

char* option_words[OPTION_WORD_SLOTS] = {};

namespace {

constexpr int TIMER_RESOLUTION_MS = 1;

int exit_code = GAME_EXIT_OK;
bool mission_never_ran = false;  // window, display or timer failure: the result is "aborted"

}  // namespace

void game_set_exit_code(int code) {
    if (exit_code == GAME_EXIT_OK) exit_code = code;
}

void game_thread_main(void*) {
    const int count = options_split(option_string, option_words);
    engine_hooks.game_main(count, option_words);
    plat::window_post(game_window, plat::WM_CLOSE, CLOSE_FROM_GAME_THREAD, 0);
}

namespace {

void run_message_loop() {
    plat::Message m;
    while (plat::message_get(&m)) {
        plat::message_translate(m);
        plat::message_dispatch(m);
    }
}

// Starts the window, the timer, the display and the game thread; any
// failure posts WM_CLOSE so the message loop ends through the usual path.
void start_window_and_game() {
    int screen_w = 0, screen_h = 0;
    plat::screen_size(&screen_w, &screen_h);
    mouse_init();
    joystick_init();
    game_window = plat::window_create(GAME_WINDOW_CLASS, GAME_WINDOW_TITLE, screen_w, screen_h);
    if (!game_window) {
        game_set_exit_code(GAME_EXIT_STARTUP);
        mission_never_ran = true;
        return;
    }
    plat::window_show(game_window);
    if (!plat::time_begin_period(TIMER_RESOLUTION_MS)) {
        game_show_error("Bad timeBeginPeriod");
        game_set_exit_code(GAME_EXIT_TIMER);
        mission_never_ran = true;
        plat::window_post(game_window, plat::WM_CLOSE, 0, 0);
        return;
    }
    plat::timer_start_periodic(TICK_MS, timer_callback);
    if (!canvas_open_display()) {
        game_set_exit_code(GAME_EXIT_DISPLAY);
        mission_never_ran = true;
        plat::window_post(game_window, plat::WM_CLOSE, 0, 0);
        return;
    }
    window_proc_set_game_thread(plat::thread_start(game_thread_main, nullptr));
}

void clean_up() {
    input_release_pointer();
    canvas_close_display();
    plat::timer_stop();
    plat::time_end_period(TIMER_RESOLUTION_MS);
    if (no_interrupts.load()) {
        game_set_exit_code(GAME_EXIT_TIMER);
        mission_never_ran = true;
    }
    if (mission_never_ran) config_set_result_aborted();
    if (!config_save_player_vars()) {
        game_show_error("Cannot save the player variables");
        game_set_exit_code(GAME_EXIT_SAVE);
    }
    plat::cursor_show(true);
    if (no_interrupts.load()) game_show_error("No interrupts!");
}

// Started by hand: without the front end's mutex the program does nothing,
// and one line says so and how to start it.
int step_aside() {
    std::fprintf(stderr,
                 "%s: no front end is running (the named mutex \"%s\" is missing): it steps aside; "
                 "start it with tools/frontend.py run --root DIR %s\n",
                 build->program_name, FRONT_END_MUTEX, build->program_name);
    return GAME_EXIT_OK;
}

}  // namespace

int game_win_main() {
    if (plat::window_bring_existing_to_front(GAME_WINDOW_CLASS, GAME_WINDOW_TITLE)) return GAME_EXIT_OK;
    if (!plat::mutex_exists(FRONT_END_MUTEX)) return step_aside();
    if (!config_load()) return GAME_EXIT_CONFIG;
    const plat::Icon icon = plat::icon_load(GAME_ICON_ART);
    if (!plat::window_register_class(GAME_WINDOW_CLASS, game_window_proc, &icon)) return GAME_EXIT_STARTUP;
    plat::cursor_show(false);
    // The 8-bit builds draw palette indices: without the palette record
    // every picture would be index 0.
    if (!colors_load() && build->pixel_bytes == PIXELS_8) {
        plat::cursor_show(true);
        return GAME_EXIT_CONFIG;
    }
    keys_clear_all();
    start_window_and_game();
    if (game_window) run_message_loop();
    clean_up();
    return exit_code;
}
