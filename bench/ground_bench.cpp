// One frame of 100 ground units (the movers and emplacements, ten or so of
// each of the eleven types, spread round the viewer over a flat map, every
// gun armed with the ball as its projectile): the update, transform and
// death-check broadcasts with the sweep, and the shots they fire.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/render_scene.h"
#include "engine/memory/mem.h"
#include "engine/script/script.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"
#include "world/objects/resource.h"
#include "world/player/player.h"

namespace {

constexpr int UNITS = 100;
constexpr int32_t MODEL_ID = 1;
constexpr int32_t PROJECTILE_ID = 2;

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

constexpr Fixed ONE = FIX_ONE;

// (type, tail from 0x3c): guns of range 4.0 and short periods.
struct UnitKind {
    int32_t type;
    std::vector<int32_t> tail;
};
const UnitKind KINDS[] = {
    {31, {0x4000, 0x8000, ONE / 2, 50, 64, ONE, 0}},
    {17, {0, 0x4000, 0, 0, 50, ONE, 0, 0, 1024}},
    {43, {0x800, 0x40, 4 * ONE, 20, 50, ONE, 0, 16}},
    {46, {50, 0, 0, 64, 64, 64, 0, 0, 4 * ONE, 0x40000, 4 * ONE, 30, 2, 1}},
    {27, {50, 0, 2, 0, 60, 4 * ONE, 0x40000, 4 * ONE, 30}},
    {28, {50, 0, ONE, 4 * ONE, 0x40000, 4 * ONE, 8, 3, 60, 2}},
    {32, {50, 0, 0, 4 * ONE, 0x40000, 4 * ONE, 8, 3, 60, 2}},
    {44, {64 * 16, 50, 0, 0, 2, 0, 4 * ONE, 0x40000, 4 * ONE, 30}},
    {10, {50, 0, 0, 1, 4 * ONE, 0x40000, 4 * ONE, 30, 1, 0}},
    {35, {50, 0, 0, 1024, 4 * ONE, 0x40000, 4 * ONE, 30, 1, 0}},
    {42, {50, 0, 0, 0}},
};

// A "Cact" payload: slot 1 the model, slot 5 the projectile.
std::vector<uint8_t> unit_payload(int32_t id, const UnitKind& kind, Fixed x, Fixed z) {
    std::vector<uint8_t> b;
    for (char c : {'a', 'R', 'S', 'L'}) b.push_back(static_cast<uint8_t>(c));
    put32(b, 12 + 6 * 8);
    put32(b, static_cast<uint32_t>(id));
    for (int32_t model : {0, MODEL_ID, 0, 0, 0, PROJECTILE_ID}) {
        put32(b, TAG_COBJ);
        put32(b, static_cast<uint32_t>(model));
    }
    std::vector<uint8_t> def(ACTOR_DEF_TYPE_WORDS, 0);
    auto word = [&](uint32_t offset, int32_t v) { std::memcpy(&def[offset], &v, 4); };
    word(ACTOR_DEF_TYPE, kind.type);
    word(ACTOR_DEF_POSITION, x);
    word(ACTOR_DEF_POSITION + 8, z);
    for (int32_t w : kind.tail) {
        def.resize(def.size() + 4);
        word(static_cast<uint32_t>(def.size() - 4), w);
    }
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
        flight_mode = FLIGHT_TERRAIN;
        for (auto [id, name] : {std::pair{MODEL_ID, "building"}, std::pair{PROJECTILE_ID, "ball"}}) {
            const std::vector<uint8_t> bytes =
                file_bytes((std::string(BL_SOURCE_DIR "/tests/render/data/models/") + name + ".cobj").c_str());
            StreamRecord* model = record(TAG_COBJ, id, bytes);
            model_chunk_load(model);
            if (bytes.empty() || model_of_record(model) == nullptr) return false;
        }
        actor_spawn_counts = {};
        for (int i = 0; i < UNITS; ++i) {
            const Fixed x = ((i % 10) - 5) * ONE / 2 + ONE / 8;
            const Fixed z = ((i / 10) - 5) * ONE / 2 + ONE / 4;
            const int32_t id = 10 + i;
            const UnitKind& kind = KINDS[i % (sizeof KINDS / sizeof KINDS[0])];
            actor_spawn_from_chunk(record(chunk_tag("Cact"), id, unit_payload(id, kind, x, z)));
        }
        return actor_spawn_counts.spawned == static_cast<uint32_t>(UNITS);
    }

    void frame() {
        obj_broadcast(OBJ_MSG_UPDATE, 2);
        obj_broadcast(OBJ_MSG_TRANSFORM, 0);
        obj_broadcast(OBJ_MSG_POST_UPDATE, 0);
        obj_purge_dead();
    }

    ~World() {
        resident_list_free_all();
        obj_system_shutdown();
        resident_list_drop_retired();
        mem_free_object_pool();
        canvas_pixels = nullptr;
    }
};

void BM_GroundUnitFrame(benchmark::State& state) {
    World world;
    if (!world.open()) {
        state.SkipWithError("the units did not spawn");
        return;
    }
    world.frame();
    obj_broadcast(OBJ_MSG_TRIGGER, 0);
    for (auto _ : state) world.frame();
    state.counters["objects"] = OBJECT_LIST_NODES - obj_free_count();
}

}  // namespace

BENCHMARK(BM_GroundUnitFrame)->Unit(benchmark::kMicrosecond);
