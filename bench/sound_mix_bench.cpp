// The mixer's inner loop: N playing 8-bit voices mixed into one output
// period of 1024 frames, at the output rate (the stream and most effects)
// and resampled (explosions, the engine loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/common/sound/sound_mixer.h"

namespace {

constexpr int PERIOD_FRAMES = 1024;
constexpr uint32_t SAMPLE_BYTES = 22050;
constexpr uint32_t OUTPUT_RATE = 22050;

void mix_period(benchmark::State& state, uint32_t hz, bool looping) {
    const int voices = static_cast<int>(state.range(0));
    std::vector<uint8_t> sample(SAMPLE_BYTES);
    // The product wraps at 256, and because 7 is odd the bytes pass through all 256 values before
    // repeating, so the voices carry a changing signal.
    for (uint32_t i = 0; i < SAMPLE_BYTES; ++i) sample[i] = static_cast<uint8_t>(i * 7);
    std::vector<plat::MixVoice> v(static_cast<size_t>(voices));
    // Every voice points into the one sample buffer, which therefore has to outlive v.
    for (plat::MixVoice& x : v) {
        x.data = sample.data();
        x.frames = SAMPLE_BYTES;
        // At 22050 Hz a voice moves one source frame per output frame, at 18700 Hz about 0.85.
        x.step = plat::mix_step_from_frequency(hz, OUTPUT_RATE);
        x.gain = plat::mix_gain_from_volume(-800);
        x.looping = looping;
    }
    std::vector<int32_t> acc(2 * PERIOD_FRAMES);
    std::vector<int16_t> out(2 * PERIOD_FRAMES);
    for (auto _ : state) {
        // The voices share acc as their 32-bit sum, so each period has to start from zero.
        std::fill(acc.begin(), acc.end(), 0);
        for (plat::MixVoice& x : v) {
            // Set again each period so that every voice takes part in every iteration.
            x.playing = true;
            plat::mix_voice(&x, acc.data(), PERIOD_FRAMES);
        }
        plat::mix_clip(acc.data(), out.data(), PERIOD_FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are voice frames: 8 voices make 8192 per iteration.
    state.SetItemsProcessed(state.iterations() * voices * PERIOD_FRAMES);
}

void BM_MixAtOutputRate(benchmark::State& state) { mix_period(state, 22050, true); }
void BM_MixResampled(benchmark::State& state) { mix_period(state, 18700, true); }

BENCHMARK(BM_MixAtOutputRate)->Arg(1)->Arg(8)->Arg(28);
BENCHMARK(BM_MixResampled)->Arg(1)->Arg(8)->Arg(28);

}  // namespace
