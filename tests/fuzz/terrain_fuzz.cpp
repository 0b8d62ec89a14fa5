// The map and tile loaders, then heights and a drawn frame, on arbitrary
// payload bytes: no access outside the payload or the canvas, no hang,
// nothing left in the arena.
//
// Input: a mode byte (bit 0 load as a map, bit 1 load as a tile set, bit 2
// draw a frame), the tile set's id byte, then the payload.
#include <cstdint>
#include <vector>

#include "engine/build/build_settings.h"
#include "game/game_hooks.h"
#include "render/frame/render_frame.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_draw.h"
#include "render/terrain/terrain_tiles.h"
#include "tests/fuzz/fuzz_view.h"
#include "world/player/player.h"

namespace {

int32_t wrap_i32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Heights and normals over the map and a margin around it.
void probe_heights(const uint8_t* data, size_t size) {
    const int64_t n = terrain_samples_per_line(), m = terrain_line_count();
    const Vec3 origin = terrain_origin();
    for (size_t k = 0; k + 4 <= size && k < 64; k += 4) {
        const int64_t x = (int64_t{data[k]} << 8 | data[k + 1]) % (m + 3) - 1;
        const int64_t z = (int64_t{data[k + 2]} << 8 | data[k + 3]) % (n + 3) - 1;
        const Vec3 p{static_cast<int32_t>(origin.x + x * 65536 + data[k] * 257), origin.y,
                     static_cast<int32_t>(origin.z + z * 65536 + data[k + 3] * 251)};
        Vec3 normal;
        terrain_height(p);
        terrain_height_normal(p, &normal);
    }
}

// One frame seen from a viewpoint the input's first bytes choose.
void draw_frame(const uint8_t* data, size_t size) {
    uint8_t b[8] = {};
    for (size_t i = 0; i < 8 && i < size; ++i) b[i] = data[i];
    const Vec3 origin = terrain_origin();
    // World coordinates wrap like the game's own position arithmetic; the
    // map's origin may sit anywhere in the 32-bit range.
    const Vec3 p{wrap_i32(int64_t{origin.x} + (b[0] - 64) * 16384), wrap_i32(int64_t{origin.y} + b[1] * 1024),
                 wrap_i32(int64_t{origin.z} + (b[2] - 64) * 16384)};
    camera_set_angles(b[3] << 4, (b[4] << 4) - 2048, b[5] << 4);
    camera_set_position(p);
    render_frame.viewer_position = {wrap_i32(int64_t{p.x} + (b[6] - 128) * 256), p.y,
                                    wrap_i32(int64_t{p.z} + (b[7] - 128) * 256)};
    fuzz_view_draw(terrain_draw);
}

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_view_setup();
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    const int32_t id = data[1];
    // Exact-size copies, so reading past the payload is an error.
    const std::vector<uint8_t> map_payload(data + 2, data + size);
    const std::vector<uint8_t> tile_payload(data + 2, data + size);
    terrain_init();
    if (mode & 1) {
        if (StreamRecord* r = fuzz_record_over(map_payload, "Cptc", 0)) terrain_load_map(r);
        probe_heights(data + 2, size - 2);
    }
    if (mode & 2) {
        if (StreamRecord* r = fuzz_record_over(tile_payload, "Ctil", id)) terrain_load_tiles(r);
    }
    if (mode & 4) draw_frame(data + 2, size - 2);
    terrain_shutdown();
    resident_list_free_all();
    widetex_reset();
    return 0;
}
