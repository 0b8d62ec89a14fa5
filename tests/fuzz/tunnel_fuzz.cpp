// The tunnel loaders on arbitrary payload bytes: a "Ctut" texture set, a
// "Cmap" path started as rail flight, then the path's position, points,
// wall frames and tracking, and a drawn tunnel frame: no access outside
// the payload or the canvas, no hang, nothing left in the arena.
//
// Input: a mode byte (bit 0 a texture set, bit 1 a path, bit 2 draw a
// frame), eight bytes that steer the probes, then the payload.
#include <cstdint>
#include <vector>

#include "engine/build/build_settings.h"
#include "game/game_hooks.h"
#include "render/model/model_instance.h"
#include "render/tunnel/path.h"
#include "render/tunnel/tunnel_draw.h"
#include "render/tunnel/tunnel_textures.h"
#include "tests/fuzz/fuzz_view.h"

namespace {

int32_t word(const uint8_t* b, int k) {
    return static_cast<int32_t>(uint32_t{b[k]} << 24 | uint32_t{b[k + 1]} << 16 | uint32_t{b[k + 2]} << 8 | b[k + 3]);
}

void probe_path(const uint8_t* b) {
    Vec3 p;
    Angle yaw, pitch, roll;
    for (int i = 0; i < 6; ++i) path_advance(&p, word(b, 0) >> (i * 4), &yaw, &pitch, &roll);
    path_point_at(word(b, 4), &p, &yaw, &pitch, &roll);
    ModelInstance m{};
    path_wall_frame(word(b, 0), b[5] << 4, b[6] << 4, &m);
    Vec2 map;
    path_map_position(&map);
    int32_t t = word(b, 4);
    const Vec3 v = {b[1] << 8, b[2] << 8, (b[3] << 8) - 0x8000};
    Vec3 q = p;
    path_track_back(&q, v, &t, b[7] << 10);
    t = word(b, 4);
    q = p;
    path_track_forward(&q, v, &t, b[7] << 10);
    path_outside_ring(word(b, 4) >> 16, v);
}

void draw_frame(const uint8_t* b) {
    Vec3 p;
    Angle yaw, pitch, roll;
    path_advance(&p, 0, &yaw, &pitch, &roll);
    camera_set_position(p);
    camera_set_angles(yaw + (b[0] << 3), pitch + (b[1] << 3), roll);
    fuzz_view_draw(path_draw);
}

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_view_setup();
    constexpr size_t HEAD = 9;
    if (size < HEAD) return 0;
    const uint8_t mode = data[0];
    const uint8_t* probe = data + 1;
    // Exact-size copies, so reading past the payload is an error.
    const std::vector<uint8_t> set_payload(data + HEAD, data + size);
    const std::vector<uint8_t> path_payload(data + HEAD, data + size);
    if (!path_init()) return 0;
    StreamRecord* set = nullptr;
    if (mode & 1) {
        set = fuzz_record_over(set_payload, "Ctut", 1);
        if (set) path_load_textures(set);
    }
    if (mode & 2) {
        if (StreamRecord* r = fuzz_record_over(path_payload, "Cmap", 2)) {
            path_load_textures(r);
            StreamRecord* sets[3] = {set, set, nullptr};
            if (path_start(r, sets, 3)) {
                probe_path(probe);
                if (mode & 4) draw_frame(probe);
            }
        }
    }
    path_shutdown();
    resident_list_free_all();
    resident_list_drop_retired();
    widetex_reset();
    return 0;
}
