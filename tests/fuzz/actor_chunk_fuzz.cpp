// Spawns actors from arbitrary "Cact" payloads and runs them for a few
// frames (update, trigger, grid, collisions, drawing, damage, blasts,
// removal, expiry) and the shut-down: no access outside the payload or a
// record, no hang, and everything taken from the arena is given back.
// Input: bytes 0-3 the record's parameter, byte 4 the frames' damage, the
// rest the payload. Resident for its resource list: "Cobj" 1 and 2 (empty
// models), "Cobj" 3 (the kit's fighter, a real model, so a drone hive
// launches), "Caph" 1 (no path) and 2 (two segments), "Cbck" 1 (an 8 x 8
// image), "Cmap" 1 (a straight rail path of 16 sections from the origin
// along +z) and "Ctut" 1 (a texture set with no letters). In the second
// frame a rail gate of the harness's own (path id 5) appears at the
// origin, where the player is, and starts rail flight; from then on the
// frames run the path's objects too (collect, draw, contact damage, radar).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/maths/byte_order.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/script/script.h"
#include "engine/stream/resident.h"
#include "game/game_hooks.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/backdrop.h"
#include "render/image/widetex.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/raster/cliprect.h"
#include "render/sky/skyobj.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_textures.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "tests/support/render_world.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/objects/blast.h"
#include "world/objects/list.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/types/actor_spawn.h"
#include "world/units/objpath.h"

namespace {

std::vector<uint16_t> screen;
int32_t player_ints[SCRIPT_PERSISTENT_SLOTS];

int arena_blocks() {
    int n = 0;
    for (int i = 0; i < heap_descriptor_count(); ++i) n += heap_table[i].state == HEAP_ALLOCATED;
    return n;
}

StreamRecord* record(const char (&tag)[5], int32_t id, int32_t expiry, const uint8_t* payload, uint32_t length) {
    auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord) + length + 1, MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    uint8_t* body = record_body(r);
    body[0] = 0;
    if (length > 0) std::memcpy(body + 1, payload, length);
    r->tag = chunk_tag(tag);
    r->parameter = id;
    r->expiry = expiry;
    r->unload_argument = 1;
    r->unload_script = r->load_condition = r->load_action = reinterpret_cast<const char*>(body);
    r->payload = body + 1;
    r->payload_length = length;
    return r;
}

void put_word(std::vector<uint8_t>& out, uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

void put_item(std::vector<uint8_t>& out, const char (&tag)[5], uint32_t id, const std::vector<uint32_t>& words) {
    out.insert(out.end(), tag, tag + 4);
    put_word(out, static_cast<uint32_t>(12 + 4 * words.size()));
    put_word(out, id);
    for (uint32_t w : words) put_word(out, w);
}

// Two segments: 2.0 along +z, then 1.0 along +x.
const std::vector<uint8_t>& path_payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        put_item(out, "tAPH", 1, {0, 0, 2});
        put_item(out, "aAPH", 1, {FIX_ONE, 0, 2 * FIX_ONE, 0, FIX_ONE, FIX_ONE});
        return out;
    }();
    return bytes;
}

// One 8 x 8 frame of 16-bit texels.
const std::vector<uint8_t>& image_payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        std::vector<uint32_t> cel(17, 0);
        cel[13] = 6u | 7u << 6;
        cel[14] = 7;
        cel[15] = cel[16] = 8;
        put_item(out, "CCB ", 0, cel);
        put_item(out, "PDAT", 0x11111111, std::vector<uint32_t>(31, 0x11111111));
        return out;
    }();
    return bytes;
}

// A real model for the slots that need one; empty when the file is not there.
const std::vector<uint8_t>& model_payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(BL_SOURCE_DIR "/tests/render/data/models/fighter.cobj", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// A straight path of 16 sections 1/8 apart from the origin along +z, its
// rings regular octagons of radius 0.5 (ring point k at k x 45 degrees).
const std::vector<uint8_t>& rail_path_payload() {
    static const std::vector<uint8_t> bytes = [] {
        constexpr uint32_t sections = 16;
        constexpr Fixed RING_COS[8] = {65536, 46341, 0, -46341, -65536, -46341, 0, 46341};
        std::vector<uint8_t> out = {'t', 'S', 'E', 'C'};
        put_word(out, 16 + sections * PATH_SECTION_BYTES);
        put_word(out, 0);
        put_word(out, sections);
        for (uint32_t i = 0; i < sections; ++i) {
            const auto z = static_cast<uint32_t>(i * PATH_SECTION_LENGTH);
            for (uint32_t w : {0u, 0u, z}) put_word(out, w);
            for (int k = 0; k < PATH_RING_POINTS; ++k) {
                const Fixed c = RING_COS[k] / 2, sn = RING_COS[(k + 6) % 8] / 2;
                for (uint32_t w : {static_cast<uint32_t>(c), static_cast<uint32_t>(sn), z}) put_word(out, w);
            }
        }
        out.insert(out.end(), {'t', 'A', 'N', 'G'});
        put_word(out, 8 + sections * PATH_ANGLE_BYTES);
        for (uint32_t i = 0; i < sections * 3; ++i) put_word(out, 0);
        out.insert(out.end(), {'t', 'T', 'E', 'X'});
        put_word(out, 8 + 4 * (sections / PATH_GROUP_SECTIONS));
        for (uint32_t g = 0; g < sections / PATH_GROUP_SECTIONS; ++g) put_word(out, 0x01010101);
        return out;
    }();
    return bytes;
}

constexpr uint32_t RAIL_PATH_ID = 5;
constexpr int32_t GATE_RECORD_ID = 9999;  // its items carry the record's id

void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// The harness's gate: model 3, the path, the marker path 2, the set.
const std::vector<uint8_t>& gate_payload() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        const std::pair<const char*, uint32_t> slots[] = {{"Cobj", 0}, {"Cobj", 3}, {"Cobj", 0}, {"Cobj", 0},
                                                          {"Cobj", 0}, {"Cmap", 1}, {"Caph", 2}, {"Ctut", 1}};
        put_tag(out, "aRSL");
        put_word(out, 12 + 8 * std::size(slots));
        put_word(out, GATE_RECORD_ID);
        for (const auto& [tag, id] : slots) {
            out.insert(out.end(), tag, tag + 4);
            put_word(out, id);
        }
        std::vector<uint32_t> def(0x44 / 4, 0);
        def[0] = 25;         // the rail gate
        def[0x3C / 4] = 40;  // hit value
        def[0x40 / 4] = RAIL_PATH_ID;
        put_tag(out, "tACT");
        put_word(out, static_cast<uint32_t>(12 + 4 * def.size()));
        put_word(out, GATE_RECORD_ID);
        for (uint32_t w : def) put_word(out, w);
        return out;
    }();
    return bytes;
}

