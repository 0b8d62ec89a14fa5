#include "platform/common/sound/sound_mixer.h"

#include <cmath>
#include <cstring>

#include "platform/sound.h"

namespace plat {
namespace {

constexpr int INTERP_BITS = 15;  // keeps (s1 - s0) * frac inside 32 bits
constexpr int INTERP_SHIFT = MIX_FRAC_BITS - INTERP_BITS;
constexpr uint32_t INTERP_MASK = (1u << INTERP_BITS) - 1;
constexpr int GAIN_SHIFT = 15;
constexpr uint64_t UNIT_STEP = uint64_t{1} << MIX_FRAC_BITS;
constexpr uint64_t FRAC_MASK = UNIT_STEP - 1;
constexpr double VOLUME_UNITS_PER_DECADE = 2000.0;  // hundredths of a dB, amplitude

struct Frame {
    int32_t left, right;
};

Frame fetch(const MixVoice& v, uint32_t index) {
    if (v.format == MixFormat::U8Mono) {
        const int32_t s = (int32_t{v.data[index]} - 128) * 256;
        return {s, s};
    }
    int16_t lr[2];
    std::memcpy(lr, v.data + size_t{index} * 4, sizeof lr);
    return {lr[0], lr[1]};
}

// The frame after index: the loop's first frame, or silence after a one-shot.
Frame fetch_next(const MixVoice& v, uint32_t index) {
    if (index + 1 < v.frames) return fetch(v, index + 1);
    if (v.looping) return fetch(v, 0);
    return {0, 0};
}

// The frames, up to frames, whose interpolation stays inside the buffer
// (the next frame exists), so the run needs no end tests.
int run_length(const MixVoice& v, int frames) {
    const uint64_t last = uint64_t{v.frames - 1} << MIX_FRAC_BITS;
    if (v.position >= last) return 0;
    const uint64_t n = (last - v.position + v.step - 1) / v.step;
    return n < static_cast<uint64_t>(frames) ? static_cast<int>(n) : frames;
}

// At the output rate on a whole frame there is nothing to interpolate:
// a plain scaled copy, which the compiler vectorises.
int mix_run_u8_unit(MixVoice* v, int32_t* acc, int frames) {
    const uint32_t first = static_cast<uint32_t>(v->position >> MIX_FRAC_BITS);
    const uint32_t before_last = v->frames - first - 1;  // the last frame is the edge's
    const int n = before_last < static_cast<uint32_t>(frames) ? static_cast<int>(before_last) : frames;
    if (n <= 0) return 0;
    const uint8_t* d = v->data + first;
    const int32_t gain = v->gain;
    for (int i = 0; i < n; ++i) {
        const int32_t s = (((int32_t{d[i]} - 128) * 256) * gain) >> GAIN_SHIFT;
        acc[2 * i] += s;
        acc[2 * i + 1] += s;
    }
    v->position += uint64_t{static_cast<uint32_t>(n)} << MIX_FRAC_BITS;
    return n;
}

int mix_run_u8(MixVoice* v, int32_t* acc, int frames) {
    if (v->step == UNIT_STEP && (v->position & FRAC_MASK) == 0) return mix_run_u8_unit(v, acc, frames);
    const int n = run_length(*v, frames);
    const uint8_t* d = v->data;
    uint64_t pos = v->position;
    const uint64_t step = v->step;
    const int32_t gain = v->gain;
    for (int i = 0; i < n; ++i) {
        const uint32_t index = static_cast<uint32_t>(pos >> MIX_FRAC_BITS);
        const int32_t frac = static_cast<int32_t>((pos >> INTERP_SHIFT) & INTERP_MASK);
        const int32_t a = (int32_t{d[index]} - 128) * 256;
        const int32_t b = (int32_t{d[index + 1]} - 128) * 256;
        const int32_t s = ((a + (((b - a) * frac) >> INTERP_BITS)) * gain) >> GAIN_SHIFT;
        acc[2 * i] += s;
        acc[2 * i + 1] += s;
        pos += step;
    }
    v->position = pos;
    return n;
}

int mix_run_s16(MixVoice* v, int32_t* acc, int frames) {
    const int n = run_length(*v, frames);
    for (int i = 0; i < n; ++i) {
        const uint32_t index = static_cast<uint32_t>(v->position >> MIX_FRAC_BITS);
        const int32_t frac = static_cast<int32_t>((v->position >> INTERP_SHIFT) & INTERP_MASK);
        const Frame a = fetch(*v, index);
        const Frame b = fetch(*v, index + 1);
        acc[2 * i] += ((a.left + (((b.left - a.left) * frac) >> INTERP_BITS)) * v->gain) >> GAIN_SHIFT;
        acc[2 * i + 1] += ((a.right + (((b.right - a.right) * frac) >> INTERP_BITS)) * v->gain) >> GAIN_SHIFT;
        v->position += v->step;
    }
    return n;
}

// A step longer than a frame can carry a run's last frame past the end.
void wrap_or_end(MixVoice* v) {
    const uint64_t end = uint64_t{v->frames} << MIX_FRAC_BITS;
    if (v->position < end) return;
    if (v->looping) {
        v->position %= end;
    } else {
        v->playing = false;
        v->position = 0;
    }
}

// One frame at the buffer's last frame: interpolates toward the loop's
// start (or silence) and wraps or ends the voice.
void mix_edge_frame(MixVoice* v, int32_t* acc) {
    const uint32_t index = static_cast<uint32_t>(v->position >> MIX_FRAC_BITS);
    const int32_t frac = static_cast<int32_t>((v->position >> INTERP_SHIFT) & INTERP_MASK);
    const Frame a = fetch(*v, index);
    const Frame b = fetch_next(*v, index);
    acc[0] += ((a.left + (((b.left - a.left) * frac) >> INTERP_BITS)) * v->gain) >> GAIN_SHIFT;
    acc[1] += ((a.right + (((b.right - a.right) * frac) >> INTERP_BITS)) * v->gain) >> GAIN_SHIFT;
    v->position += v->step;
    wrap_or_end(v);
}

// Moves the position on by frames steps without mixing (a silent voice).
void advance_silent(MixVoice* v, int frames) {
    v->position += v->step * static_cast<uint64_t>(frames);
    wrap_or_end(v);
}

}  // namespace

int32_t mix_gain_from_volume(int32_t volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    if (volume >= DSBVOLUME_MAX) return MIX_GAIN_FULL;
    return static_cast<int32_t>(std::lround(MIX_GAIN_FULL * std::pow(10.0, volume / VOLUME_UNITS_PER_DECADE)));
}

uint64_t mix_step_from_frequency(uint32_t hz, uint32_t output_rate) {
    return (uint64_t{hz} << MIX_FRAC_BITS) / output_rate;
}

void mix_voice(MixVoice* v, int32_t* acc, int frames) {
    if (!v->playing || v->frames == 0 || frames <= 0) return;
    if (v->gain == 0) {
        advance_silent(v, frames);
        return;
    }
    int done = 0;
    while (done < frames && v->playing) {
        done += v->format == MixFormat::U8Mono ? mix_run_u8(v, acc + 2 * done, frames - done)
                                               : mix_run_s16(v, acc + 2 * done, frames - done);
        wrap_or_end(v);
        if (!v->playing) break;
        if (done < frames) mix_edge_frame(v, acc + 2 * done++);
    }
}

void mix_clip(const int32_t* acc, int16_t* out, int frames) {
    for (int i = 0; i < 2 * frames; ++i) {
        const int32_t s = acc[i];
        out[i] = static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : s < INT16_MIN ? INT16_MIN : s);
    }
}

}  // namespace plat
