// Dialog windows: the controls' state and input, lazy painting, and the
// window operations a dialog needs (move, update, cursor).
#include "platform/dialog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/common/backend.h"
#include "platform/common/dialog/dialog_backend.h"
#include "platform/common/system/setting_file.h"
#include "platform/common/window/window_internal.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/trace.h"

namespace plat {
namespace {

// The dialog font's average character width and height in pixels.
constexpr int DIALOG_BASE_X = 6, DIALOG_BASE_Y = 13;
// Four horizontal units make one average character width and eight vertical units one height, so 4
// units across are 6 pixels and 8 units down are 13.
constexpr int DIALOG_UNITS_PER_CHAR_X = 4, DIALOG_UNITS_PER_CHAR_Y = 8;
// Checked after conversion and inclusive: a width of 1365 units gives 2047.5, rounded to 2048, and
// passes, while 1366 units give 2049 and fail.
constexpr int DIALOG_MAX_PIXELS = 2048;
constexpr int DIALOG_MAX_ITEMS = 64;

// One shape shared by all dialogs; cursor_set writes it and paint_now reads it for the log line.
CursorShape current_cursor = CursorShape::Arrow;

// MulDiv: the product divided, rounded half away from zero.
int mul_div(int value, int numerator, int denominator) {
    // The product is formed in 64 bits so that a large value cannot overflow before the division.
    // With 6 and 4, a value of 5 gives (30 + 2) / 4 = 8, and -5 gives (-30 - 2) / 4 = -8. The
    // rounding relies on a positive denominator.
    const long long p = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(p >= 0 ? (p + half) / denominator : (p - half) / denominator);
}

const DialogBackendOps& ops() { return is_headless() ? HEADLESS_DIALOG : SDL_DIALOG; }

// The liveness test must come before the read of w->dialog, as the pointer may belong to a window
// that is already gone. Null also comes back for a window without a dialog.
DialogState* state_of(Window* w) { return w && window_is_live(w) ? w->dialog : nullptr; }

// Ids are unique because template_is_valid refuses duplicates, so the first match is the only one.
// The pointer leads into the controls vector and holds only while that vector is not resized.
DialogControl* control_by_id(DialogState* s, int id) {
    for (DialogControl& c : s->controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

bool is_button(const DialogControl& c) { return c.kind != DialogItemKind::Static; }

// Returns an index into controls, or -1. Right and bottom edges are outside: a button at x 10 with
// width 20 covers 10 to 29. Where enabled buttons overlap, the earlier one in the list wins.
int button_at(const DialogState& s, int x, int y) {
    for (size_t i = 0; i < s.controls.size(); ++i) {
        const DialogControl& c = s.controls[i];
        if (is_button(c) && c.enabled && x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Only marks the dialog; dialog_paint_if_changed draws later, so several changes in between cost
// one picture.
void changed(DialogState* s) { s->changed = true; }

// The button's click, sent to the window's procedure from inside the
// message that completed it.
void click(Window* w, int index) {
    // The procedure may end in dialog_close, which deletes the state, so callers make this their
    // last step and do not touch the state afterwards.
    const int id = w->dialog->controls[static_cast<size_t>(index)].id;
    w->proc(w, WM_COMMAND, static_cast<uintptr_t>(id & 0xFFFF) | (BN_CLICKED << 16), 0);
}

bool mouse_input(Window* w, const Message& m) {
    DialogState* s = w->dialog;
    const int x = size_lparam_width(m.lparam), y = size_lparam_height(m.lparam);
    switch (m.msg) {
        case WM_LBUTTONDOWN: {
            const int hit = button_at(*s, x, y);
            if (hit < 0) return false;
            // The capture ties the following moves and the release to this button, even when the
            // pointer leaves it.
            s->capture = s->focus = hit;
            s->pressed = true;
            changed(s);
            return true;
        }
        case WM_MOUSEMOVE: {
            if (s->capture < 0) return false;
            // Sliding off the held button lifts it and sliding back presses it again; the capture
            // stays, and a repaint is asked for only when the look changes.
            const bool inside = button_at(*s, x, y) == s->capture;
            if (inside != s->pressed) changed(s);
            s->pressed = inside;
            return true;
        }
        case WM_LBUTTONUP: {
            if (s->capture < 0) return false;
            const int target = s->capture;
            const bool completed = button_at(*s, x, y) == target;
            // The press is fully undone before the click, so the procedure finds no button held
            // and keys work again.
            s->capture = -1;
            s->pressed = false;
            changed(s);
            if (completed) click(w, target);
            return true;
        }
        default: return false;
    }
}

// Space presses the focused button and clicks it on its release.
bool space_input(Window* w, const Message& m) {
    DialogState* s = w->dialog;
    if (s->focus < 0 || s->capture >= 0) return false;
    if (!s->controls[static_cast<size_t>(s->focus)].enabled) return false;
    if (m.msg == WM_KEYDOWN) {
        s->space_down = s->pressed = true;
        changed(s);
        return true;
    }
    // A release counts only if the press was taken here and is still pending; dialog_enable_item
    // cancels it when the focused button is disabled.
    if (!s->space_down) return false;
    s->space_down = s->pressed = false;
    changed(s);
    click(w, s->focus);
    return true;
}

// Tab and Shift+Tab: the focus goes to the next or previous enabled
// button, round the end of the list.
bool move_focus(DialogState* s, int step) {
    const int n = static_cast<int>(s->controls.size());
    // Without a focus the start is chosen so that the first step lands on an end of the list:
    // index 0 going forward, n - 1 going back.
    const int from = s->focus >= 0 ? s->focus : (step > 0 ? n - 1 : 0);
    for (int k = 1; k <= n; ++k) {
        // The second modulo repairs negative remainders: with n = 3, from = 0 and step = -1, the
        // first gives -1, then -1 + 3 = 2. At k = n the search is back at its start, so a sole
        // enabled button keeps the focus.
        const int i = ((from + step * k) % n + n) % n;
        const DialogControl& c = s->controls[static_cast<size_t>(i)];
        if (!is_button(c) || !c.enabled) continue;
        if (i != s->focus) {
            s->focus = i;
            s->space_down = s->pressed = false;
            changed(s);
        }
        return true;
    }
    return false;
}

// Sends the command of the button with this id when it is there and
// enabled; a dialog without such a button still gets the command, as the
// classic dialog manager sends it.
void command_if_enabled(Window* w, int id) {
    DialogControl* c = control_by_id(w->dialog, id);
    if (c && !c->enabled) return;
    w->proc(w, WM_COMMAND, static_cast<uintptr_t>(id & 0xFFFF) | (BN_CLICKED << 16), 0);
}

// Enter clicks the focused button, else the default one.
void enter_input(Window* w) {
    DialogState* s = w->dialog;
    const int target = dialog_default_index(*s);
    // A negative index means there is nothing to click; key_input reports Enter as taken all the
    // same.
    if (target >= 0 && s->controls[static_cast<size_t>(target)].enabled) click(w, target);
}

// A button whose label marks a letter with '&' is clicked by that letter,
// with Alt or without.
bool mnemonic_input(Window* w, const Message& m) {
    DialogState* s = w->dialog;
    const int vk = static_cast<int>(m.wparam);
    // Virtual key codes of letters equal their upper-case ASCII codes, which is why the label's
    // letter is raised to upper case for the comparison.
    if (vk < 'A' || vk > 'Z') return false;
    for (size_t i = 0; i < s->controls.size(); ++i) {
        const DialogControl& c = s->controls[i];
        if (!is_button(c) || !c.enabled) continue;
        if (std::toupper(static_cast<unsigned char>(dialog_mnemonic(c.text))) != vk) continue;
        s->focus = static_cast<int>(i);
        s->space_down = s->pressed = false;
        changed(s);
        click(w, static_cast<int>(i));
        return true;
    }
    return false;
}

// The keys of a dialog of the period: Space on the focused button, Enter
// (the default button), Esc (Cancel), Tab and Shift+Tab (the focus), and
// the buttons' mnemonics. None works while the mouse holds a button, and
// an auto-repeated key does nothing more.
bool key_input(Window* w, const Message& m) {
    DialogState* s = w->dialog;
    // Space goes first because its release matters too, and the tests below let only key presses
    // through.
    if (m.wparam == VK_SPACE && (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP)) return space_input(w, m);
    const bool down = m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN;
    if (!down || s->capture >= 0 || s->space_down) return false;
    const bool navigation = m.wparam == VK_RETURN || m.wparam == VK_ESCAPE || m.wparam == VK_TAB;
    // A repeated Enter, Esc or Tab is reported as taken without acting, so holding the key does
    // not click again; other repeats are left to the caller.
    if (m.lparam & KEY_LPARAM_REPEAT) return navigation && m.msg == WM_KEYDOWN;
    if (m.msg == WM_SYSKEYDOWN) return mnemonic_input(w, m);  // Alt+letter; Alt+F4 goes on
    switch (m.wparam) {
        case VK_RETURN: enter_input(w); return true;
        case VK_ESCAPE: command_if_enabled(w, DIALOG_ID_CANCEL); return true;
        case VK_TAB: move_focus(s, key_async_down(VK_SHIFT) ? -1 : 1); return true;
        default: return mnemonic_input(w, m);
    }
}

// Accepts 1 to DIALOG_MAX_ITEMS items with distinct ids, each of positive size and wholly inside
// the dialog. state_from_template relies on this and checks nothing but null text.
bool template_is_valid(const DialogTemplate& t) {
    if (!t.items || t.item_count <= 0 || t.item_count > DIALOG_MAX_ITEMS) return false;
    if (t.width <= 0 || t.height <= 0) return false;
    const int w = dialog_units_to_pixels_x(t.width), h = dialog_units_to_pixels_y(t.height);
    if (w > DIALOG_MAX_PIXELS || h > DIALOG_MAX_PIXELS) return false;
    std::set<int> ids;
    for (int i = 0; i < t.item_count; ++i) {
        const DialogItem& item = t.items[i];
        if (!ids.insert(item.id).second || item.width <= 0 || item.height <= 0 || item.x < 0 || item.y < 0) {
            return false;
        }
        // Subtracting the item's size, already known to be positive, avoids the overflow that
        // adding it to x or y could cause.
        if (item.x > t.width - item.width || item.y > t.height - item.height) return false;
    }
    return true;
}

DialogState* state_from_template(const DialogTemplate& t) {
    auto* s = new DialogState;
    s->width = dialog_units_to_pixels_x(t.width);
    s->height = dialog_units_to_pixels_y(t.height);
    for (int i = 0; i < t.item_count; ++i) {
        const DialogItem& item = t.items[i];
        DialogControl c;
        c.kind = item.kind;
        c.id = item.id;
        c.x = dialog_units_to_pixels_x(item.x);
        c.y = dialog_units_to_pixels_y(item.y);
        c.width = dialog_units_to_pixels_x(item.width);
        c.height = dialog_units_to_pixels_y(item.height);
        c.text = item.text ? item.text : "";
        s->controls.push_back(c);
        // The first button has the focus, as a dialog's first tab stop would.
        if (s->focus < 0 && is_button(c)) s->focus = i;
    }
    return s;
}

// BL_DIALOG_LOG: one JSON line per picture and per request to come to the
// front, for tests and tools in both backends.
void log_line(const std::string& line) {
    const char* path = std::getenv("BL_DIALOG_LOG");
    // An unset or empty variable turns the log off; it is looked up for each line.
    if (!path || !*path) return;
    std::string why;
    if (!setting_file_append(path, line + "\n", &why))
        std::fprintf(stderr, "the dialog log %s %s\n", path, why.c_str());
}

void paint_now(Window* w) {
    DialogState* s = w->dialog;
    Pixmap picture;
    dialog_paint(*s, &picture);
    // Counted before the picture is handed over, because dialog_frame passes this count on as the
    // frame's index.
    ++s->pictures;
    s->changed = false;
    ops().picture(w, *s, picture);
    log_line(dialog_state_json(*s, current_cursor));
}

}  // namespace

int dialog_units_to_pixels_x(int units) { return mul_div(units, DIALOG_BASE_X, DIALOG_UNITS_PER_CHAR_X); }

// For example, 14 units give 14 * 13 / 8 = 22.75, rounded to 23 pixels.
int dialog_units_to_pixels_y(int units) { return mul_div(units, DIALOG_BASE_Y, DIALOG_UNITS_PER_CHAR_Y); }

Window* dialog_create(const DialogTemplate& t) {
    if (!template_is_valid(t)) return nullptr;
    DialogState* s = state_from_template(t);
    Window* w = window_create_with(t.class_name, t.title, s->width, s->height, s);
    if (!w) return nullptr;
    // Sent directly rather than queued, so the procedure has handled the client size before the
    // caller gets the window.
    w->proc(w, WM_SIZE, 0, size_lparam(s->width, s->height));
    return w;
}

bool dialog_open(Window* w) {
    DialogState* s = w->dialog;
    // The result is kept so that dialog_close closes a backend window only if one was opened.
    s->opened = ops().open(w, w->title.c_str(), s->width, s->height);
    return s->opened;
}

void dialog_close(Window* w) {
    if (w->dialog->opened) backend_ops().window_close(w);
    delete w->dialog;
    // With the pointer cleared, state_of and dialog_paint_if_changed treat the window as having no
    // dialog.
    w->dialog = nullptr;
}

// Returns whether the dialog used the message; false leaves it to the caller. The window must
// still have its dialog state.
bool dialog_take_input(Window* w, const Message& m) {
    switch (m.msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE: return mouse_input(w, m);
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN: return key_input(w, m);
        default: return false;
    }
}

void dialog_paint_if_changed(Window* w) {
    if (w->dialog && w->dialog->changed) paint_now(w);
}

void dialog_report_no_display(const char* title, const char* why) {
    log_line("{\"event\": \"no display\"}");
    std::fprintf(stderr, "no display to show the dialog \"%s\" on (%s): start it on a desktop, or headless\n", title,
                 why);
    trace("dialog", "the dialog \"%s\" is not opened: there is no display to show it on (%s)", title, why);
}

void dialog_bring_to_front(Window* w) {
    log_line("{\"event\": \"front\"}");
    ops().front(w);
}

// Null text clears the label. A repaint is requested even when the text is the same; false means
// no live dialog or no such control.
bool dialog_set_item_text(Window* dialog, int id, const char* text) {
    DialogState* s = state_of(dialog);
    DialogControl* c = s ? control_by_id(s, id) : nullptr;
    if (!c) return false;
    c->text = text ? text : "";
    changed(s);
    return true;
}

// Returns a copy. An empty string can mean a blank label as well as a missing window or control.
std::string dialog_item_text(Window* dialog, int id) {
    DialogState* s = state_of(dialog);
    DialogControl* c = s ? control_by_id(s, id) : nullptr;
    return c ? c->text : std::string();
}

bool dialog_enable_item(Window* dialog, int id, bool enabled) {
    DialogState* s = state_of(dialog);
    DialogControl* c = s ? control_by_id(s, id) : nullptr;
    if (!c) return false;
    if (c->enabled != enabled) changed(s);
    c->enabled = enabled;
    // Disabling the button the mouse holds drops the capture, so the coming release clicks
    // nothing.
    if (!enabled && s->capture >= 0 && &s->controls[static_cast<size_t>(s->capture)] == c) {
        s->capture = -1;
        s->pressed = false;
    }
    if (!enabled && s->focus >= 0 && &s->controls[static_cast<size_t>(s->focus)] == c) {
        s->space_down = false;
        // If the mouse still holds another button, pressed describes that one and must stay; only
        // the Space press is given up. The focus itself does not move.
        if (s->capture < 0) s->pressed = false;
    }
    return true;
}

bool dialog_item_enabled(Window* dialog, int id) {
    DialogState* s = state_of(dialog);
    DialogControl* c = s ? control_by_id(s, id) : nullptr;
    return c && c->enabled;
}

// The place is also kept in the state, so window_position reports the last one set here without
// asking the backend.
void window_move(Window* window, int x, int y) {
    DialogState* s = state_of(window);
    if (!s) return;
    s->x = x;
    s->y = y;
    ops().move(window, x, y);
}

bool window_position(Window* window, int* x, int* y) {
    DialogState* s = state_of(window);
    if (!s) return false;
    *x = s->x;
    *y = s->y;
    return true;
}

// Draws a pending change at once instead of waiting for the next regular paint.
void window_update(Window* window) {
    if (state_of(window)) dialog_paint_if_changed(window);
}

void cursor_set(CursorShape shape) {
    // Does not mark a dialog as changed, so the new shape reaches the log with the next picture.
    current_cursor = shape;
    ops().cursor(shape);
}

}  // namespace plat
