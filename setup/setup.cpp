/*
 * Runs the setup dialog as a small state machine driven by window messages. The first OK runs the
 * runtime setup, whose result leads to an error, to the second stage, or to an armed state in
 * which the next OK asks for a restart. Finished paths post WM_CLOSE instead of leaving directly,
 * and WM_DESTROY then posts the shared exit code that the message loop returns. The drive letter
 * has to be read before the second stage's path is built, so it is taken when the dialog is
 * opened.
 */
#include "setup/setup.h"

#include <cstdarg>
#include <cstdio>

#include "platform/dialog.h"
#include "platform/process.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "setup/setup_resources.h"

plat::Window* setup_dialog = nullptr;
// Nonzero once the autostart entry has been made; on_command then takes OK as the restart and not
// as another install.
int setup_reboot_armed = 0;
char setup_drive_letter = 'C';

namespace {

constexpr int EXEC_FAILED_MAX = 31;  // a WinExec result this low is an error

int exit_code = SETUP_EXIT_OK;

// The first failure wins, so a later call cannot replace the code of the step that went wrong
// first.
void fail_with(int code) {
    if (exit_code == SETUP_EXIT_OK) exit_code = code;
}

void close_dialog() { plat::window_post(setup_dialog, plat::WM_CLOSE, 0, 0); }

void set_status(const char* text) { plat::dialog_set_item_text(setup_dialog, IDC_SETUP_STATUS, text); }

void enable_buttons(bool enabled) {
    plat::dialog_enable_item(setup_dialog, IDOK, enabled);
    plat::dialog_enable_item(setup_dialog, IDCANCEL, enabled);
}

// A status shown while a step works: painted now, with the wait cursor.
void show_busy(const char* text) {
    set_status(text);
    plat::cursor_set(plat::CursorShape::Wait);
    // The step that follows runs inside the message handler, so no paint would be handled until it
    // ends. The update comes after the new text is set, or the old one would stay on screen.
    plat::window_update(setup_dialog);
}

void start_second_stage() {
    const std::string path = setup_second_stage_path();
    // A result of 31 counts as a failure and 32 as a start. The dialog closes either way; the exit
    // code alone tells them apart.
    if (plat::program_start(path.c_str()) <= EXEC_FAILED_MAX) {
        setup_show_error("%s", SETUP_ERROR_SECOND_STAGE);
        fail_with(SETUP_EXIT_SECOND_STAGE);
    }
    close_dialog();
}

void prepare_reboot() {
    show_busy(SETUP_TEXT_PREPARING);
    const int made = setup_create_reboot_shortcut();
    plat::cursor_set(plat::CursorShape::Arrow);
    // The failing step has already shown its own message, so just the exit code is set here.
    if (!made) {
        fail_with(SETUP_EXIT_PREPARE);
        close_dialog();
        return;
    }
    set_status(SETUP_TEXT_MUST_REBOOT);
    plat::dialog_set_item_text(setup_dialog, IDOK, SETUP_TEXT_REBOOT_BUTTON);
    // Without this the relabelled button would run install again.
    setup_reboot_armed = 1;
    enable_buttons(true);
}

void install() {
    // Both buttons stay off during the install, so neither a second OK nor Cancel can come from
    // them. The reboot path alone turns them on again; the other two close the dialog.
    enable_buttons(false);
    show_busy(SETUP_TEXT_INSTALLING);
    const int r = plat::runtime_setup(setup_dialog, nullptr, SETUP_RUNTIME_FLAGS);
    plat::cursor_set(plat::CursorShape::Arrow);
    set_status("");
    // The sign picks the path: negative is a failure, 0 is done, and a positive result such as 1
    // means that the system must restart before the second stage.
    if (r < 0) {
        setup_show_error("%s", SETUP_ERROR_DIRECTX);
        fail_with(SETUP_EXIT_RUNTIME);
        close_dialog();
    } else if (r == 0) {
        start_second_stage();
    } else {
        prepare_reboot();
    }
}

// The restart request's answer is checked: when the system refuses it,
// the user is told to restart by hand (the autostart entry stays).
void reboot() {
    if (!plat::system_reboot()) {
        setup_show_error("%s", SETUP_ERROR_REBOOT);
        fail_with(SETUP_EXIT_REBOOT);
    }
    close_dialog();
}

void centre_on_screen(plat::Window* window, intptr_t lparam) {
    int screen_w = 0, screen_h = 0;
    plat::screen_size(&screen_w, &screen_h);
    const int w = plat::size_lparam_width(lparam), h = plat::size_lparam_height(lparam);
    // A 240 x 100 size on a 640 x 480 screen gives the origin 200, 190.
    plat::window_move(window, (screen_w - w) / 2, (screen_h - h) / 2);
}

intptr_t on_command(int id) {
    // The armed test has to come before the plain IDOK test, which would otherwise take the
    // restart click too.
    if (id == IDOK && setup_reboot_armed) {
        reboot();
    } else if (id == IDOK) {
        install();
    } else if (id == IDCANCEL) {
        close_dialog();
    }
    return 0;
}

}  // namespace

