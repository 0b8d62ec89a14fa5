// The drawing floor's hot loops against the memory limit: textured quads
// over the whole 3-D view per drawer width (opaque and keyed), the flat
// filler, the scaled row blit, and a memset of the same bytes; each in
// 16-bit pixels and, with an 8 after its name, in the 8-bit builds' bytes;
// with Odd after it, from 16-bit texels at an odd address.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/colour/shade.h"
#include "render/image/cel.h"
#include "render/raster/raster.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int VIEW_ROWS = 336;
constexpr int64_t VIEW_PIXELS = int64_t{WIDTH} * VIEW_ROWS;

// A 640 x 480 canvas of either pixel kind with a shade table of its kind:
// 32768 16-bit pixels, or a 256-byte remap table.
template <class Pixel>
struct BenchCanvas {
    static constexpr int SHADE_ENTRIES = sizeof(Pixel) == 2 ? SHADE_TABLE_ENTRIES : 256;
    BenchCanvas() : pixels(static_cast<size_t>(WIDTH) * HEIGHT), rows(HEIGHT), shade(SHADE_ENTRIES) {
        for (int y = 0; y < HEIGHT; ++y) rows[y] = reinterpret_cast<uint8_t*>(pixels.data() + y * WIDTH);
        for (int i = 0; i < SHADE_ENTRIES; ++i) shade[i] = static_cast<Pixel>(i ^ 0x1234);
        target = {rows.data(),
                  static_cast<int32_t>(WIDTH * sizeof(Pixel)),
                  WIDTH,
                  HEIGHT,
                  VIEW_ROWS,
                  {0, WIDTH - 1, 0, HEIGHT - 1},
                  shade.data(),
                  0,
                  0};
    }
    std::vector<Pixel> pixels;
    std::vector<uint8_t*> rows;
    std::vector<Pixel> shade;
    DrawTarget target;
};

// The texels' bytes, starting `offset` bytes in (1: at an odd address,
// where most payloads put them).
template <class Pixel>
std::vector<uint8_t> texture(int width, int rows, size_t offset = 0) {
    std::vector<uint8_t> bytes(offset + static_cast<size_t>(width) * rows * sizeof(Pixel));
    for (size_t i = 0; i < static_cast<size_t>(width) * rows; ++i) {
        const Pixel texel = static_cast<Pixel>(((i * 2654435761u) >> 17) | 1);
        std::memcpy(bytes.data() + offset + i * sizeof(Pixel), &texel, sizeof texel);
    }
    return bytes;
}

template <class Pixel>
void report(benchmark::State& state, int64_t pixels) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * pixels * static_cast<int64_t>(sizeof(Pixel)));
}

// A full-view quad, slightly turned so the rasteriser (not the rectangle
// blit) draws it.
template <class Pixel>
void textured_quad(benchmark::State& state, bool keyed, size_t offset = 0) {
    const int width = static_cast<int>(state.range(0));
    BenchCanvas<Pixel> canvas;
    const auto texels = texture<Pixel>(width, 64, offset);
    const RasterTexture<Pixel> tex{width, 64, texels.data() + offset};
    const ScreenPoint quad[4] = {{-2, 0}, {WIDTH + 1, -1}, {WIDTH + 2, VIEW_ROWS + 1}, {-1, VIEW_ROWS}};
    raster_keyed = keyed;
    for (auto _ : state) {
        raster_draw_texture_quad(canvas.target, tex, quad);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report<Pixel>(state, VIEW_PIXELS);
}

void BM_TexturedQuadOpaque(benchmark::State& state) { textured_quad<uint16_t>(state, false); }
void BM_TexturedQuadKeyed(benchmark::State& state) { textured_quad<uint16_t>(state, true); }
void BM_TexturedQuadOpaque8(benchmark::State& state) { textured_quad<uint8_t>(state, false); }
void BM_TexturedQuadKeyed8(benchmark::State& state) { textured_quad<uint8_t>(state, true); }
void BM_TexturedQuadOpaqueOdd(benchmark::State& state) { textured_quad<uint16_t>(state, false, 1); }

template <class Pixel>
void flat_quad(benchmark::State& state) {
    BenchCanvas<Pixel> canvas;
    const ScreenPoint quad[4] = {{-2, 0}, {WIDTH + 1, -1}, {WIDTH + 2, VIEW_ROWS + 1}, {-1, VIEW_ROWS}};
    for (auto _ : state) {
        raster_fill_flat_quad<Pixel>(canvas.target, quad, static_cast<Pixel>(0x5555));
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report<Pixel>(state, VIEW_PIXELS);
}

void BM_FlatQuad(benchmark::State& state) { flat_quad<uint16_t>(state); }
void BM_FlatQuad8(benchmark::State& state) { flat_quad<uint8_t>(state); }

template <class Pixel>
void scaled_blit(benchmark::State& state, size_t offset = 0) {
    BenchCanvas<Pixel> canvas;
    const auto texels = texture<Pixel>(64, 64, offset);
    CelControlBlock cel{};
    cel.pixels = texels.data() + offset;
    cel.pixel_bytes = static_cast<uint32_t>(texels.size() - offset);
    cel.width = 6;
    cel.height = 6;
    const ScreenQuad quad = {{{0, 0}, {WIDTH << 16, 0}, {WIDTH << 16, VIEW_ROWS << 16}, {0, VIEW_ROWS << 16}}};
    for (auto _ : state) {
        canvas_blit_cel_scaled<Pixel>(canvas.target, cel, quad);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report<Pixel>(state, VIEW_PIXELS);
}

void BM_ScaledBlit(benchmark::State& state) { scaled_blit<uint16_t>(state); }
void BM_ScaledBlit8(benchmark::State& state) { scaled_blit<uint8_t>(state); }
void BM_ScaledBlitOdd(benchmark::State& state) { scaled_blit<uint16_t>(state, 1); }

void BM_MemsetView(benchmark::State& state) {
    BenchCanvas<uint16_t> canvas;
    for (auto _ : state) {
        std::memset(canvas.pixels.data(), static_cast<int>(state.iterations() & 0xFF), VIEW_PIXELS * 2);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report<uint16_t>(state, VIEW_PIXELS);
}

}  // namespace

BENCHMARK(BM_TexturedQuadOpaque)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_TexturedQuadKeyed)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_TexturedQuadOpaque8)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_TexturedQuadKeyed8)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_TexturedQuadOpaqueOdd)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_FlatQuad);
BENCHMARK(BM_FlatQuad8);
BENCHMARK(BM_ScaledBlit);
BENCHMARK(BM_ScaledBlit8);
BENCHMARK(BM_ScaledBlitOdd);
BENCHMARK(BM_MemsetView);
