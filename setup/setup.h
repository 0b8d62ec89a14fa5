// The setup launcher: the first stage of the installation. A small dialog
// checks the run time the game needs and starts the second stage, or, when
// the system must restart first, puts an autostart entry for the second
// stage in place and offers to restart. One thread, no timer; the command
// line is ignored and nothing is passed to the second stage.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
struct Window;
}

// The second stage on the setup program's own drive (its first character
// becomes setup_drive_letter), and the autostart entry that starts it.
constexpr const char* SETUP_SECOND_STAGE_PATH = "C:\\BL_DIRO\\SETUP2.EXE";
constexpr const char* SETUP_SHORTCUT_FILE = "/DOzudadu.desktop";
constexpr uint32_t SETUP_RUNTIME_FLAGS = 0x3F;
constexpr int SETUP_MODULE_PATH_CHARS = 4;  // enough for the drive letter
constexpr int SETUP_ERROR_TEXT_BYTES = 256;

// Exit codes. A started second stage, an accepted restart request, Cancel
// and another copy already running end with 0; each failure has its code.
enum SetupExitCode : int {
    SETUP_EXIT_OK = 0,
    SETUP_EXIT_STARTUP = 1,       // the platform, the window class or the dialog
    SETUP_EXIT_RUNTIME = 2,       // "DirectX failed to install."
    SETUP_EXIT_SECOND_STAGE = 3,  // "Cannot run SETUP2.EXE!"
    SETUP_EXIT_PREPARE = 4,       // the autostart entry could not be made
    SETUP_EXIT_REBOOT = 5,        // the restart request was refused
};

extern plat::Window* setup_dialog;
extern int setup_reboot_armed;
extern char setup_drive_letter;

int setup_win_main(const char* command_line, int show_command);
intptr_t setup_window_proc(plat::Window* window, uint32_t msg, uintptr_t wparam, intptr_t lparam);
int setup_create_reboot_shortcut();
void setup_show_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The steps of setup_win_main after the class is registered: the drive
// letter, the dialog shown; and the message loop, whose end is the exit
// code.
plat::Window* setup_open_dialog();
int setup_run_message_loop();
// The second stage's game path on setup_drive_letter's drive.
std::string setup_second_stage_path();
void setup_reset();
