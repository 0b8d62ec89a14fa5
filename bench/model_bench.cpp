// The model path from transform to draw: thirty instances of a 256-face
// textured ball spread over the 640 x 480 view, each transformed, tested,
// projected, sorted and drawn every frame. Reported as pixels and faces
// drawn per second, beside the span drawers' figures of draw_bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "bench/render_scene.h"
#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/widetex.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

constexpr int INSTANCES = 30;

std::vector<uint8_t> ball_payload() {
    std::ifstream in(BL_SOURCE_DIR "/tests/render/data/models/ball.cobj", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Owns the canvas pixels and the instances; open() must succeed before frame() is called, and the
// destructor gives the model back.
struct Scene {
    std::vector<uint16_t> screen;
    ModelInstance instances[INSTANCES];
    const ModelHeader* model = nullptr;

    bool open() {
        render_scene_open(&screen);
        const std::vector<uint8_t> payload = ball_payload();
        auto* r = static_cast<StreamRecord*>(
            mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + payload.size()), MEM_MODE_ARENA));
        // An empty payload means the ball file could not be read.
        if (r == nullptr || payload.empty()) return false;
        std::memset(r, 0, sizeof(StreamRecord));
        std::memcpy(record_body(r), payload.data(), payload.size());
        r->payload = record_body(r);
        r->payload_length = static_cast<uint32_t>(payload.size());
        r->tag = TAG_COBJ;
        r->parameter = 1;
        r->unload_script = "";
        model_chunk_load(r);
        model = model_of_record(r);
        // The exact face count fixes the workload: another model under this name would make the
        // figures incomparable.
        if (model == nullptr || model->face_count != 256) return false;
        for (int i = 0; i < INSTANCES; ++i) {
            model_init_instance(&instances[i], model, nullptr, 0);
            // Six columns by five rows, centred on the view axis. Columns run from -1.0 to 1.0 in
            // steps of 0.4, rows from -0.5 to 0.5 in steps of 0.25, and depths cycle through 1.5,
            // 2.0, 2.5 and 3.0. Instance 7 is column 1, row 1: x = -0.6, y = -0.25, z = 3.0.
            const Fixed x = ((i % 6) - 2) * FIX_ONE * 2 / 5 - FIX_ONE / 5;
            const Fixed y = ((i / 6) - 2) * FIX_ONE / 4;
            model_set_position({x, y, FIX_ONE * 3 / 2 + (i % 4) * FIX_ONE / 2}, &instances[i]);
        }
        return true;
    }

    // One frame: returns the faces drawn.
    int64_t frame(Angle turn) {
        int64_t faces = 0;
        for (ModelInstance& inst : instances) {
            Mat33 spin;
            mat33_from_angles(turn, turn / 2, 0, &spin);
            // Only the rotation rows are replaced, so the position set in open() survives.
            // model_update_transform has to follow, to take in the new rows.
            for (int k = 0; k < 3; ++k) mat_set_row(&inst.object_to_world, k, spin.row[k]);
            model_update_transform(&inst);
            uint8_t aim = 0;
            uint32_t flags = 0;
            if (model_draw(&inst, &aim, &flags)) faces += inst.face_order->count;
        }
        return faces;
    }

    // The instances release their animation state while the model they point to is still resident;
    // canvas_pixels is cleared before the screen vector goes.
    ~Scene() {
        canvas_pixels = nullptr;
        for (ModelInstance& inst : instances) model_release_anim_state(&inst);
        resident_list_free_all();
    }
};

void BM_ModelThirtyBalls(benchmark::State& state) {
    Scene scene;
    if (!scene.open()) {
        state.SkipWithError("the ball model did not load");
        return;
    }
    // What one frame draws: the pixels it covers and the faces it draws.
    std::fill(scene.screen.begin(), scene.screen.end(), 0);
    // Drawn once, untimed, on a cleared screen, because frame() itself never clears.
    const int64_t faces_in_order = scene.frame(0);
    int64_t pixels = 0;
    // Counts covered pixels: one drawn several times counts once, and one drawn in colour 0 is
    // missed.
    for (uint16_t p : scene.screen) pixels += p != 0;
    Angle turn = 0;
    int64_t faces = 0;
    for (auto _ : state) {
        faces += scene.frame(turn);
        // 37 is odd, so the turn passes through all 4096 angles before repeating; 4070 + 37 = 4107
        // wraps to 11.
        turn = (turn + 37) & 4095;
        benchmark::DoNotOptimize(scene.screen.data());
    }
    // The count is for one frame, so this flag multiplies it by the iterations; it takes the
    // coverage at turn 0 to stand for every frame.
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsIterationInvariantRate);
    // Already summed over the whole loop, so it is only divided by time.
    state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
    state.counters["faces/frame"] = static_cast<double>(faces_in_order);
    state.counters["pixels/frame"] = static_cast<double>(pixels);
}

BENCHMARK(BM_ModelThirtyBalls)->Unit(benchmark::kMicrosecond);

}  // namespace
