// A copy of everything the mixer produced: to a WAV file (BL_AUDIO) and,
// for tests, to memory. Used with the sound service's lock held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// A regular file only (its header is rewritten at the end); false with
// *why in words otherwise.
bool tap_open_wav(const std::string& path, std::string* why);
void tap_close_wav();
void tap_capture(bool on);
std::vector<int16_t> tap_take_capture();
bool tap_active();
// frames of interleaved 16-bit stereo; null counts as silence.
void tap_write(const int16_t* samples, int frames);

}  // namespace plat
