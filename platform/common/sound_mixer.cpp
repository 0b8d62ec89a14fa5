/*
 * Resamples playing voices into a shared 32-bit accumulator and clips the sum to 16 bits.
 * Positions are 32.32 fixed point: the high half picks a source frame and the top 15 bits of the
 * low half weigh it against the next one. mix_voice adds to what the accumulator holds, so the
 * caller clears it before the first voice and calls mix_clip after the last.
 */
#include "platform/common/sound_mixer.h"

#include <cmath>
#include <cstring>

#include "platform/sound.h"

namespace plat {
namespace {

constexpr int INTERP_BITS = 15;  // keeps (s1 - s0) * frac inside 32 bits
constexpr int INTERP_SHIFT = MIX_FRAC_BITS - INTERP_BITS;
constexpr uint32_t INTERP_MASK = (1u << INTERP_BITS) - 1;
constexpr int GAIN_SHIFT = 15;
constexpr double VOLUME_UNITS_PER_DECADE = 2000.0;  // hundredths of a dB, amplitude

struct Frame {
    int32_t left, right;
};

Frame fetch(const MixVoice& v, uint32_t index) {
    if (v.format == MixFormat::U8Mono) {
        // Unsigned 8-bit sound is centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        const int32_t s = (int32_t{v.data[index]} - 128) * 256;
        return {s, s};
    }
    int16_t lr[2];
    // Copied because the byte pointer need not be aligned for 16-bit reads.
    std::memcpy(lr, v.data + size_t{index} * 4, sizeof lr);
    return {lr[0], lr[1]};
}

// The frame after index: the loop's first frame, or silence after a one-shot.
Frame fetch_next(const MixVoice& v, uint32_t index) {
    if (index + 1 < v.frames) return fetch(v, index + 1);
    if (v.looping) return fetch(v, 0);
    return {0, 0};
}

// Moves the position on by frames steps without mixing (a silent voice).
void advance_silent(MixVoice* v, int frames) {
    const uint64_t end = uint64_t{v->frames} << MIX_FRAC_BITS;
    v->position += v->step * static_cast<uint64_t>(frames);
    if (v->position < end) return;
    if (v->looping) {
        v->position %= end;
    } else {
        v->playing = false;
        v->position = 0;
    }
}

}  // namespace

int32_t mix_gain_from_volume(int32_t volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    if (volume >= DSBVOLUME_MAX) return MIX_GAIN_FULL;
    // -2000 (20 dB down) gives 32768 * 0.1, rounded to 3277.
    return static_cast<int32_t>(std::lround(MIX_GAIN_FULL * std::pow(10.0, volume / VOLUME_UNITS_PER_DECADE)));
}

uint64_t mix_step_from_frequency(uint32_t hz, uint32_t output_rate) {
    // 22050 Hz at an output rate of 44100 gives 2^31, half a source frame per output frame.
    // output_rate must not be 0.
    return (uint64_t{hz} << MIX_FRAC_BITS) / output_rate;
}

void mix_voice(MixVoice* v, int32_t* acc, int frames) {
    // A voice with no frames would read past its data and make the modulo below divide by zero.
    if (!v->playing || v->frames == 0 || frames <= 0) return;
    if (v->gain == 0) {
        advance_silent(v, frames);
        return;
    }
    const uint64_t end = uint64_t{v->frames} << MIX_FRAC_BITS;
    for (int i = 0; i < frames; ++i) {
        const uint32_t index = static_cast<uint32_t>(v->position >> MIX_FRAC_BITS);
        const int32_t frac = static_cast<int32_t>((v->position >> INTERP_SHIFT) & INTERP_MASK);
        const Frame a = fetch(*v, index);
        Frame s = a;
        if (frac != 0) {
            const Frame b = fetch_next(*v, index);
            // With 100 and 200 as neighbours and frac 16384, this adds 50. The largest product,
            // 65535 * 32767, still fits in 32 bits.
            s.left += ((b.left - a.left) * frac) >> INTERP_BITS;
            s.right += ((b.right - a.right) * frac) >> INTERP_BITS;
        }
        acc[2 * i] += (s.left * v->gain) >> GAIN_SHIFT;
        acc[2 * i + 1] += (s.right * v->gain) >> GAIN_SHIFT;
        v->position += v->step;
        if (v->position >= end) {
            if (!v->looping) {
                v->playing = false;
                v->position = 0;
                return;
            }
            // Modulo, not one subtraction: a large step can pass a short loop's end several times
            // over.
            v->position %= end;
        }
    }
}

void mix_clip(const int32_t* acc, int16_t* out, int frames) {
    for (int i = 0; i < 2 * frames; ++i) {
        const int32_t s = acc[i];
        out[i] = static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
    }
}

}  // namespace plat
