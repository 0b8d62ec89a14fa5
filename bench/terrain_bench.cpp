// A whole terrain frame at 640 x 480 (the sky fill, the stars and the
// five-level ground, no objects) from fixed viewpoints over the kit's
// landscape, against the span drawers filling the same view once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/cel.h"
#include "render/image/widetex.h"
#include "render/raster/cliprect.h"
#include "render/sky/sky.h"
#include "render/sky/stars.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_draw.h"
#include "render/terrain/terrain_tiles.h"
#include "render/view/camera.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_viewpoints.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

constexpr int64_t VIEW_PIXELS = 640 * 336;

// The kit's landscape (tests/render/data/kit_terrain.bin) loaded once,
// and a 640 x 480 canvas in plain memory.
struct Scene {
    // The world is reset and the terrain set up before load, which takes its records from the
    // arena and hands them to the terrain. The fixed seed comes just before the stars are built,
    // so that they do not vary between runs.
    Scene() {
        render_world_reset(0);
        terrain_init();
        load(BL_SOURCE_DIR "/tests/render/data/kit_terrain.bin");
        rng_seed(2024);
        stars_build(STARS_MAX);
        canvas.assign(640 * 480, 0);
    }

    void load(const char* path) {
        FILE* f = std::fopen(path, "rb");
        if (!f) return;
        // Reads at most 1 MiB, then shrinks the buffer to the bytes that arrived, so the loop
        // below is bounded by real data.
        std::vector<uint8_t> bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        // Each chunk is a 12-byte head (tag, parameter, length) and its payload, and the length
        // leaves the head out: a chunk at 0 with length 100 puts the next head at 112.
        for (size_t pos = 0; pos + 12 <= bytes.size();) {
            int32_t parameter;
            uint32_t length;
            std::memcpy(&parameter, &bytes[pos + 4], 4);
            std::memcpy(&length, &bytes[pos + 8], 4);
            const bool map = std::memcmp(&bytes[pos], "Cptc", 4) == 0;
            pos += 12;
            // Comparing with what remains cannot overflow, as pos is never past the end here. A
            // cut-off chunk ends the load and keeps the earlier ones.
            if (length > bytes.size() - pos) return;
            // The deque owns the bytes that the records point to; growing at its back does not
            // move the vectors already in it.
            payloads.emplace_back(bytes.begin() + static_cast<long>(pos),
                                  bytes.begin() + static_cast<long>(pos + length));
            pos += length;
            auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord), MEM_MODE_ARENA));
            *r = StreamRecord{};
            r->payload = payloads.back().data();
            r->payload_length = length;
            r->tag = chunk_tag(map ? "Cptc" : "Ctil");
            r->parameter = parameter;
            r->expiry = 0x7FFFFFFF;
            if (map) terrain_load_map(r);
            else terrain_load_tiles(r);
        }
    }

    // Points the global canvas at this scene's pixels. The pitch is in bytes (1280 for 640 16-bit
    // pixels) and is set before the row table is built. The benchmarks clear canvas_pixels when
    // they finish, so each has to call this first.
    void open() {
        canvas_pixels = reinterpret_cast<uint8_t*>(canvas.data());
        canvas_pitch = 640 * 2;
        canvas_build_row_table();
        canvas_set_clip(0, 0, 639, 479);
    }

    std::deque<std::vector<uint8_t>> payloads;
    std::vector<uint16_t> canvas;
};

Scene& scene() {
    // Built on the first call and then shared, so the loading stays outside the timed loops.
    static Scene s;
    return s;
}

void report(benchmark::State& state) {
    // This counter kind multiplies by the iterations and divides by the time: at 2 ms a frame it
    // shows 500 frames/s and 107.52 million pixels/s.
    state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(VIEW_PIXELS), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TerrainFrame(benchmark::State& state) {
    Scene& s = scene();
    s.open();
    const TerrainViewpoint& v = TERRAIN_VIEWPOINTS[state.range(0)];
    terrain_viewpoint_enter(v, terrain_origin());
    for (auto _ : state) {
        // Back to front: the fill covers the previous iteration's picture, then the stars, then
        // the ground over both.
        canvas_fill_rect(0, 0, 640, 336, sky_colour());
        stars_draw(v.yaw, v.pitch, v.roll);
        terrain_draw();
        benchmark::DoNotOptimize(s.canvas.data());
    }
    canvas_pixels = nullptr;
    report(state);
}
BENCHMARK(BM_TerrainFrame)->DenseRange(0, 3);

// The span drawers alone over the same view: one slightly turned quad of
// an opaque 32 x 32 tile texture through the cel drawing.
void BM_TerrainSpanFloor(benchmark::State& state) {
    Scene& s = scene();
    s.open();
    const TileCel& tile = terrain_tile_table(0)[1];
    // Corners in 16.16 pixels from the view's centre. Around (320, 160) with y upwards they span
    // columns -2 to 642 and rows -1 to 337, just past the 640 x 336 view, and the one-pixel
    // differences slant the edges.
    const QuadCorner c[4] = {
        {-322 << 16, 161 << 16}, {321 << 16, 160 << 16}, {322 << 16, -177 << 16}, {-321 << 16, -176 << 16}};
    for (auto _ : state) {
        cel_draw_frame(&tile, c[0], c[1], c[2], c[3], 0);
        benchmark::DoNotOptimize(s.canvas.data());
    }
    canvas_pixels = nullptr;
    report(state);
}
BENCHMARK(BM_TerrainSpanFloor);

}  // namespace
