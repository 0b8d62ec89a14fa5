#include "platform/sdl/sdl_events.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/common/system/close_signal.h"
#include "platform/common/window/events.h"
#include "platform/input.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// Handled in one wait at most; the rest waits for the next one, so a flood
// of events cannot keep the window thread from its messages.
constexpr int EVENTS_PER_WAIT = 256;
// The window thread never waits inside SDL: SDL's own wait wakes itself by
// sending an X event to a window, on a second connection to the display,
// whenever an event arrives during the wait; a window destroyed just after
// can reach the server first, and the failed send then ends the program
// with an X error. So the thread looks at SDL's queue, and between looks
// sleeps on a wake-up of its own for at most this long: the most a key or
// a pointer move waits before it is handled.
constexpr auto EVENT_POLL_INTERVAL = std::chrono::milliseconds(1);
constexpr int MOUSE_LEFT = 0, MOUSE_RIGHT = 1;

std::mutex wake_mutex;
std::condition_variable wake_cv;
bool wake_pending = false;  // under wake_mutex

// The program's last move of the pointer, for the window thread to make.
std::mutex warp_mutex;
bool warp_pending = false;  // under warp_mutex
int warp_x = 0, warp_y = 0;

void pointer_moved(int wx, int wy) {
    int x = 0, y = 0;
    sdl_window_point_to_screen(wx, wy, &x, &y);
    event_mouse_move(x, y);
}

void mouse_button(const SDL_MouseButtonEvent& b, bool down) {
    const int button = b.button == SDL_BUTTON_LEFT ? MOUSE_LEFT : b.button == SDL_BUTTON_RIGHT ? MOUSE_RIGHT : -1;
    if (button < 0) return;
    int x = 0, y = 0;
    sdl_window_point_to_screen(b.x, b.y, &x, &y);
    mouse_position_set(x, y);
    event_mouse_button(button, down);
}

void window_event(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: event_close(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            sdl_window_focus_changed(true);
            event_activate(true);
            sdl_pointer_apply_confine();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Before the surfaces are lost: a picture flipped until now is whole.
            sdl_window_focus_changed(false);
            event_activate(false);
            sdl_pointer_apply_confine();
            break;
        case SDL_WINDOWEVENT_ENTER: sdl_pointer_refresh(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A pointer that stands still is somewhere else on the screen.
            sdl_window_redraw();
            sdl_pointer_refresh();
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: sdl_window_redraw(); break;
        default: break;
    }
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: event_close(); break;  // the game ends its mission first
        case SDL_WINDOWEVENT: window_event(e.window); break;
        case SDL_KEYDOWN: event_key(key_find_by_hid_usage(e.key.keysym.scancode), true, e.key.repeat != 0); break;
        case SDL_KEYUP: event_key(key_find_by_hid_usage(e.key.keysym.scancode), false, false); break;
        case SDL_MOUSEMOTION: pointer_moved(e.motion.x, e.motion.y); break;
        case SDL_MOUSEBUTTONDOWN: mouse_button(e.button, true); break;
        case SDL_MOUSEBUTTONUP: mouse_button(e.button, false); break;
        case SDL_JOYDEVICEADDED: sdl_joystick_added(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED: sdl_joystick_removed(e.jdevice.which); break;
        case SDL_RENDER_TARGETS_RESET: sdl_window_renderer_reset(false); break;
        case SDL_RENDER_DEVICE_RESET: sdl_window_renderer_reset(true); break;
        default: break;
    }
}

// Window thread: the pointer warped to the place last asked for. Without the
// focus the pointer is another program's, and stays where it is.
void apply_pointer_move() {
    int x = 0, y = 0;
    {
        std::lock_guard<std::mutex> lock(warp_mutex);
        if (!warp_pending) return;
        warp_pending = false;
        x = warp_x;
        y = warp_y;
    }
    SDL_Window* window = sdl_window_handle();
    int wx = 0, wy = 0;
    if (!window || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0) return;
    if (sdl_window_screen_to_point(x, y, &wx, &wy)) SDL_WarpMouseInWindow(window, wx, wy);
}

// SDL's queued events, EVENTS_PER_WAIT at most (SDL_PollEvent pumps the
// display but never waits). True when there were any.
bool handle_queued() {
    SDL_Event e;
    int n = 0;
    while (n < EVENTS_PER_WAIT && SDL_PollEvent(&e)) {
        handle(e);
        ++n;
    }
    return n > 0;
}

// Until SDL has events, a wake-up comes, a close signal is pending or the
// deadline passes.
void wait_for_something(Clock::time_point deadline) {
    for (;;) {
        const bool handled = handle_queued();
        std::unique_lock<std::mutex> lock(wake_mutex);
        const Clock::time_point now = Clock::now();
        if (handled || wake_pending || close_signal_pending() || now >= deadline) {
            wake_pending = false;
            return;
        }
        wake_cv.wait_until(lock, std::min(now + EVENT_POLL_INTERVAL, deadline), [] { return wake_pending; });
    }
}

}  // namespace

void sdl_events_start() {
    std::lock_guard<std::mutex> lock(wake_mutex);
    wake_pending = false;
}

void sdl_wait_events(int timeout_ms) {
    wait_for_something(Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0)));
    sdl_joystick_refresh();
    sdl_pointer_apply_confine();
    apply_pointer_move();
    sdl_window_show_newest();
}

void sdl_wake() {
    // The window thread looks at the message queue before it waits again.
    if (sdl_on_main_thread()) return;
    {
        std::lock_guard<std::mutex> lock(wake_mutex);
        wake_pending = true;
    }
    wake_cv.notify_one();
}

void sdl_pointer_refresh() {
    if (!SDL_GetMouseFocus()) return;
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    pointer_moved(wx, wy);
}

void sdl_pointer_move_to(int x, int y) {
    x = std::clamp(x, 0, CURSOR_SCREEN_WIDTH - 1);
    y = std::clamp(y, 0, sdl_cursor_screen_height() - 1);
    mouse_position_set(x, y);
    {
        std::lock_guard<std::mutex> lock(warp_mutex);
        warp_pending = true;
        warp_x = x;
        warp_y = y;
    }
    if (sdl_on_main_thread()) {
        apply_pointer_move();
    } else {
        sdl_wake();
    }
}

int sdl_scancode_from_name(const char* name) { return name ? static_cast<int>(SDL_GetScancodeFromName(name)) : 0; }

const char* sdl_scancode_name(int scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

bool sdl_push_key_for_test(int scancode, bool down) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    return SDL_PushEvent(&e) == 1;
}

namespace {

void push_window_event(uint32_t window_id, SDL_WindowEventID event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = window_id;
    SDL_PushEvent(&e);
}

}  // namespace

void sdl_push_window_close_for_test(uint32_t window_id) { push_window_event(window_id, SDL_WINDOWEVENT_CLOSE); }

void sdl_push_window_focus_for_test(bool gained) {
    SDL_Window* window = sdl_window_handle();
    if (!window) return;
    push_window_event(SDL_GetWindowID(window), gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

}  // namespace plat
