// The drawing floor's hot loops against the memory limit: textured quads
// over the whole 3-D view per drawer width (opaque and keyed), the flat
// filler, the scaled row blit, and a memset of the same bytes.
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

struct BenchCanvas {
    BenchCanvas() : pixels(static_cast<size_t>(WIDTH) * HEIGHT), rows(HEIGHT), shade(SHADE_TABLE_ENTRIES) {
        for (int y = 0; y < HEIGHT; ++y) rows[y] = reinterpret_cast<uint8_t*>(pixels.data() + y * WIDTH);
        for (int i = 0; i < SHADE_TABLE_ENTRIES; ++i) shade[i] = static_cast<uint16_t>(i ^ 0x1234);
        target = {rows.data(), WIDTH * 2, WIDTH, HEIGHT, VIEW_ROWS, {0, WIDTH - 1, 0, HEIGHT - 1}, shade.data(), 0, 0};
    }
    std::vector<uint16_t> pixels;
    std::vector<uint8_t*> rows;
    std::vector<uint16_t> shade;
    DrawTarget target;
};

std::vector<uint16_t> texture(int width, int rows) {
    std::vector<uint16_t> t(static_cast<size_t>(width) * rows);
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>((i * 2654435761u) >> 17) | 1;
    return t;
}

void report(benchmark::State& state, int64_t pixels) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * pixels * 2);
}

// A full-view quad, slightly turned so the rasteriser (not the rectangle
// blit) draws it.
void textured_quad(benchmark::State& state, bool keyed) {
    const int width = static_cast<int>(state.range(0));
    BenchCanvas canvas;
    const auto texels = texture(width, 64);
    const RasterTexture<uint16_t> tex{width, 64, texels.data()};
    const ScreenPoint quad[4] = {{-2, 0}, {WIDTH + 1, -1}, {WIDTH + 2, VIEW_ROWS + 1}, {-1, VIEW_ROWS}};
    raster_keyed = keyed;
    for (auto _ : state) {
        raster_draw_texture_quad(canvas.target, tex, quad);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report(state, VIEW_PIXELS);
}

void BM_TexturedQuadOpaque(benchmark::State& state) { textured_quad(state, false); }
void BM_TexturedQuadKeyed(benchmark::State& state) { textured_quad(state, true); }

void BM_FlatQuad(benchmark::State& state) {
    BenchCanvas canvas;
    const ScreenPoint quad[4] = {{-2, 0}, {WIDTH + 1, -1}, {WIDTH + 2, VIEW_ROWS + 1}, {-1, VIEW_ROWS}};
    for (auto _ : state) {
        raster_fill_flat_quad<uint16_t>(canvas.target, quad, 0x5555);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report(state, VIEW_PIXELS);
}

void BM_ScaledBlit(benchmark::State& state) {
    BenchCanvas canvas;
    const auto texels = texture(64, 64);
    CelControlBlock cel{};
    cel.pixels = texels.data();
    cel.pixel_bytes = static_cast<uint32_t>(texels.size() * 2);
    cel.width = 6;
    cel.height = 6;
    const ScreenQuad quad = {{{0, 0}, {WIDTH << 16, 0}, {WIDTH << 16, VIEW_ROWS << 16}, {0, VIEW_ROWS << 16}}};
    for (auto _ : state) {
        canvas_blit_cel_scaled<uint16_t>(canvas.target, cel, quad);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report(state, VIEW_PIXELS);
}

void BM_MemsetView(benchmark::State& state) {
    BenchCanvas canvas;
    for (auto _ : state) {
        std::memset(canvas.pixels.data(), static_cast<int>(state.iterations() & 0xFF), VIEW_PIXELS * 2);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
    report(state, VIEW_PIXELS);
}

}  // namespace

BENCHMARK(BM_TexturedQuadOpaque)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_TexturedQuadKeyed)->RangeMultiplier(2)->Range(1, 512);
BENCHMARK(BM_FlatQuad);
BENCHMARK(BM_ScaledBlit);
BENCHMARK(BM_MemsetView);