std::string setup_second_stage_path() {
    std::string path = SETUP_SECOND_STAGE_PATH;
    // With the drive letter D the path becomes D:\BL_DIRO\SETUP2.EXE; the rest of the constant is
    // kept.
    path[0] = setup_drive_letter;
    return path;
}

void setup_show_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    plat::message_box_vformat(SETUP_ERROR_CAPTION, SETUP_ERROR_TEXT_BYTES, format, args);
    va_end(args);
}

// Returns 1 when the entry is saved and 0 on failure, after showing the message for the step that
// failed; callers need not show another.
int setup_create_reboot_shortcut() {
    std::string folder;
    if (!plat::startup_folder(&folder)) {
        setup_show_error("%s", SETUP_ERROR_NO_STARTUP);
        return 0;
    }
    // The file constant brings its own leading slash, so the two are joined as they are.
    const std::string shortcut = folder + SETUP_SHORTCUT_FILE;
    if (!plat::shell_begin()) {
        setup_show_error("%s", SETUP_ERROR_COM);
        return 0;
    }
    std::string why;
    const int result = plat::shortcut_save(shortcut, setup_second_stage_path().c_str(), &why);
    // Pairs with shell_begin and comes before the result is tested, so the failure return is
    // covered as well.
    plat::shell_end();
    if (result < 0) {
        std::fprintf(stderr, "setup: %s: %s\n", shortcut.c_str(), why.c_str());
        setup_show_error("%s", SETUP_ERROR_PREPARE);
        return 0;
    }
    return 1;
}

intptr_t setup_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
        case plat::WM_SIZE: centre_on_screen(window, lparam); return 0;
        case plat::WM_COMMAND: return on_command(plat::command_id(wparam));
        case plat::WM_DESTROY:
            setup_dialog = nullptr;
            plat::post_quit_message(exit_code);
            return 0;
        default: return plat::window_default_proc(window, msg, wparam, lparam);
    }
}

plat::Window* setup_open_dialog() {
    char module_path[SETUP_MODULE_PATH_CHARS];
    plat::module_file_name(module_path, sizeof module_path);
    setup_drive_letter = module_path[0];
    setup_dialog = plat::dialog_create(SETUP_DIALOG);
    if (setup_dialog) plat::window_show(setup_dialog);
    return setup_dialog;
}

int setup_run_message_loop() {
    plat::Message m;
    while (plat::message_get(&m)) {
        plat::message_translate(m);
        plat::message_dispatch(m);
    }
    // The message that ended the loop is still in m, and its wparam is the code given to
    // post_quit_message.
    return static_cast<int>(m.wparam);
}

// Puts back the exit code and the armed state, so that another run in the same process starts
// fresh; the dialog pointer and the drive letter are left as they are.
void setup_reset() {
    exit_code = SETUP_EXIT_OK;
    setup_reboot_armed = 0;
}

int setup_win_main(const char*, int) {
    // A copy already running is brought forward and counts as success, before a class or a dialog
    // is made.
    if (plat::window_bring_existing_to_front(SETUP_WINDOW_CLASS, SETUP_WINDOW_TITLE)) return SETUP_EXIT_OK;
    const plat::Icon icon = plat::icon_load(SETUP_ICON_ART);
    if (!plat::window_register_class(SETUP_WINDOW_CLASS, setup_window_proc, &icon)) return SETUP_EXIT_STARTUP;
    if (!setup_open_dialog()) return SETUP_EXIT_STARTUP;
    return setup_run_message_loop();
}
