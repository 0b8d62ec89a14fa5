// The headless backend's settings, read at its start: each number has a
// range and the input script a size, and one outside them stops the start
// with one line (the game programs and the movie player then end with 5,
// setup with 1), so that no setting can keep a program busy or waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

constexpr int HEADLESS_FRAME_MS_DEFAULT = 33;
// A flip of more than a virtual second only skips ticks (the game counts
// at most 12 a frame), and every tick still costs its work.
constexpr int HEADLESS_FRAME_MS_MAX = 1000;
constexpr long HEADLESS_FRAME_EVERY_MAX = 1000000;
// Far above any script the kit writes; each line becomes one event.
constexpr size_t INPUT_SCRIPT_MAX_BYTES = size_t{4} << 20;

struct HeadlessSettings {
    int frame_ms = HEADLESS_FRAME_MS_DEFAULT;
    std::string frames_dir;
    uint64_t frame_every = 1;
    std::string hashes_path;
};

// BL_FRAME_MS, BL_FRAMES, BL_FRAME_EVERY and BL_FRAME_HASHES. False after
// the one line when a number is not a whole number in its range.
bool headless_settings_read(HeadlessSettings* out);
// Reads BL_INPUT's script (a regular file, or a pipe or FIFO that gives
// its whole text within SETTING_PIPE_LIMIT_MS) and puts it in place.
// False after the one line when it cannot be read, is too large or does
// not parse. A close signal while a pipe still gives its text leaves the
// script out: the program is ending anyway.
bool headless_input_script_load(const std::string& path);

}  // namespace plat
