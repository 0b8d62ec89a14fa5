// A whole tunnel frame at 640 x 480: the view's fill in the cap's colour,
// 26 to 28 sections of a textured path projected, the walls far to near
// and the cap, no objects, from three points of a tunnel with a bend and a
// climb.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "render/raster/cliprect.h"
#include "render/tunnel/path.h"
#include "render/tunnel/tunnel_draw.h"
#include "render/tunnel/tunnel_textures.h"
#include "render/view/camera.h"
#include "tests/support/render_world.h"

namespace {

constexpr int64_t VIEW_PIXELS = 640 * 336;
// Has to stay a multiple of 8, because tunnel() writes one texture word for every eight sections.
constexpr int SECTIONS = 240;
constexpr int SIDE = 32;

// Appends the low byte first, whatever the host's byte order: 0x200 becomes 00 02 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the 12-byte head as well: the palette's 132 bytes (a count and 64 two-byte
// colours) give 144. Exactly four characters of the tag are copied, hence the trailing space in
// "CCB ".
void put_item(std::vector<uint8_t>& out, const char* tag, uint32_t id, const std::vector<uint8_t>& data) {
    out.insert(out.end(), tag, tag + 4);
    put32(out, static_cast<uint32_t>(12 + data.size()));
    put32(out, id);
    out.insert(out.end(), data.begin(), data.end());
}

// Letters 'A'..'E' of SIDE x SIDE images in bands of 16 colours.
std::vector<uint8_t> texture_set() {
    std::vector<uint8_t> out, palette;
    put32(palette, 64);
    for (int i = 0; i < 64; ++i) {
        // 0x0421 adds one to each 5-bit colour field, so neighbouring entries differ slightly; the
        // mask keeps 15 bits. Entry 1 is 0x1421.
        const uint16_t c = i == 0 ? 0 : static_cast<uint16_t>((i * 0x0421 + 0x1000) & 0x7FFF);
        palette.push_back(static_cast<uint8_t>(c));
        palette.push_back(static_cast<uint8_t>(c >> 8));
    }
    put_item(out, "PLUT", 0, palette);
    // Letters A to E get 2, 2, 4, 8 and 16 images, from 2 << shift.
    const int shifts[5] = {0, 0, 1, 2, 3};
    for (int l = 0; l < 5; ++l) {
        const int images = 2 << shifts[l];
        std::vector<uint8_t> cel;
        put32(cel, 0);
        uint32_t w[17] = {};
        w[13] = 1u | uint32_t(SIDE - 1) << 6;
        w[14] = SIDE - 1;
        w[15] = SIDE;
        // The images are stacked in one tall cel, so this is the height of all together: 64 rows
        // for A, 512 for E.
        w[16] = static_cast<uint32_t>(SIDE * images);
        for (uint32_t v : w) put32(cel, v);
        std::vector<uint8_t> pixels;
        // The modulo and the added 1 keep the indices within 1 to 63: inside the 64-entry palette
        // and never entry 0. Seven pixels in a row share a colour, and l * 9 shifts the start, so
        // A begins at 1 and E at 37.
        for (int t = 0; t < SIDE * SIDE * images; ++t) pixels.push_back(static_cast<uint8_t>(1 + (t / 7 + l * 9) % 63));
        // The cel and its pixels carry the same id, with the letter in the top byte: 0x41000000
        // for A.
        put_item(out, "CCB ", uint32_t('A' + l) << 24, cel);
        put_item(out, "PDAT", uint32_t('A' + l) << 24, pixels);
    }
    return out;
}

// A straight, a bend of 90 degrees, a climb, straight on.
std::vector<uint8_t> tunnel() {
    std::vector<uint8_t> sections, angles;
    double x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
    for (int i = 0; i < SECTIONS; ++i) {
        // Sixteen steps of pi/32 make the 90 degree bend. The climb takes eight steps of pi/64 up
        // to 22.5 degrees, and the same eight are later taken off to level out.
        if (i >= 30 && i < 46) yaw += M_PI / 32;
        if (i >= 80 && i < 88) pitch += M_PI / 64;
        if (i >= 100 && i < 108) pitch -= M_PI / 64;
        // Forward, right and up are unit vectors at right angles, without roll. With both angles
        // zero they are +z, +x and +y.
        const double fx = std::sin(yaw) * std::cos(pitch), fy = std::sin(pitch), fz = std::cos(yaw) * std::cos(pitch);
        const double rx = std::cos(yaw), rz = -std::sin(yaw);
        const double ux = -std::sin(yaw) * std::sin(pitch), uy = std::cos(pitch), uz = -std::cos(yaw) * std::sin(pitch);
        auto put = [&](double px, double py, double pz) {
            // Converts to 16.16 through int32_t, since turning a negative double straight into an
            // unsigned value is undefined: -0.5 becomes -32768, stored as 0xFFFF8000.
            put32(sections, static_cast<uint32_t>(static_cast<int32_t>(px * 65536)));
            put32(sections, static_cast<uint32_t>(static_cast<int32_t>(py * 65536)));
            put32(sections, static_cast<uint32_t>(static_cast<int32_t>(pz * 65536)));
        };
        // A section is nine points, 108 bytes: the centre, then a ring of eight at radius 0.5, 45
        // degrees apart, starting on the right and going by way of the top.
        put(x, y, z);
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4, c = 0.5 * std::cos(a), s = 0.5 * std::sin(a);
            put(x + rx * c + ux * s, y + uy * s, z + rz * c + uz * s);
        }
        // Angles are stored as 4096 to the turn, and the mask wraps negative ones. Pitch is stored
        // negated: the first climbing step, pi/64, becomes -32 and is written as 4064.
        put32(angles, static_cast<uint32_t>(static_cast<int32_t>(yaw * 2048 / M_PI)) & 0xFFF);
        put32(angles, static_cast<uint32_t>(static_cast<int32_t>(-pitch * 2048 / M_PI)) & 0xFFF);
        put32(angles, 0);
        // Sections lie 1/8 unit apart, which is the 8192 in 16.16 that ride_to advances for each
        // section.
        x += fx / 8;
        y += fy / 8;
        z += fz / 8;
    }
    std::vector<uint8_t> out = {'t', 'S', 'E', 'C'};
    // The chunk lengths include their own heads: 16 + 240 * 108 = 25936 bytes here, 2888 for the
    // angles and 128 for the texture words.
    put32(out, static_cast<uint32_t>(16 + sections.size()));
    put32(out, 0);
    put32(out, SECTIONS);
    out.insert(out.end(), sections.begin(), sections.end());
    out.insert(out.end(), {'t', 'A', 'N', 'G'});
    put32(out, static_cast<uint32_t>(8 + angles.size()));
    out.insert(out.end(), angles.begin(), angles.end());
    out.insert(out.end(), {'t', 'T', 'E', 'X'});
    put32(out, 8 + 4 * (SECTIONS / 8));
    for (int g = 0; g < SECTIONS / 8; ++g) put32(out, 0x01010101);
    return out;
}

