// Dialog windows: a small window of its own size made from a template of
// controls (push buttons and static text) laid out in dialog units, drawn
// by the platform. The window's procedure is its class's (there is no
// dialog procedure); the platform does the keyboard's navigation.
//
// The controls behave as the classic ones do: a click (button down and up
// over the same enabled button) or Space on the focused button sends
// WM_COMMAND with the button's id to the window's procedure, from inside
// the message that completed it; a click gives the button the focus; a
// disabled button ignores the mouse and the keyboard and shows grey text.
// The keyboard works as in a dialog of the period: Enter clicks the
// focused button, or the default one when the focus is elsewhere (the
// button Enter clicks wears the default frame); Esc sends
// DIALOG_ID_CANCEL (unless that button is disabled); Tab and Shift+Tab
// move the focus among the enabled buttons; a letter marked with '&' in a
// button's label ("&Retry", "&&" for a plain '&') clicks it, with Alt or
// without.
// The window gets WM_SIZE with its client size when it is created and
// whenever that size changes.
//
// Drawing is lazy, as a paint message would be: changes are shown when the
// message loop next waits, or at once through window_update. The SDL
// backend shows the picture 1:1 in a normal window; the headless backend
// captures each picture like a flipped frame (BL_FRAMES, BL_FRAME_HASHES).
// With BL_DIALOG_LOG set, either appends the dialog's state to that file
// as one JSON line per picture (and {"event": "front"} for each request to
// come to the front). Headless input-script mouse coordinates are the
// dialog's client coordinates.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct Window;

constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uintptr_t BN_CLICKED = 0;
// The ids the keyboard reaches by name: Esc sends DIALOG_ID_CANCEL.
constexpr int DIALOG_ID_OK = 1;
constexpr int DIALOG_ID_CANCEL = 2;

// WM_SIZE's lParam: the client width in the low word, the height in the
// high word. WM_COMMAND's wParam: the control id in the low word, the
// notification in the high word.
constexpr int size_lparam_width(intptr_t lparam) { return static_cast<int>(lparam & 0xFFFF); }
constexpr int size_lparam_height(intptr_t lparam) { return static_cast<int>((lparam >> 16) & 0xFFFF); }
constexpr intptr_t size_lparam(int width, int height) {
    return static_cast<intptr_t>(width & 0xFFFF) | (static_cast<intptr_t>(height & 0xFFFF) << 16);
}
constexpr int command_id(uintptr_t wparam) { return static_cast<int>(wparam & 0xFFFF); }

enum class DialogItemKind { PushButton, DefaultPushButton, Static };

// Positions and sizes in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical one an eighth of
// its height.
struct DialogItem {
    DialogItemKind kind = DialogItemKind::Static;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    const char* text = "";
};

struct DialogTemplate {
    const char* class_name = "";
    const char* title = "";
    int width = 0, height = 0;  // the client area, in dialog units
    const DialogItem* items = nullptr;
    int item_count = 0;
};

// Dialog units to pixels of the dialog font (6 x 13 pixels a character,
// rounded as the classic MulDiv rounds).
int dialog_units_to_pixels_x(int units);
int dialog_units_to_pixels_y(int units);

// Creates the dialog (hidden; window_show shows it) as the program's one
// window of a registered class. Fails for a bad template (no items,
// duplicate ids, a control outside the client area, a size out of range).
Window* dialog_create(const DialogTemplate& dialog_template);

// SetDlgItemText, GetDlgItemText, EnableWindow and IsWindowEnabled of a
// control by id; false (or "") for no such control.
bool dialog_set_item_text(Window* dialog, int id, const char* text);
std::string dialog_item_text(Window* dialog, int id);
bool dialog_enable_item(Window* dialog, int id, bool enabled);
bool dialog_item_enabled(Window* dialog, int id);

// Moves the window so its client area's top-left is at (x, y) on the
// screen, keeping its size and its place in front or behind.
void window_move(Window* window, int x, int y);
bool window_position(Window* window, int* x, int* y);
// Shows pending changes of the window now (UpdateWindow).
void window_update(Window* window);

enum class CursorShape { Arrow, Wait };
void cursor_set(CursorShape shape);

}  // namespace plat
