// The SDL2 backend (not built yet: it reports that it cannot start).
#include <cstdio>

#include "platform/common/backend.h"

namespace plat {
namespace {

bool sdl_start() {
    std::fputs("the SDL backend is not built yet; set BL_PLATFORM=headless\n", stderr);
    return false;
}
void sdl_stop() {}
bool sdl_window_open(Window*, const char*, int, int) { return false; }
void sdl_window_show(Window*) {}
void sdl_window_close(Window*) {}
void sdl_wait_events(int) {}
void sdl_wake() {}
void sdl_bring_to_front(Window*) {}
void sdl_cursor_show(bool) {}
void sdl_screen_size(int* w, int* h) { *w = 640; *h = 480; }
void sdl_display_mode_set(int, int, int) {}
void sdl_present(const PresentFrame&) {}
uint32_t sdl_time_ms() { return 0; }
void sdl_sleep_ms(int) {}
bool sdl_timer_start(int, TimerCallback) { return false; }
void sdl_timer_stop() {}
uint32_t sdl_timer_ticks() { return 0; }
void sdl_mouse_position(int* x, int* y) { *x = *y = 0; }
bool sdl_joystick_caps(JoyCaps*) { return false; }
bool sdl_joystick_position(JoyPos*) { return false; }
void sdl_message_box(const char* caption, const char* text) { std::fprintf(stderr, "[%s] %s\n", caption, text); }

}  // namespace

const BackendOps SDL_BACKEND = {
    "sdl",           sdl_start,          sdl_stop,          sdl_window_open,    sdl_window_show,
    sdl_window_close, sdl_wait_events,   sdl_wake,          sdl_bring_to_front, sdl_cursor_show,
    sdl_screen_size, sdl_display_mode_set, sdl_present,     sdl_time_ms,        sdl_sleep_ms,
    sdl_timer_start, sdl_timer_stop,     sdl_timer_ticks,   sdl_mouse_position, sdl_joystick_caps,
    sdl_joystick_position, sdl_message_box,
};

}  // namespace plat
