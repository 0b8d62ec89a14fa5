// A dialog window's controls and state, kept by platform/common/dialog/dialog.cpp
// on the window thread; the painter and the backends read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/dialog/font.h"
#include "platform/dialog.h"

namespace plat {

struct DialogControl {
    DialogItemKind kind = DialogItemKind::Static;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // pixels of the client area
    std::string text;
    bool enabled = true;
};

struct DialogState {
    std::vector<DialogControl> controls;
    int width = 0, height = 0;  // the client area in pixels
    int x = 0, y = 0;           // the client area's place on the screen
    int focus = -1;             // the control with the keyboard focus
    int capture = -1;           // the button a mouse press started on
    bool pressed = false;       // the captured or focused button shows pressed
    bool space_down = false;
    bool opened = false;
    bool changed = true;    // the picture no longer shows the state
    uint64_t pictures = 0;  // pictures shown
};

// The button Enter clicks: the focused one when a button has the focus,
// else the first default button; -1 for none.
int dialog_default_index(const DialogState& state);

// A button label's '&' marks: the text as shown ("&&" shows one '&') and
// the index in it of the underlined letter, or npos.
struct DialogLabel {
    std::string text;
    size_t underline = std::string::npos;
};
DialogLabel dialog_label(const std::string& text);
// The marked letter of a label, or 0.
char dialog_mnemonic(const std::string& text);

// Draws the dialog's client area.
void dialog_paint(const DialogState& state, Pixmap* out);

// One JSON object (no line break) describing the state, for the headless
// dialog log.
std::string dialog_state_json(const DialogState& state, CursorShape cursor);

}  // namespace plat
