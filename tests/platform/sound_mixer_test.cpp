// The mixer's runs and edges against a plain frame-by-frame reference,
// over lengths, rates, start positions and chunkings that put the buffer's
// end everywhere in an output period.
#include "platform/common/sound/sound_mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using plat::MixFormat;
using plat::MixVoice;

int32_t sample(const MixVoice& v, uint32_t i, int channel) {
    // Unsigned bytes are centred on 128: 0x80 gives 0, 0 gives -32768 and 255 gives 32512. A mono
    // frame gives the same value for both channels. The stereo case uses memcpy because the byte
    // pointer need not be aligned for 16-bit reads.
    if (v.format == MixFormat::U8Mono) return (int32_t{v.data[i]} - 128) * 256;
    int16_t lr[2];
    std::memcpy(lr, v.data + 4 * size_t{i}, 4);
    return lr[channel];
}

// One frame at a time, every test spelled out.
void reference_mix(MixVoice* v, int32_t* acc, int frames) {
    const uint64_t end = uint64_t{v->frames} << 32;
    for (int i = 0; i < frames && v->playing; ++i) {
        // The upper 32 bits of the position are the frame and the lower 32 the fraction, of which
        // 15 bits are kept. A quarter frame, 0x40000000, becomes 8192. With 15 bits the largest
        // product below, 65535 * 32767, still fits in an int32_t.
        const uint32_t index = static_cast<uint32_t>(v->position >> 32);
        const int32_t frac = static_cast<int32_t>((v->position >> 17) & 0x7FFF);
        for (int c = 0; c < 2; ++c) {
            const int32_t a = sample(*v, index, c);
            // The last frame's neighbour is the first frame in a loop and silence in a one-shot.
            const int32_t b = index + 1 < v->frames ? sample(*v, index + 1, c) : v->looping ? sample(*v, 0, c) : 0;
            acc[2 * i + c] += ((a + (((b - a) * frac) >> 15)) * v->gain) >> 15;
        }
        v->position += v->step;
        if (v->position >= end) {
            if (v->looping) {
                // A remainder, not one subtraction: at 100000 Hz the step is about 4.5 frames,
                // which passes the end of a one-frame loop several times at once.
                v->position %= end;
            } else {
                v->playing = false;
                v->position = 0;
            }
        }
    }
}

TEST(SoundMixer, RunsAndEdgesMatchTheFrameByFrameReference) {
    const uint32_t rates[] = {22050, 11025, 18700, 30000, 44100, 100, 100000};
    const uint32_t lengths[] = {1, 2, 3, 37, 1470};
    std::vector<uint8_t> data(1470 * 4);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
    for (MixFormat format : {MixFormat::U8Mono, MixFormat::S16Stereo}) {
        for (uint32_t hz : rates) {
            for (uint32_t frames : lengths) {
                for (bool looping : {false, true}) {
                    for (int chunk : {1, 7, 256}) {
                        MixVoice v;
                        v.data = data.data();
                        v.frames = frames;
                        v.format = format;
                        v.step = plat::mix_step_from_frequency(hz, 22050);
                        v.gain = plat::mix_gain_from_volume(-300);
                        v.looping = looping;
                        v.playing = true;
                        // Starts in the middle, a quarter frame in, except at 22050 Hz, where the
                        // position stays on whole frames and no interpolation is needed.
                        v.position = (uint64_t{frames / 2} << 32) + (hz == 22050 ? 0 : 0x40000000u);
                        MixVoice r = v;
                        // The accumulators start at 5, not 0, so that a mixer which overwrites
                        // instead of adding, or writes after a one-shot has ended, gives a
                        // different result.
                        std::vector<int32_t> got(2 * 2048, 5), want(2 * 2048, 5);
                        for (int at = 0; at < 2048; at += chunk) {
                            const int n = std::min(chunk, 2048 - at);
                            plat::mix_voice(&v, got.data() + 2 * at, n);
                            reference_mix(&r, want.data() + 2 * at, n);
                        }
                        ASSERT_EQ(got, want)
                            << hz << " Hz, " << frames << " frames, looping " << looping << ", chunk " << chunk;
                        // Position and state are compared after every chunk, since an error in
                        // them might not be heard until later.
                        ASSERT_EQ(v.position, r.position);
                        ASSERT_EQ(v.playing, r.playing);
                    }
                }
            }
        }
    }
}

TEST(SoundMixer, ClipKeepsSixteenBits) {
    const int32_t acc[6] = {40000, -40000, 32767, -32768, 12, -12};
    int16_t out[6];
    // The count is in stereo frames, so 3 covers six values. Both limits themselves and the small
    // values must pass unchanged.
    plat::mix_clip(acc, out, 3);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32768);
    EXPECT_EQ(out[4], 12);
    EXPECT_EQ(out[5], -12);
}

}  // namespace