// The record only points into payload, so the caller has to keep that vector alive and unchanged.
// The array reference takes a tag of four letters and its terminator, nothing shorter or longer.
StreamRecord* record_of(const std::vector<uint8_t>& payload, const char (&tag)[5]) {
    auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord), MEM_MODE_ARENA));
    *r = StreamRecord{};
    r->payload = payload.data();
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->tag = chunk_tag(tag);
    r->parameter = 1;
    r->expiry = 0x7FFFFFFF;
    return r;
}

struct Scene {
    // Both payloads are members, complete before the body runs, because the records made below
    // point into them for as long as the scene is used.
    Scene() : set_payload(texture_set()), path_payload(tunnel()) {
        render_world_reset(0);
        path_init();
        StreamRecord* set = record_of(set_payload, "Ctut");
        path_load_textures(set);
        path = record_of(path_payload, "Cmap");
        path_load_textures(path);
        StreamRecord* sets[1] = {set};
        path_start(path, sets, 1);
        canvas.assign(640 * 480, 0);
    }
    void ride_to(int section) {
        // Starting the path again makes section count from the beginning, not from where the
        // previous benchmark stopped. The texture sets were passed in the constructor, so none are
        // given here.
        path_start(path, nullptr, 0);
        Vec3 p{};
        Angle yaw = 0, pitch = 0, roll = 0;
        for (int i = 0; i < section; ++i) path_advance(&p, 8192, &yaw, &pitch, &roll);
        // These calls ask for no further distance; the camera takes the position and angles that
        // the last of them leaves.
        for (int i = 0; i < 8; ++i) path_advance(&p, 0, &yaw, &pitch, &roll);
        camera_set_position(p);
        camera_set_angles(yaw, pitch, roll);
        canvas_pixels = reinterpret_cast<uint8_t*>(canvas.data());
        canvas_pitch = 640 * 2;
        canvas_build_row_table();
        canvas_set_clip(0, 0, 639, 479);
    }
    std::vector<uint8_t> set_payload, path_payload;
    StreamRecord* path = nullptr;
    std::vector<uint16_t> canvas;
};

Scene& scene() {
    // Shared by both benchmarks and built once. The ride and the canvas are global state, so each
    // benchmark calls ride_to before its loop.
    static Scene s;
    return s;
}

void BM_TunnelFrame(benchmark::State& state) {
    Scene& s = scene();
    static constexpr int STOPS[3] = {10, 34, 80};  // a straight, in the bend, in the climb
    s.ride_to(STOPS[state.range(0)]);
    for (auto _ : state) {
        // The display fill of rail flight, here into the plain canvas.
        canvas_fill_rect(0, 0, 640, 336, tunnel_fill_colour());
        // Nothing advances the path inside the loop, so every iteration draws the same view.
        path_draw();
        benchmark::DoNotOptimize(s.canvas.data());
    }
    canvas_pixels = nullptr;
    state.counters["frames/s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(VIEW_PIXELS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TunnelFrame)->DenseRange(0, 2);

// The fill alone: what it adds to a frame.
void BM_TunnelViewFill(benchmark::State& state) {
    Scene& s = scene();
    // The same stop as the first tunnel frame, and the same fill call, so this time can be set
    // against that frame's.
    s.ride_to(10);
    for (auto _ : state) {
        canvas_fill_rect(0, 0, 640, 336, tunnel_fill_colour());
        benchmark::DoNotOptimize(s.canvas.data());
    }
    canvas_pixels = nullptr;
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(VIEW_PIXELS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TunnelViewFill);

}  // namespace
