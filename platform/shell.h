// The shell's services for an installer: the program's own path on the
// drive, the autostart folder and its entries, starting a program, and the
// request to restart the system.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// The running program's path as a game path, GetModuleFileNameA's way:
// at most size - 1 characters and a terminating zero go to out; returns
// the characters written. The path starts with the drive letter
// (BL_DRIVE_LETTER, one letter, default C) and a colon; a program inside
// the drive folder (BL_DRIVE) has its path below the drive's root, any
// other its host path with backslashes.
size_t module_file_name(char* out, size_t size);
char drive_letter();

// The StartUp folder: the desktop's autostart folder,
// $XDG_CONFIG_HOME/autostart when XDG_CONFIG_HOME is an absolute path,
// else $HOME/.config/autostart (HOME from the environment, else the user
// database). False when there is no absolute home to take it from, and
// under fault "startup_folder".
bool startup_folder(std::string* out);

// The shell's session around making shortcuts (COM's initialisation).
// Fault "co_initialize" makes begin fail.
bool shell_begin();
void shell_end();

// Whether a host path may start a program at every login. Refused: a
// path that is not absolute, does not exist, is not a regular file, is
// not executable by its owner, is writable by its group or others, or
// belongs to someone other than the user or root (symbolic links are
// followed and judged by what they lead to).
enum class ProgramCheck { Ok, NotAbsolute, Missing, NotRegular, NotExecutable, Writable, Owner };
ProgramCheck program_check(const std::string& host_path);
const char* program_check_text(ProgramCheck check);

// The Exec= value of a desktop entry that starts this one program: the
// path in double quotes with ", `, $ and \ escaped, the string escapes
// applied over that (each backslash doubled) and every % doubled. False
// for a path with a control character or one that is not UTF-8.
bool desktop_exec_value(const std::string& host_path, std::string* out);

// Writes the autostart entry entry_path (a ".desktop" file) that starts
// the program at the game path target: written to a temporary file in the
// same folder, flushed and renamed over the entry; the folder is created
// when missing. The program must pass program_check. Returns 0 on
// success, or a negative value (with the reason in *why).
int shortcut_save(const std::string& entry_path, const char* target_game_path, std::string* why);

// WinExec of a program by game path, with no arguments and without a
// shell: the path is mapped to the host, made absolute, checked as
// program_check does, and started on its own. Returns a value above 31
// when it started, else one of the classic codes below.
constexpr int EXEC_OUT_OF_RESOURCES = 0;
constexpr int EXEC_FILE_NOT_FOUND = 2;
constexpr int EXEC_ACCESS_DENIED = 5;
constexpr int EXEC_BAD_FORMAT = 11;
constexpr int EXEC_STARTED = 33;
int program_start(const char* game_path);

// Asks the system to restart. The real request (the SDL backend without
// BL_REBOOT) asks the service manager ("systemctl reboot", no shell) and
// reports whether it accepted. The recording stand-in (always headless,
// and whenever BL_REBOOT names a file) appends a line to BL_REBOOT and
// restarts nothing. Fault "reboot" makes either fail.
bool system_reboot();

}  // namespace plat
