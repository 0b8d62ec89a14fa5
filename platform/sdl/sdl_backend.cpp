// The SDL2 backend: a real window on the main thread, the real clock and
// our own periodic timer thread, SDL's keyboard, mouse and joystick.
//
// Threads: start, the window operations and wait_events run on the main
// thread (SDL's rule), which runs the message loop and never blocks for
// long; the game thread hands each flipped picture over with present; the
// timer thread reads the devices through copies the main thread keeps.
#include <SDL.h>

#include <cstdio>

#include "platform/common/backend.h"
#include "platform/common/window/events.h"
#include "platform/sdl/sdl_events.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_timer.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

constexpr Uint32 SDL_SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

bool video_started = false;
bool joystick_started = false;

void sdl_quit_ours() {
    if (joystick_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (video_started) SDL_QuitSubSystem(SDL_SUBSYSTEMS);
    joystick_started = video_started = false;
    // Sound starts its own subsystem; SDL itself goes with the last one.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool sdl_start() {
    sdl_window_set_main_thread();
    sdl_display_mode_clear();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The platform's own close signals (SIGHUP too) serve both backends;
    // SDL_NO_SIGNAL_HANDLERS in the environment cannot turn SDL's back on.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_SUBSYSTEMS) != 0) {
        std::fprintf(stderr, "cannot open a display: %s\n", SDL_GetError());
        sdl_quit_ours();
        return false;
    }
    video_started = true;
    sdl_message_box_start();
    sdl_events_start();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
        joystick_started = true;
        sdl_joystick_open_first();
    } else {
        std::fprintf(stderr, "no joystick support: %s\n", SDL_GetError());
    }
    mouse_position_set(0, 0);
    return true;
}

void sdl_stop() {
    sdl_timer_stop();
    sdl_window_close(nullptr);
    sdl_joystick_close();
    sdl_display_mode_clear();
    sdl_quit_ours();
}

void sdl_mouse_position(int* x, int* y) { mouse_position_common(x, y); }

// The box is a window of this process, shown by the window thread (also
// for the game thread, and after the program's window is gone); the text
// also goes to stderr, where it survives a display that cannot show it.
void sdl_message_box(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    if (!video_started) return;
    sdl_message_box_show(caption, text);
}

// The window thread's waits also show the boxes other threads hand over.
void sdl_wait(int timeout_ms) {
    sdl_wait_events(timeout_ms);
    sdl_message_box_serve();
}

}  // namespace

const BackendOps SDL_BACKEND = {
    .name = "sdl",
    .start = sdl_start,
    .stop = sdl_stop,
    .window_open = sdl_window_open,
    .window_show = sdl_window_show,
    .window_close = sdl_window_close,
    .window_set_icon = sdl_window_set_icon,
    .wait_events = sdl_wait,
    .wake = sdl_wake,
    .bring_to_front = sdl_bring_to_front,
    .cursor_show = sdl_cursor_show,
    .screen_size = sdl_screen_size,
    .window_toggle_fullscreen = sdl_window_toggle_fullscreen,
    .pointer_confine = sdl_pointer_confine,
    .pointer_move_to = sdl_pointer_move_to,
    .display_mode_set = sdl_display_mode_set,
    .present = sdl_present,
    .time_ms = sdl_time_ms,
    .sleep_ms = sdl_sleep_ms,
    .timer_start = sdl_timer_start,
    .timer_stop = sdl_timer_stop,
    .timer_ticks = sdl_timer_ticks,
    .mouse_position = sdl_mouse_position,
    .joystick_caps = sdl_joystick_caps,
    .joystick_position = sdl_joystick_position,
    .message_box = sdl_message_box,
    .wait_idle = sdl_wait,
};

}  // namespace plat
