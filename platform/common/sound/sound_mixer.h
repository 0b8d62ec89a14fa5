// The mixer shared by both sound backends: voices (one per playing buffer)
// are resampled to the output rate by linear interpolation, scaled by
// their gain and summed into 32-bit stereo, then clipped to 16 bits.
#pragma once

#include <cstdint>

namespace plat {

enum class MixFormat : uint8_t { U8Mono, S16Stereo };

// Gains are Q15: MIX_GAIN_FULL leaves a sample as it is.
constexpr int32_t MIX_GAIN_FULL = 32768;
constexpr int MIX_FRAC_BITS = 32;  // position and step: frames in 32.32

struct MixVoice {
    const uint8_t* data = nullptr;
    uint32_t frames = 0;
    MixFormat format = MixFormat::U8Mono;
    uint64_t position = 0;
    uint64_t step = uint64_t{1} << MIX_FRAC_BITS;
    int32_t gain = MIX_GAIN_FULL;
    bool playing = false;
    bool looping = false;
};

// Volume in hundredths of a decibel (-10000..0) to a Q15 gain; -10000 is 0.
int32_t mix_gain_from_volume(int32_t volume);
// The per-output-frame step of a voice played at hz.
uint64_t mix_step_from_frequency(uint32_t hz, uint32_t output_rate);

// Adds frames output frames of a playing voice to acc (interleaved left,
// right) and advances it. A one-shot that runs past its last frame stops
// and goes back to position 0; a looping voice wraps.
void mix_voice(MixVoice* voice, int32_t* acc, int frames);
// acc (interleaved stereo) to 16-bit output, clipped.
void mix_clip(const int32_t* acc, int16_t* out, int frames);

}  // namespace plat
