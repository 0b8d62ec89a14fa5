// Windows and messages: window classes, a window procedure receiving
// numbered messages, posting from any thread, and the message loop.
//
// Message numbers and the key message's lParam layout follow the classic
// desktop conventions the game was written for:
//   WM_KEYDOWN / WM_KEYUP lParam: bits 0-15 repeat count (1), bits 16-23
//   the PC set-1 scan code, bit 24 extended key, bit 30 the key was already
//   down (auto-repeat), bit 31 set for key up. wParam: the virtual key.
//   WM_CHAR wParam: the typed character (Esc 27, Enter 13, Backspace 8).
//   WM_ACTIVATEAPP wParam: 1 activated, 0 deactivated.
//
// The backend turns its device events into these messages on the window
// thread (the main thread); the key-to-character translation happens there
// too, so message_translate has nothing left to do.
#pragma once

#include <cstdint>

#include "platform/icon.h"

namespace plat {

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
// Our own: the backend asks the window to come to the front (another
// instance's one-instance check). Handled by the default procedure.
constexpr uint32_t WM_APP_BRING_TO_FRONT = 0x8001;
// Our own: F11 asks the window to switch between full screen and a window
// (as Alt+Enter does). Handled by the default procedure.
constexpr uint32_t WM_APP_TOGGLE_FULLSCREEN = 0x8002;

constexpr intptr_t KEY_LPARAM_SCAN_SHIFT = 16;
constexpr intptr_t KEY_LPARAM_EXTENDED = intptr_t{1} << 24;
constexpr intptr_t KEY_LPARAM_REPEAT = intptr_t{1} << 30;
constexpr intptr_t KEY_LPARAM_UP = intptr_t{1} << 31;

struct Window;

using WindowProc = intptr_t (*)(Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

struct Message {
    Window* window = nullptr;
    uint32_t msg = WM_NULL;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// Classes. Registration fails for an empty name, a null procedure or a
// name already registered. The class's icon (none: null or empty) is
// copied; every window of the class wears it.
bool window_register_class(const char* class_name, WindowProc proc, const Icon* icon = nullptr);

// A full-screen popup window of the given client size. Creating it also
// publishes it for the one-instance check of other processes.
Window* window_create(const char* class_name, const char* title, int width, int height);
void window_show(Window* window);
// The icon the window wears (its class's), or null for none.
const Icon* window_icon(const Window* window);
// Sends WM_DESTROY to the window's procedure, then frees the window.
void window_destroy(Window* window);

// Queues a message for the window thread; safe from any thread. Returns
// false when the window does not exist.
bool window_post(Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
void post_quit_message(int exit_code);

// The message loop (window thread only). message_get waits for the next
// message and returns false for WM_QUIT (its wParam in *out).
bool message_get(Message* out);
// The loop of a program that works between messages (PeekMessage with
// removal): takes the next message without waiting; false when none is
// queued. A posted quit comes out as WM_QUIT (true, msg WM_QUIT).
bool message_peek(Message* out);
// WaitMessage, bounded: returns when a message is queued or after
// timeout_ms. Headless, waiting is time passing: the virtual clock moves
// on (delivering the scripted input on the way) until a message is queued
// or the time is up, so a program with one thread still gets its input.
void message_wait(int timeout_ms);
void message_translate(const Message& message);
intptr_t message_dispatch(const Message& message);
intptr_t window_default_proc(Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);

// The mouse cursor over the window.
void cursor_show(bool visible);

// The size of the screen the full-screen window covers.
void screen_size(int* width, int* height);

}  // namespace plat
