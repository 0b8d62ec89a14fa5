// The process shell: start and end of the process, the window procedure
// and the game thread.
#include "engine/shell/game_shell.h"

#include <cstdio>

#include "engine/config/colors.h"
#include "engine/config/config.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/fault/fault.h"
#include "engine/input/input.h"
#include "engine/input/key_state.h"
#include "engine/shell/dashboard.h"
#include "engine/shell/engine_hooks.h"
#include "engine/shell/game_icon.h"
#include "engine/shell/timer.h"
#include "platform/platform.h"

std::atomic<int> app_active{1};
std::atomic<int> quit_requested{0};
std::atomic<uint8_t> KeyStateTable[KEY_STATE_ENTRIES];
std::atomic<uint32_t> typed_char{0};
std::atomic<uint32_t> mouse_buttons{0};
std::atomic<int> tick_seen{0};
std::atomic<int> tick_work_enabled{0};
std::atomic<int> no_interrupts{0};
int32_t game_clock = 0;
plat::Window* game_window = nullptr;
char* option_words[OPTION_WORD_SLOTS] = {};

namespace {

constexpr int TIMER_RESOLUTION_MS = 1;
constexpr int KEY_SCAN_MASK = 0x7F;

plat::Thread* game_thread = nullptr;
int exit_code = GAME_EXIT_OK;
bool mission_never_ran = false;  // window, display or timer failure: the result is "aborted"

uint8_t key_entry(intptr_t lparam) {
    return static_cast<uint8_t>((lparam >> plat::KEY_LPARAM_SCAN_SHIFT) & KEY_SCAN_MASK);
}

// The close request: the game thread is asked to end the mission; the
// window goes only when the game thread has ended (its own WM_CLOSE), so
// neither thread ever waits for the other.
intptr_t on_close(plat::Window* window, uintptr_t wparam) {
    quit_requested.store(1);
    if (game_thread) {
        if (wparam != CLOSE_FROM_GAME_THREAD && !plat::thread_finished(game_thread)) return 0;
        plat::thread_join(game_thread);
        game_thread = nullptr;
    }
    plat::window_destroy(window);
    return 0;
}

void set_mouse_bit(uint32_t bit, bool down) {
    if (down) {
        mouse_buttons.fetch_or(bit);
    } else {
        mouse_buttons.fetch_and(~bit);
    }
}

}  // namespace

void game_set_exit_code(int code) {
    if (exit_code == GAME_EXIT_OK) exit_code = code;
}

void keys_clear_all() {
    for (auto& entry : KeyStateTable) entry.store(0);
}

intptr_t game_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case plat::WM_DESTROY: plat::post_quit_message(0); return 0;
        case plat::WM_CLOSE: return on_close(window, wparam);
        case plat::WM_ACTIVATEAPP:
            // In front before active: whoever sees the program active again
            // also finds the pointer's centring asked for.
            if (wparam) input_note_window_in_front();
            app_active.store(wparam ? 1 : 0);
            if (wparam) dashboard_request_redraw();
            return 0;
        case plat::WM_NCHITTEST: return 1;
        case plat::WM_MOUSEMOVE: return 0;
        case plat::WM_KEYDOWN: key_state_down(key_entry(lparam), (lparam & plat::KEY_LPARAM_REPEAT) != 0); return 0;
        case plat::WM_KEYUP: key_state_up(key_entry(lparam)); return 0;
        case plat::WM_CHAR: typed_char.store(static_cast<uint32_t>(wparam)); return 0;
        case plat::WM_LBUTTONDOWN: set_mouse_bit(MOUSE_BUTTON_LEFT, true); return 0;
        case plat::WM_LBUTTONUP: set_mouse_bit(MOUSE_BUTTON_LEFT, false); return 0;
        case plat::WM_RBUTTONDOWN: set_mouse_bit(MOUSE_BUTTON_RIGHT, true); return 0;
        case plat::WM_RBUTTONUP: set_mouse_bit(MOUSE_BUTTON_RIGHT, false); return 0;
        default: return plat::window_default_proc(window, msg, wparam, lparam);
    }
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
    game_thread = plat::thread_start(game_thread_main, nullptr);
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
