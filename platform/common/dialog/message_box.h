// The error message box as the platform draws it in a window of its own:
// the error sign, the text wrapped beside it and one default OK button
// below, on the dialog face; the caption is the window's title. The box
// is answered by a click on OK, Enter, Esc, or Space on the button, as a
// box with only an OK button is. Pure layout, painting and input, shared
// by the backends' boxes and their tests.
#pragma once

#include "platform/common/dialog/dialog_state.h"

namespace plat {

constexpr int MESSAGE_BOX_OK_ID = DIALOG_ID_OK;
constexpr int MESSAGE_BOX_ICON_SIZE = 32;
constexpr int MESSAGE_BOX_MARGIN = 12;
constexpr int MESSAGE_BOX_TEXT_MAX_WIDTH = 360;
constexpr int MESSAGE_BOX_TEXT_MAX_LINES = 40;  // a longer text is cut there

// The box's client area and controls for this text (the caption only
// widens the box so that its title has room). The OK button has the
// focus.
DialogState message_box_layout(const char* caption, const char* text);

// The box's picture: the dialog's controls and the error sign.
void message_box_paint(const DialogState& state, Pixmap* out);

enum class MessageBoxKey { Enter, Escape, Space, Other };
enum class MessageBoxMouse { Down, Up, Move };

// One key going down (repeat: an auto-repeat) or up; true when it answers
// the box. Enter and Esc answer at once; Space presses the button and
// answers on its release.
bool message_box_key(DialogState* state, MessageBoxKey key, bool down, bool repeat);
// The left button or the pointer at (x, y) of the client area; true when
// a press and release over OK complete a click.
bool message_box_mouse(DialogState* state, MessageBoxMouse what, int x, int y);

}  // namespace plat
