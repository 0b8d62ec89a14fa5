// The movie player's six blitters: one 320 x 240 frame from the decoder's
// bitmap into a surface of the real pitch (the headless surfaces' 640- or
// 1280-pixel rows plus slack), per frame shown.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "movieplayer/movie_blit.h"

namespace {

using Blitter = void (*)(const uint8_t*, uint8_t*, int32_t);

void blit_frame(benchmark::State& state, Blitter blit, int bytes_per_pixel, int scale) {
    std::vector<uint8_t> src(static_cast<size_t>(MOVIE_SOURCE_COLUMNS) * MOVIE_SOURCE_ROWS * bytes_per_pixel);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13);
    const int32_t pitch = 640 * bytes_per_pixel + 32;
    std::vector<uint8_t> dst(static_cast<size_t>(pitch) * 480);
    for (auto _ : state) {
        blit(src.data(), dst.data(), pitch);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MOVIE_SOURCE_COLUMNS * MOVIE_SOURCE_ROWS * scale * scale);
}

BENCHMARK_CAPTURE(blit_frame, blit_8bpp_1x, movie_blit_8bpp_1x, 1, 1);
BENCHMARK_CAPTURE(blit_frame, blit_16bpp_1x, movie_blit_16bpp_1x, 2, 1);
BENCHMARK_CAPTURE(blit_frame, blit_16bpp_1x_to_565, movie_blit_16bpp_1x_to_565, 2, 1);
BENCHMARK_CAPTURE(blit_frame, blit_8bpp_2x, movie_blit_8bpp_2x, 1, 2);
BENCHMARK_CAPTURE(blit_frame, blit_16bpp_2x, movie_blit_16bpp_2x, 2, 2);
BENCHMARK_CAPTURE(blit_frame, blit_16bpp_2x_to_565, movie_blit_16bpp_2x_to_565, 2, 2);

}  // namespace
