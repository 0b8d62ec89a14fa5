#include "platform/common/dialog/message_box.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plat {
namespace {

constexpr int TEXT_ID = 0xFFFF;  // the static text's id, as the classic box numbers it
constexpr int BUTTON_UNITS_W = 50, BUTTON_UNITS_H = 14;
constexpr int BOX_MIN_WIDTH = 160;
constexpr int CAPTION_ROOM = 48;  // the title bar's buttons beside the caption
constexpr const char* OK_TEXT = "OK";

// The error sign: a red disc with a dark rim and a white cross, drawn on a
// grid of half pixels about the icon's centre.
constexpr uint32_t SIGN_RED = 0xE00000;
constexpr uint32_t SIGN_RIM = 0x800000;
constexpr uint32_t SIGN_CROSS = 0xFFFFFF;
constexpr int SIGN_OUTER = 32;       // the disc's radius, in half pixels
constexpr int SIGN_RIM_INNER = 28;   // inside this the disc is plain red
constexpr int CROSS_REACH = 15;      // the cross's arms, in half pixels from the centre
constexpr int CROSS_HALF_WIDTH = 2;  // three pixels wide

int index_of(const DialogState& s, int id) {
    for (size_t i = 0; i < s.controls.size(); ++i) {
        if (s.controls[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

bool over_button(const DialogState& s, int x, int y) {
    const int i = index_of(s, MESSAGE_BOX_OK_ID);
    if (i < 0) return false;
    const DialogControl& c = s.controls[static_cast<size_t>(i)];
    return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
}

uint32_t sign_pixel(int col, int row, uint32_t face) {
    // Centre-relative coordinates in half pixels (odd numbers).
    const int dx = 2 * col + 1 - MESSAGE_BOX_ICON_SIZE, dy = 2 * row + 1 - MESSAGE_BOX_ICON_SIZE;
    const int d2 = dx * dx + dy * dy;
    if (d2 > SIGN_OUTER * SIGN_OUTER) return face;
    const bool on_cross = std::abs(dx) <= CROSS_REACH && std::abs(dy) <= CROSS_REACH &&
                          (std::abs(dx - dy) <= CROSS_HALF_WIDTH || std::abs(dx + dy) <= CROSS_HALF_WIDTH);
    if (on_cross) return SIGN_CROSS;
    return d2 > SIGN_RIM_INNER * SIGN_RIM_INNER ? SIGN_RIM : SIGN_RED;
}

void paint_sign(Pixmap* p, int x, int y, uint32_t face) {
    for (int row = 0; row < MESSAGE_BOX_ICON_SIZE; ++row) {
        for (int col = 0; col < MESSAGE_BOX_ICON_SIZE; ++col) {
            pixmap_plot(p, x + col, y + row, sign_pixel(col, row, face));
        }
    }
}

// The text as shown: wrapped to the box's width and cut after its last
// line; and the width of its widest line, at most the box's.
std::string shown_text(const std::string& text, int* width, int* lines) {
    std::vector<TextLine> wrapped = font_wrap(text, MESSAGE_BOX_TEXT_MAX_WIDTH);
    if (wrapped.size() > MESSAGE_BOX_TEXT_MAX_LINES) wrapped.resize(MESSAGE_BOX_TEXT_MAX_LINES);
    *width = 1;
    for (const TextLine& line : wrapped) {
        *width = std::max(*width, font_text_width(text.data() + line.start, line.length));
    }
    *width = std::min(*width, MESSAGE_BOX_TEXT_MAX_WIDTH);
    *lines = static_cast<int>(wrapped.size());
    const TextLine& last = wrapped.back();
    return text.substr(0, last.start + last.length);
}

}  // namespace

DialogState message_box_layout(const char* caption, const char* text) {
    DialogState s;
    int text_w = 0, lines = 0;
    const std::string shown = shown_text(text ? text : "", &text_w, &lines);
    const int text_h = lines * FONT_LINE_HEIGHT;
    const int content_h = std::max(MESSAGE_BOX_ICON_SIZE, text_h);
    const int text_x = 2 * MESSAGE_BOX_MARGIN + MESSAGE_BOX_ICON_SIZE;
    const int button_w = dialog_units_to_pixels_x(BUTTON_UNITS_W), button_h = dialog_units_to_pixels_y(BUTTON_UNITS_H);
    const std::string title = caption ? caption : "";
    s.width = std::max({text_x + text_w + MESSAGE_BOX_MARGIN, button_w + 2 * MESSAGE_BOX_MARGIN, BOX_MIN_WIDTH,
                        font_text_width(title.data(), title.size()) + CAPTION_ROOM});
    const int button_y = 2 * MESSAGE_BOX_MARGIN + content_h;
    s.height = button_y + button_h + MESSAGE_BOX_MARGIN;

    DialogControl label;
    label.kind = DialogItemKind::Static;
    label.id = TEXT_ID;
    label.x = text_x;
    label.y = MESSAGE_BOX_MARGIN + (content_h - text_h) / 2;
    label.width = text_w;
    label.height = std::max(text_h, 1);
    label.text = shown;
    s.controls.push_back(label);

    DialogControl ok;
    ok.kind = DialogItemKind::DefaultPushButton;
    ok.id = MESSAGE_BOX_OK_ID;
    ok.x = (s.width - button_w) / 2;
    ok.y = button_y;
    ok.width = button_w;
    ok.height = button_h;
    ok.text = OK_TEXT;
    s.controls.push_back(ok);
    s.focus = index_of(s, MESSAGE_BOX_OK_ID);
    return s;
}

void message_box_paint(const DialogState& state, Pixmap* out) {
    dialog_paint(state, out);
    const uint32_t face = out->xrgb.empty() ? 0 : out->xrgb[0];
    paint_sign(out, MESSAGE_BOX_MARGIN, MESSAGE_BOX_MARGIN, face);
}

bool message_box_key(DialogState* s, MessageBoxKey key, bool down, bool repeat) {
    if (key == MessageBoxKey::Space) {
        if (down && s->capture < 0 && !s->space_down) {
            s->space_down = s->pressed = true;
            s->changed = true;
            return false;
        }
        if (down || !s->space_down) return false;
        s->space_down = s->pressed = false;
        s->changed = true;
        return true;
    }
    // Nothing but Space answers while the mouse or Space holds the button.
    if (!down || repeat || s->capture >= 0 || s->space_down) return false;
    return key == MessageBoxKey::Enter || key == MessageBoxKey::Escape;
}

bool message_box_mouse(DialogState* s, MessageBoxMouse what, int x, int y) {
    const int button = index_of(*s, MESSAGE_BOX_OK_ID);
    switch (what) {
        case MessageBoxMouse::Down:
            if (!over_button(*s, x, y) || s->space_down) return false;
            s->capture = button;
            s->pressed = true;
            s->changed = true;
            return false;
        case MessageBoxMouse::Move: {
            if (s->capture < 0) return false;
            const bool inside = over_button(*s, x, y);
            if (inside != s->pressed) s->changed = true;
            s->pressed = inside;
            return false;
        }
        case MessageBoxMouse::Up: {
            if (s->capture < 0) return false;
            const bool completed = over_button(*s, x, y);
            s->capture = -1;
            s->pressed = false;
            s->changed = true;
            return completed;
        }
    }
    return false;
}

}  // namespace plat