// What the game main and the tunnel drawing do each frame of rail flight.
void rail_frame() {
    if (flight_mode == FLIGHT_RAIL_REQUESTED) flight_mode = FLIGHT_RAIL;
    if (flight_mode != FLIGHT_RAIL) return;
    Vec3 p;
    Angle yaw, pitch, roll;
    path_advance(&p, PATH_SECTION_LENGTH / 2, &yaw, &pitch, &roll);
    viewer_position = player_position = p;
    path_collect_objects();
    path_resolve_collisions();
    path_draw_objects_beyond(INT64_MIN);
    obj_broadcast(OBJ_MSG_RADAR_RAIL, 0);
}

void start() {
    render_world_restart(0);
    render_models_setup();
    render_screen_open(&screen);
    std::memset(player_ints, 0, sizeof player_ints);
    script_vars_init(player_ints);
    skyobj_clear();
    flight_mode = FLIGHT_TERRAIN;
    player_position = viewer_position = Vec3{0, 0, 0};
}

void frame(int32_t damage, bool remove_all) {
    grid_begin_frame();
    obj_broadcast(OBJ_MSG_UPDATE, 2);
    obj_broadcast(OBJ_MSG_TRIGGER, 0);
    obj_broadcast(OBJ_MSG_TRANSFORM, 0);
    obj_broadcast(OBJ_MSG_DAMAGE, damage);
    const Vec3 point{0, 0, FIX_ONE};
    obj_blast_at(FIX_ONE / 2, &point);
    obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
    obj_purge_dead();
    collide_reset();
    obj_broadcast(OBJ_MSG_GRID, 0);
    collide_run();
    for (int cell = 0; cell < GRID_CELLS; ++cell) grid_collect_cell(object_grid.heads[cell]);
    if (remove_all) {
        for (ListNode* node = obj_list()->head; node; node = node->next)
            obj_remove(static_cast<GameObject*>(node->item));
    }
    obj_broadcast(OBJ_MSG_NEAR, 0);
    obj_broadcast(OBJ_MSG_RADAR, 0);
    grid_draw_list();
    rail_frame();
}

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool tables_ready = [] {
        render_world_reset(0);
        return true;
    }();
    (void)tables_ready;
    if (size < 5) return 0;
    start();
    const int baseline = arena_blocks();
    const int views = native_views_held();
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
    obj_system_init(OBJECT_LIST_NODES);
    grid_init(GRID_ENTRIES);
    if (!path_init()) __builtin_trap();
    path_set_collect_filter(PATH_NO_PATH);
    // Models 1 and 2 (empty models, as a failed load leaves them; model 2
    // expires in the second frame) and a record of another tag with id 1.
    model_chunk_load(record("Cobj", 1, 0x7FFFFFFF, nullptr, 0));
    model_chunk_load(record("Cobj", 2, 2, nullptr, 0));
    model_chunk_load(record("Cobj", 3, 0x7FFFFFFF, model_payload().data(), model_payload().size()));
    resident_list_append(record("Caph", 1, 0x7FFFFFFF, nullptr, 0));
    objpath_chunk_load(record("Caph", 2, 0x7FFFFFFF, path_payload().data(), path_payload().size()));
    backdrop_load(record("Cbck", 1, 0x7FFFFFFF, image_payload().data(), image_payload().size()));
    path_load_textures(record("Cmap", 1, 0x7FFFFFFF, rail_path_payload().data(), rail_path_payload().size()));
    path_load_textures(record("Ctut", 1, 0x7FFFFFFF, nullptr, 0));
    const int32_t param = load_le_i32(data);
    const int32_t damage = static_cast<int8_t>(data[4]);
    const uint8_t* payload = data + 5;
    const auto length = static_cast<uint32_t>(size - 5);
    // The same record spawned twice, the second expiring in the third frame.
    actor_spawn_from_chunk(record("Cact", param, 0x7FFFFFFF, payload, length));
    actor_spawn_from_chunk(record("Cact", param, 3, payload, length));
    for (int32_t now = 1; now <= 4; ++now) {
        resident_list_expire(now);
        if (now == 2)
            actor_spawn_from_chunk(
                record("Cact", GATE_RECORD_ID, 0x7FFFFFFF, gate_payload().data(), gate_payload().size()));
        frame(damage, now == 4);
    }
    grid_free();
    path_shutdown();
    resident_list_free_all();
    obj_system_shutdown();
    resident_list_drop_retired();
    mem_free_object_pool();
    if (arena_blocks() != baseline || native_views_held() != views) __builtin_trap();
    return 0;
}
