// The files the settings name (BL_INPUT, BL_FRAME_HASHES, BL_AUDIO,
// BL_FRAMES, BL_MESSAGES, BL_DIALOG_LOG, BL_REBOOT). Whatever is there, a
// FIFO without its other end, a device that reads for ever or a reader
// that stops reading, none of them holds a program in an open, a read or
// a write, fills its memory or keeps it past a close signal: every open
// is non-blocking, every read stops at a size cap, and every wait is
// bounded and ends when a close signal has come.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Whether a setting takes a pipe or FIFO besides a regular file (for an
// output also a character device, /dev/null or a terminal).
enum class SettingPipes { Refused, Accepted };

// How long a pipe may take to give its whole text, and how long a reader
// may leave an output pipe full, before the program gives up on it.
constexpr int SETTING_PIPE_LIMIT_MS = 10000;
// The step of those waits: a close signal is seen within it.
constexpr int SETTING_WAIT_STEP_MS = 100;

enum class SettingRead {
    Read,         // *text holds the whole file
    Refused,      // *why says why, in words: "a device, not a file", ...
    Interrupted,  // a close signal came while a pipe was still giving its text
};

// Reads the whole file at path, at most max_bytes of it.
SettingRead setting_file_read(const std::string& path, size_t max_bytes, SettingPipes pipes, std::string* text,
                              std::string* why, int limit_ms = SETTING_PIPE_LIMIT_MS);

enum class SettingWrite { Truncate, Append };

// A descriptor to write to (close-on-exec, non-blocking), made when it is
// missing, or -1 with *why: a FIFO with no reader is refused at once.
int setting_file_open(const std::string& path, SettingWrite how, SettingPipes pipes, std::string* why);
// Writes all of the bytes. False, with *why, when the file refuses them,
// a pipe's reader has gone or left it full for SETTING_PIPE_LIMIT_MS, or
// a close signal came while it waited: the caller then stops writing there.
bool setting_file_write(int fd, const void* data, size_t size, std::string* why, int limit_ms = SETTING_PIPE_LIMIT_MS);
// Opens the file, appends the text and closes it (the logs of one line an
// event). False, with *why, when any of it failed.
bool setting_file_append(const std::string& path, const std::string& text, std::string* why);

}  // namespace plat
