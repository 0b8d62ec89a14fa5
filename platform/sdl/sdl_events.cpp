#include "platform/sdl/sdl_events.h"

#include <SDL.h>

#include <atomic>

#include "platform/common/window/events.h"
#include "platform/input.h"
#include "platform/sdl/sdl_joystick.h"
#include "platform/sdl/sdl_window.h"

namespace plat {
namespace {

constexpr Uint32 NO_EVENT_TYPE = static_cast<Uint32>(-1);
// Handled in one wait at most; the rest waits for the next one, so a flood
// of events cannot keep the window thread from its messages.
constexpr int EVENTS_PER_WAIT = 256;
constexpr int MOUSE_LEFT = 0, MOUSE_RIGHT = 1;

std::atomic<Uint32> wake_type{NO_EVENT_TYPE};
std::atomic<bool> wake_pending{false};

void pointer_moved(int wx, int wy) {
    int x = 0, y = 0;
    sdl_window_point_to_mode(wx, wy, &x, &y);
    event_mouse_move(x, y);
}

void mouse_button(const SDL_MouseButtonEvent& b, bool down) {
    const int button = b.button == SDL_BUTTON_LEFT ? MOUSE_LEFT : b.button == SDL_BUTTON_RIGHT ? MOUSE_RIGHT : -1;
    if (button < 0) return;
    int x = 0, y = 0;
    sdl_window_point_to_mode(b.x, b.y, &x, &y);
    mouse_position_set(x, y);
    event_mouse_button(button, down);
}

void window_event(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_CLOSE: event_close(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event_activate(true);
            sdl_pointer_apply_confine();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event_activate(false);
            sdl_pointer_apply_confine();
            break;
        case SDL_WINDOWEVENT_ENTER: sdl_pointer_refresh(); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: sdl_window_redraw(); break;
        default: break;
    }
}

void handle(const SDL_Event& e) {
    if (e.type == wake_type.load()) {
        wake_pending.store(false);
        return;
    }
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
        default: break;
    }
}

}  // namespace

bool sdl_events_start() {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == NO_EVENT_TYPE) return false;
    wake_pending.store(false);
    wake_type.store(type);
    return true;
}

void sdl_events_stop() { wake_type.store(NO_EVENT_TYPE); }

void sdl_wait_events(int timeout_ms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeout_ms > 0 ? timeout_ms : 0)) {
        handle(e);
        for (int n = 1; n < EVENTS_PER_WAIT && SDL_PollEvent(&e); ++n) handle(e);
    }
    sdl_joystick_refresh();
    sdl_pointer_apply_confine();
    sdl_window_show_newest();
}

void sdl_wake() {
    const Uint32 type = wake_type.load();
    if (type == NO_EVENT_TYPE) return;
    // The window thread looks at the message queue before it waits again.
    if (sdl_on_main_thread()) return;
    if (wake_pending.exchange(true)) return;
    SDL_Event e{};
    e.type = type;
    if (SDL_PushEvent(&e) != 1) wake_pending.store(false);
}

void sdl_pointer_refresh() {
    if (!SDL_GetMouseFocus()) return;
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    pointer_moved(wx, wy);
}

int sdl_scancode_from_name(const char* name) { return name ? static_cast<int>(SDL_GetScancodeFromName(name)) : 0; }

const char* sdl_scancode_name(int scancode) {
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

}  // namespace plat
