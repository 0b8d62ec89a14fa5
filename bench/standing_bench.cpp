// One frame of 100 units that stand and wait (ten each of pick-ups,
// depots, objective switches, scenery, beacons, tractors pulling, active
// gravity wells, item waits, proximity and arrival triggers) spread round
// the viewer out of their reach: the update, transform and death-check
// broadcasts with the sweep and the grid broadcast, without drawing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "bench/render_scene.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "world/grid/grid.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"

namespace {

constexpr int KINDS = 10;
constexpr int EACH = 10;

std::vector<uint8_t> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

StreamRecord* record(ChunkTag tag, int32_t id, const std::vector<uint8_t>& payload) {
    auto* r = static_cast<StreamRecord*>(
        mem_alloc(static_cast<uint32_t>(sizeof(StreamRecord) + payload.size()), MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    if (!payload.empty()) std::memcpy(record_body(r), payload.data(), payload.size());
    r->payload = record_body(r);
    r->payload_length = static_cast<uint32_t>(payload.size());
    r->tag = tag;
    r->parameter = id;
    r->expiry = 0x7FFFFFFF;
    r->unload_argument = 1;
    r->unload_script = r->load_condition = r->load_action = "";
    return r;
}

struct Kind {
    int32_t type;
    std::vector<int32_t> words;  // from 0x24 on
};

// Pick-up, depot, switch, scenery, beacon, tractor, well, item wait,
// proximity and arrival trigger, each out of its reach of the viewer.
const Kind KIND_TABLE[KINDS] = {
    {.type = 41, .words = {3, 0, 0, 0, 0, 0, 0, FIX_ONE, 5, 0, FIX_ONE / 4}},
    {.type = 29, .words = {0, 0, 0, 0, 0, 0, 0, 8 * FIX_ONE, 100, 0, FIX_ONE / 4, 250, 250, 250, 250, 3, 2}},
    {.type = 49, .words = {4, 0, 0, 0, 0, 0, 3, 0, 0, 3}},
    {.type = 13, .words = {0, 0, 0, 0, 0, 0x200, 3}},
    {.type = 11, .words = {0}},
    {.type = 33, .words = {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 20 * FIX_ONE, 100}},
    {.type = 37, .words = {0, 0, 0, 0, 0, 0, 5, 2, 20 * FIX_ONE, 100}},
    {.type = 15, .words = {7, 100 << 10}},
    {.type = 45, .words = {FIX_ONE / 4}},
    {.type = 48, .words = {FIX_ONE, 0}},
};

std::vector<uint8_t> unit_payload(int32_t id, const Kind& kind, Fixed x, Fixed z) {
    std::vector<uint8_t> b;
    for (char c : {'a', 'R', 'S', 'L'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 12 + 16);
    put32(b, static_cast<uint32_t>(id));
    for (int32_t model : {0, 1}) {
        put32(b, TAG_COBJ);
        put32(b, static_cast<uint32_t>(model));
    }
    std::vector<uint8_t> def(ACTOR_DEF_POSITION + 12, 0);
    auto word = [&](uint32_t offset, int32_t v) { std::memcpy(&def[offset], &v, 4); };
    word(0, kind.type);
    word(ACTOR_DEF_POSITION, x);
    word(ACTOR_DEF_POSITION + 8, z);
    for (int32_t w : kind.words) put32(def, static_cast<uint32_t>(w));
    for (char c : {'t', 'A', 'C', 'T'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, static_cast<uint32_t>(12 + def.size()));
    put32(b, static_cast<uint32_t>(id));
    b.insert(b.end(), def.begin(), def.end());
    return b;
}

struct World {
    std::vector<uint16_t> screen;
    int32_t player_ints[SCRIPT_PERSISTENT_SLOTS] = {};

    bool open() {
        render_scene_open(&screen);
        script_vars_init(player_ints);
        mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
        obj_system_init(OBJECT_LIST_NODES);
        grid_init(GRID_ENTRIES);
        const std::vector<uint8_t> building = file_bytes(BL_SOURCE_DIR "/tests/render/data/models/building.cobj");
        StreamRecord* model = record(TAG_COBJ, 1, building);
        model_chunk_load(model);
        if (building.empty() || model_of_record(model) == nullptr) return false;
        for (int i = 0; i < KINDS * EACH; ++i) {
            const Fixed x = ((i % EACH) - EACH / 2) * FIX_ONE;
            const Fixed z = (2 + i / EACH) * FIX_ONE;
            const int32_t id = 10 + i;
            actor_spawn_from_chunk(record(chunk_tag("Cact"), id, unit_payload(id, KIND_TABLE[i / EACH], x, z)));
        }
        return actor_spawn_counts.spawned == static_cast<uint32_t>(KINDS * EACH);
    }

    void frame() {
        grid_begin_frame();
        obj_broadcast(OBJ_MSG_UPDATE, 2);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
        obj_broadcast(OBJ_MSG_GRID, 0);
    }

    ~World() {
        grid_free();
        resident_list_free_all();
        obj_system_shutdown();
        resident_list_drop_retired();
        mem_free_object_pool();
        canvas_pixels = nullptr;
    }
};

void BM_StandingUnitsFrame(benchmark::State& state) {
    World world;
    if (!world.open()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    world.frame();
    for (auto _ : state) {
        world.frame();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = OBJECT_LIST_NODES - obj_free_count();
    state.counters["entered"] = object_grid.entry_count - 1;
}

BENCHMARK(BM_StandingUnitsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
