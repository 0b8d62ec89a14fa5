// The window record shared by the window layer and the dialogs.
#pragma once

#include <string>

#include "platform/window.h"

namespace plat {

struct NamedListener;
struct DialogState;

struct Window {
    std::string class_name;
    std::string title;
    WindowProc proc = nullptr;
    int width = 0, height = 0;
    NamedListener* listener = nullptr;
    DialogState* dialog = nullptr;  // the controls of a dialog window
    Icon icon;                      // its class's
};

// Creates the program's one window; a dialog window (dialog set) is opened
// by the dialog backend and owns dialog from then on, even on failure.
Window* window_create_with(const char* class_name, const char* title, int width, int height, DialogState* dialog);

// The dialog's part of the window layer (platform/common/dialog/dialog.cpp).
// Input for a control: true when a control took the message.
bool dialog_take_input(Window* window, const Message& message);
// Shows the dialog's picture when it changed since it was last shown.
void dialog_paint_if_changed(Window* window);
void dialog_bring_to_front(Window* window);
void dialog_close(Window* window);  // frees the dialog state
bool dialog_open(Window* window);

}  // namespace plat
