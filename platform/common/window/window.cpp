// Window classes, windows, the message queue and the message loop.
#include "platform/window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/faults.h"
#include "platform/common/system/close_signal.h"
#include "platform/common/system/named.h"
#include "platform/common/window/events.h"
#include "platform/common/window/window_internal.h"
#include "platform/display.h"

namespace plat {

namespace {

// window_create_with copies the procedure and icon into the window, so a window keeps no reference
// into the classes vector, which may move its entries as it grows.
struct WindowClass {
    std::string name;
    WindowProc proc;
    Icon icon;
};

// Guards classes and main_window. It is let go before a backend call or a window procedure, since
// those may come back to window_is_live, which takes it again.
std::mutex window_mutex;
std::vector<WindowClass> classes;
Window* main_window = nullptr;

// Guards the queue and the quit fields. It is not held together with window_mutex: the loops
// release it before they ask window_is_live.
std::mutex queue_mutex;
std::deque<Message> queue;
// Kept outside the queue so that messages already waiting are delivered before WM_QUIT, even those
// posted after the quit.
bool quit_posted = false;
int quit_code = 0;

// The longest single wait asked of the backend, so the waiting loops come back to
// close_signal_deliver regularly even when no message arrives.
constexpr int EVENT_WAIT_MS = 20;

// The listener's callback. It posts rather than raising the window itself, leaving that to the
// message loop and the window's procedure.
void poke_bring_to_front() {
    Window* w = window_main();
    if (w) window_post(w, WM_APP_BRING_TO_FRONT, 0, 0);
}

}  // namespace

// Compares the address without following it, so a pointer to a window already deleted can be asked
// about. Null is not live.
bool window_is_live(const Window* window) {
    std::lock_guard<std::mutex> lock(window_mutex);
    return window && window == main_window;
}

Window* window_main() {
    std::lock_guard<std::mutex> lock(window_mutex);
    return main_window;
}

// Refuses an empty name, a null procedure or a name already taken (case matters); the first
// registration stays as it was. The icon is copied, and null gives an empty one.
bool window_register_class(const char* class_name, WindowProc proc, const Icon* icon) {
    if (!class_name || !*class_name || !proc) return false;
    std::lock_guard<std::mutex> lock(window_mutex);
    for (const WindowClass& c : classes) {
        if (c.name == class_name) return false;
    }
    classes.push_back({class_name, proc, icon ? *icon : Icon{}});
    return true;
}

Window* window_create(const char* class_name, const char* title, int width, int height) {
    return window_create_with(class_name, title, width, height, nullptr);
}

Window* window_create_with(const char* class_name, const char* title, int width, int height, DialogState* dialog) {
    WindowProc proc = nullptr;
    Icon icon;
    {
        std::lock_guard<std::mutex> lock(window_mutex);
        for (const WindowClass& c : classes) {
            // An unknown class or an existing window leaves proc null, which fails below along the
            // same path as a backend that cannot open.
            if (class_name && c.name == class_name && !main_window) {  // one window per program
                proc = c.proc;
                icon = c.icon;
            }
        }
    }
    auto* w = new Window;
    w->icon = std::move(icon);
    w->class_name = class_name ? class_name : "";
    w->title = title ? title : "";
    w->proc = proc;
    w->width = width;
    w->height = height;
    w->dialog = dialog;
    const bool opened = proc && !fault_hit("window") &&
                        (dialog ? dialog_open(w) : backend_ops().window_open(w, w->title.c_str(), width, height));
    if (!opened) {
        // The dialog state is owned from the call on, so it is freed even when dialog_open was
        // never reached.
        if (dialog) dialog_close(w);
        delete w;
        return nullptr;
    }
    if (!w->icon.argb.empty()) backend_ops().window_set_icon(w, w->icon);
    {
        std::lock_guard<std::mutex> lock(window_mutex);
        // From here on the window is live. Until now window_post refuses messages for it.
        main_window = w;
    }
    // Started last because the callback finds the window through main_window.
    w->listener = named_listen("window", w->class_name + "." + w->title, poke_bring_to_front);
    return w;
}

void window_show(Window* window) {
    if (!window_is_live(window)) return;
    backend_ops().window_show(window);
    if (window->dialog) dialog_paint_if_changed(window);
}

// Null for a window that is gone or has no icon. The pointer leads into the window record and ends
// with it.
const Icon* window_icon(const Window* window) {
    if (!window_is_live(window) || window->icon.argb.empty()) return nullptr;
    return &window->icon;
}

void window_destroy(Window* window) {
    if (!window_is_live(window)) return;
    // Stopped first, before the window it would poke is taken apart.
    named_listener_stop(window->listener);
    window->listener = nullptr;
    // Called directly, not queued, while the window is still live, so the procedure can still use
    // it.
    window->proc(window, WM_DESTROY, 0, 0);
    if (window->dialog) {
        dialog_close(window);
    } else {
        backend_ops().window_close(window);
    }
    {
        std::lock_guard<std::mutex> lock(window_mutex);
        // Cleared before the delete so that window_is_live does not accept a freed window.
        // Messages still queued for it are dropped by the loops.
        main_window = nullptr;
    }
    delete window;
}

size_t queue_size() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    return queue.size();
}

