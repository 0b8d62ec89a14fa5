// The flip of a full 640 x 480 screen through the headless backend, as every
// end-to-end run does once a frame: the back buffer cleared, then flipped
// (the picture handed over and captured).
#include <benchmark/benchmark.h>

#include "platform/display.h"

namespace {

void flip_loop(benchmark::State& state, int bpp) {
    plat::dd_create();
    plat::dd_set_cooperative_level(nullptr, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE);
    plat::dd_set_display_mode(640, 480, bpp);
    plat::Surface* primary = plat::dd_create_primary(1);
    plat::Surface* back = plat::surface_back_buffer(primary);
    uint32_t colour = 0;
    for (auto _ : state) {
        plat::surface_fill(back, nullptr, ++colour & 0xFF);
        plat::surface_flip(primary);
    }
    plat::dd_release();
}

void BM_FillAndFlip16(benchmark::State& state) { flip_loop(state, 16); }
void BM_FillAndFlip8(benchmark::State& state) { flip_loop(state, 8); }

}  // namespace

BENCHMARK(BM_FillAndFlip16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAndFlip8)->Unit(benchmark::kMicrosecond);
