// Test controls of the sound service: a copy of everything mixed kept in
// memory, and a log of the calls that reached a buffer. Both backends feed
// them; tests use them headless, where the mixing follows the virtual
// clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {
struct SoundBuffer;
}

namespace plat::headless {

// From now on keep what is mixed (interleaved 16-bit stereo, 22050 Hz);
// off drops what was kept.
void sound_capture(bool on);
// Mixes up to now and hands over what was kept since the last call.
std::vector<int16_t> sound_capture_take();

// Log lines such as "play #3 looping", "volume #3 -800 rejected".
void sound_log(bool on);
std::vector<std::string> sound_log_take();
// The buffer's number in the log (creation order from 1; 0 for none).
uint32_t sound_buffer_serial(const SoundBuffer* buffer);

}  // namespace plat::headless