void queue_post(const Message& message) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queue.push_back(message);
    }
    // Ends a wait in the backend, after the lock is released so that the woken loop can take it.
    backend_ops().wake();
}

bool window_post(Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    if (!window_is_live(window)) return false;
    queue_post(Message{window, msg, wparam, lparam});
    return true;
}

void post_quit_message(int exit_code) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        quit_posted = true;
        quit_code = exit_code;
    }
    backend_ops().wake();
}

// Blocks until there is a message. False means WM_QUIT, with the exit code in wparam, and comes
// only once the queue is empty.
bool message_get(Message* out) {
    for (;;) {
        close_signal_deliver();
        bool got = false;
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            if (!queue.empty()) {
                *out = queue.front();
                queue.pop_front();
                got = true;
            } else if (quit_posted) {
                // Reset so that one post_quit_message gives one WM_QUIT.
                quit_posted = false;
                *out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(quit_code), 0};
                return false;
            }
        }
        // A message for a window that is gone is dropped, as the classic
        // loop would never see it.
        if (got && (!out->window || window_is_live(out->window))) return true;
        if (!got) {
            // With the queue drained, changes made by several messages are shown as one picture.
            if (Window* w = window_main(); w && w->dialog) dialog_paint_if_changed(w);
            backend_ops().wait_events(EVENT_WAIT_MS);
        }
    }
}

// Polls the backend without waiting, then takes one message. Unlike message_get it answers true
// for WM_QUIT; false means nothing is waiting.
bool message_peek(Message* out) {
    backend_ops().wait_events(0);
    close_signal_deliver();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            if (queue.empty()) {
                if (!quit_posted) return false;
                quit_posted = false;
                *out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(quit_code), 0};
                return true;
            }
            *out = queue.front();
            queue.pop_front();
        }
        if (!out->window || window_is_live(out->window)) return true;
    }
}

// Returns once a message or a quit is pending, leaving it for message_get or message_peek, or when
// the time is up. A timeout of 0 checks once.
void message_wait(int timeout_ms) {
    const uint32_t start = backend_ops().time_ms();
    for (;;) {
        close_signal_deliver();
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            if (!queue.empty() || quit_posted) return;
        }
        const int waited = static_cast<int>(backend_ops().time_ms() - start);
        if (waited >= timeout_ms) return;
        // Never asks for more than is left: with a timeout of 50 and 40 waited, it asks for 10
        // rather than 20.
        backend_ops().wait_idle(std::min(timeout_ms - waited, EVENT_WAIT_MS));
    }
}

void message_translate(const Message&) {
    // Characters are queued by the device-event layer with their key.
}

// Checks again that the window is live, as it may have gone since the message was fetched. A
// dialog's controls come first, and a message they take does not reach the procedure.
intptr_t message_dispatch(const Message& message) {
    if (!message.window || !window_is_live(message.window)) return 0;
    if (message.window->dialog && dialog_take_input(message.window, message)) return 0;
    return message.window->proc(message.window, message.msg, message.wparam, message.lparam);
}

namespace {

// A dialog keeps its one size.
void toggle_fullscreen(Window* window) {
    if (window_is_live(window) && !window->dialog) backend_ops().window_toggle_fullscreen(window);
}

}  // namespace

intptr_t window_default_proc(Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        // The window is deleted on return. No quit is posted here, so the loop runs on until
        // something calls post_quit_message.
        case WM_CLOSE: window_destroy(window); return 0;
        case WM_SYSKEYDOWN:
            // Posted rather than destroyed here, so the window's procedure sees WM_CLOSE first and
            // can handle it itself.
            if (wparam == VK_F4) window_post(window, WM_CLOSE, 0, 0);
            // Alt+Enter, as the well-kept ports of the period's games have it.
            if (wparam == VK_RETURN && !(lparam & KEY_LPARAM_REPEAT)) toggle_fullscreen(window);
            return 0;
        case WM_APP_TOGGLE_FULLSCREEN: toggle_fullscreen(window); return 0;
        case WM_APP_BRING_TO_FRONT:
            if (window_is_live(window) && window->dialog) {
                dialog_bring_to_front(window);
            } else if (window_is_live(window)) {
                backend_ops().bring_to_front(window);
            }
            return 0;
        default: return 0;
    }
}

void cursor_show(bool visible) { backend_ops().cursor_show(visible); }

void screen_size(int* width, int* height) { backend_ops().screen_size(width, height); }

}  // namespace plat
