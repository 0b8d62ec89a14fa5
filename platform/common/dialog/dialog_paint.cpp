// The dialog's picture: the face colour, raised push buttons (sunken while
// pressed, framed when default, a dotted focus rectangle) and left-aligned
// wrapped static text; a disabled button's text is grey with a light
// shadow.
#include <cstdio>

#include "platform/common/dialog/dialog_state.h"

namespace plat {
namespace {

constexpr uint32_t COLOUR_FACE = 0xC0C0C0;
constexpr uint32_t COLOUR_HIGHLIGHT = 0xFFFFFF;
constexpr uint32_t COLOUR_SHADOW = 0x808080;
constexpr uint32_t COLOUR_DARK_SHADOW = 0x000000;
constexpr uint32_t COLOUR_TEXT = 0x000000;
constexpr uint32_t COLOUR_GREY_TEXT = 0x808080;
// Measured from the box left after any default frame is taken off; the face begins 2 pixels in, so
// the dots run one pixel inside the face.
constexpr int FOCUS_INSET = 3;
constexpr int FOCUS_DOT_STEP = 2;
constexpr int UNDERLINE_BELOW_TOP = 8;  // below the baseline, on the descenders' last row

struct Box {
    int x, y, w, h;
};

// Shrinks the box by n on all four sides. A box narrower than 2 * n comes out with a negative
// size, for which frame() draws nothing.
Box inset(Box b, int n) { return {b.x + n, b.y + n, b.w - 2 * n, b.h - 2 * n}; }

void hline(Pixmap* p, int x, int y, int w, uint32_t c) {
    for (int i = 0; i < w; ++i) pixmap_plot(p, x + i, y, c);
}

void vline(Pixmap* p, int x, int y, int h, uint32_t c) {
    for (int i = 0; i < h; ++i) pixmap_plot(p, x, y + i, c);
}

// A frame one pixel wide: light on the top and left, dark on the bottom
// and right.
void frame(Pixmap* p, Box b, uint32_t light, uint32_t dark) {
    // Without this a zero width or height would still plot the far edges, at b.x - 1 or b.y - 1,
    // outside the box.
    if (b.w <= 0 || b.h <= 0) return;
    hline(p, b.x, b.y, b.w, light);
    vline(p, b.x, b.y, b.h, light);
    // Drawn after the light edges, so the top-right and bottom-left corner pixels end up dark.
    hline(p, b.x, b.y + b.h - 1, b.w, dark);
    vline(p, b.x + b.w - 1, b.y, b.h, dark);
}

// Plots each second pixel along the edges: a box 10 wide gets dots at offsets 0, 2, 4, 6 and 8 on
// its top and bottom rows.
void focus_rect(Pixmap* p, Box b) {
    for (int i = 0; i < b.w; i += FOCUS_DOT_STEP) {
        pixmap_plot(p, b.x + i, b.y, COLOUR_TEXT);
        pixmap_plot(p, b.x + i, b.y + b.h - 1, COLOUR_TEXT);
    }
    for (int i = 0; i < b.h; i += FOCUS_DOT_STEP) {
        pixmap_plot(p, b.x, b.y + i, COLOUR_TEXT);
        pixmap_plot(p, b.x + b.w - 1, b.y + i, COLOUR_TEXT);
    }
}

// The label centred on the face, its '&'-marked letter underlined.
void label_draw(Pixmap* p, const DialogLabel& label, int x, int y, uint32_t colour) {
    font_draw(p, x, y, label.text.data(), label.text.size(), colour);
    if (label.underline == std::string::npos) return;
    // The underline starts where the text before the marked letter ends; label.underline counts
    // characters in the stripped text, so it serves directly as that prefix's length.
    const int ux = x + font_text_width(label.text.data(), label.underline);
    // font_text_width counts the spacing after the glyph; the 1 taken off keeps the line from
    // running under that gap.
    const int uw = font_text_width(label.text.data() + label.underline, 1) - 1;
    hline(p, ux, y + FONT_GLYPH_TOP + UNDERLINE_BELOW_TOP, uw, colour);
}

// Centres the label on the face and moves it by shift pixels right and down, which makes a pressed
// button's text sink with it.
void button_text(Pixmap* p, const DialogControl& c, Box face, int shift) {
    const DialogLabel label = dialog_label(c.text);
    const int tw = font_text_width(label.text.data(), label.text.size()) - 1;
    // A face 44 wide at x 3 with a text 11 wide gives 3 + 33 / 2 = 19. A text wider than the face
    // gets a start left of it, and the clip below cuts both ends.
    const int tx = face.x + (face.w - tw) / 2 + shift;
    const int ty = face.y + (face.h - FONT_LINE_HEIGHT) / 2 + shift;
    pixmap_clip(p, face.x, face.y, face.x + face.w, face.y + face.h);
    if (c.enabled) {
        label_draw(p, label, tx, ty, COLOUR_TEXT);
    } else {
        // The light copy goes first, one pixel down and right; drawn second it would cover parts
        // of the grey strokes.
        label_draw(p, label, tx + 1, ty + 1, COLOUR_HIGHLIGHT);
        label_draw(p, label, tx, ty, COLOUR_GREY_TEXT);
    }
    // The clip stays in the pixmap between calls, so it is opened to the whole picture again
    // before the focus rectangle and the next control are drawn.
    pixmap_clip(p, 0, 0, p->width, p->height);
}

// The button Enter would click wears the dark default frame.
void paint_button(Pixmap* p, const DialogControl& c, bool pressed, bool focused, bool is_default) {
    Box b{c.x, c.y, c.width, c.height};
    if (is_default) {
        frame(p, b, COLOUR_DARK_SHADOW, COLOUR_DARK_SHADOW);
        // The default frame takes the outermost pixel, and the rest of the button is drawn inside
        // it, so a default button's face is 2 pixels smaller each way.
        b = inset(b, 1);
    }
    if (pressed) {
        frame(p, b, COLOUR_SHADOW, COLOUR_SHADOW);
    } else {
        frame(p, b, COLOUR_HIGHLIGHT, COLOUR_DARK_SHADOW);
        frame(p, inset(b, 1), COLOUR_FACE, COLOUR_SHADOW);
    }
    // Two pixels in for both looks, although the pressed one draws a single frame, so the face
    // keeps its size and only the text moves.
    const Box face = inset(b, 2);
    button_text(p, c, face, pressed ? 1 : 0);
    if (focused && c.enabled) focus_rect(p, inset(b, FOCUS_INSET));
}

// Draws the text as it stands: '&' is not treated as a mark here, unlike in a button's label.
void paint_static(Pixmap* p, const DialogControl& c) {
    pixmap_clip(p, c.x, c.y, c.x + c.width, c.y + c.height);
    int y = c.y;
    for (const TextLine& line : font_wrap(c.text, c.width)) {
        // Stops at the first line that starts below the control. With a height of 30, lines start
        // at 0, 13 and 26; the third is cut by the clip and the one at 39 is not drawn.
        if (y >= c.y + c.height) break;
        // A TextLine holds offsets into c.text, so the line is drawn straight from that string
        // without a copy.
        font_draw(p, c.x, y, c.text.data() + line.start, line.length, c.enabled ? COLOUR_TEXT : COLOUR_GREY_TEXT);
        y += FONT_LINE_HEIGHT;
    }
    pixmap_clip(p, 0, 0, p->width, p->height);
}

const char* kind_name(DialogItemKind kind) {
    switch (kind) {
        case DialogItemKind::PushButton: return "button";
        case DialogItemKind::DefaultPushButton: return "default_button";
        case DialogItemKind::Static: return "static";
    }
    return "";
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Unsigned, as a plain char may be negative from 0x80 up and would then reach snprintf as a
    // large value with more than four hex digits.
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// The button that shows pressed: the one the mouse holds, else the
// focused one while Space holds it.
int pressed_index(const DialogState& s) {
    // Dragging the mouse off a held button clears pressed but keeps capture, so capture alone does
    // not mean the button looks pressed.
    if (!s.pressed) return -1;
    return s.capture >= 0 ? s.capture : s.focus;
}

int pressed_id(const DialogState& s) {
    const int i = pressed_index(s);
    return i >= 0 ? s.controls[static_cast<size_t>(i)].id : -1;
}

}  // namespace

void dialog_paint(const DialogState& s, Pixmap* out) {
    pixmap_init(out, s.width, s.height, COLOUR_FACE);
    // Controls are painted in list order, so a later one covers an earlier one where they overlap.
    for (size_t i = 0; i < s.controls.size(); ++i) {
        const DialogControl& c = s.controls[i];
        const int index = static_cast<int>(i);
        if (c.kind == DialogItemKind::Static) {
            paint_static(out, c);
        } else {
            // The focus decides the default frame too: a focused push button takes it over from
            // the control declared as the default.
            paint_button(out, c, pressed_index(s) == index, s.focus == index, dialog_default_index(s) == index);
        }
    }
}

// Focus and pressed are given as control ids, not as indexes into the list, with -1 for none.
std::string dialog_state_json(const DialogState& s, CursorShape cursor) {
    std::string out = "{\"picture\": " + std::to_string(s.pictures) + ", \"x\": " + std::to_string(s.x) +
                      ", \"y\": " + std::to_string(s.y) + ", \"width\": " + std::to_string(s.width) +
                      ", \"height\": " + std::to_string(s.height) + ", \"cursor\": \"" +
                      (cursor == CursorShape::Wait ? "wait" : "arrow") + "\", \"focus\": " +
                      std::to_string(s.focus >= 0 ? s.controls[static_cast<size_t>(s.focus)].id : -1) +
                      ", \"pressed\": " + std::to_string(pressed_id(s)) + ", \"items\": [";
    for (size_t i = 0; i < s.controls.size(); ++i) {
        const DialogControl& c = s.controls[i];
        // The separator precedes each item but the first. The std::string starts the chain, since
        // two C strings cannot be joined with +.
        out += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(c.id) + ", \"kind\": \"" + kind_name(c.kind) +
               "\", \"text\": " + json_string(c.text) + ", \"enabled\": " + (c.enabled ? "true" : "false") +
               ", \"x\": " + std::to_string(c.x) + ", \"y\": " + std::to_string(c.y) +
               ", \"width\": " + std::to_string(c.width) + ", \"height\": " + std::to_string(c.height) + "}";
    }
    return out + "]}";
}

}  // namespace plat
