/*
 * Sets up a world of objects, grid and resident records over the engine and model fixtures, and
 * supplies data and a probe object to test it with. world_fixture_reset comes first; it also
 * empties the probe log. Probes made by spawn_probe run probe_handler, which logs the messages it
 * gets, and probe_count searches that log. The byte builders stack up to cact_payload, which joins
 * a resource list and an actor definition.
 */
#include "tests/support/world_fixture.h"

#include <cstring>

#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"
#include "tests/support/model_fixture.h"
#include "world/grid/collide.h"
#include "world/grid/grid.h"
#include "world/objects/base.h"
#include "world/objects/obj.h"
#include "world/objects/objective.h"
#include "world/player/player.h"

std::vector<ProbeMessage> probe_log;
int32_t probe_size = sizeof(ProbeObject);
int world_baseline_blocks = 0;
int world_baseline_views = 0;

void world_fixture_reset() {
    engine_fixture_reset();
    model_world_reset(0);
    // Taken after the engine and model are up but before the pool, object system and grid, so a
    // test can compare the counts after world_fixture_shutdown with a world that holds nothing.
    world_baseline_blocks = allocated_blocks();
    world_baseline_views = native_views_held();
    mem_create_object_pool(OBJECT_POOL_ITEM_BYTES, 150);
    obj_system_init(OBJECT_LIST_NODES);
    grid_init(GRID_ENTRIES);
    collide_reset();
    std::memset(objective_flags, 0, sizeof objective_flags);
    player_position = viewer_position = Vec3{0, 0, 0};
    probe_log.clear();
    probe_size = sizeof(ProbeObject);
}

void world_fixture_shutdown() {
    grid_free();
    resident_list_free_all();
    obj_system_shutdown();
    // Retired records go once the object system is down, and the pool, created before that system,
    // is freed after it.
    resident_list_drop_retired();
    mem_free_object_pool();
}

void world_fixture_teardown() {
    world_fixture_shutdown();
    model_world_teardown();
    engine_fixture_teardown();
}

StreamRecord* resident_model_record(int32_t id, int32_t expiry, const std::string& unload) {
    // An empty payload appended straight to the list, with no loader run; resident_kit_model goes
    // through model_chunk_load instead.
    StreamRecord* r = make_record("Cobj", id, expiry, unload, {});
    resident_list_append(r);
    return r;
}

StreamRecord* resident_kit_model(const std::string& name, int32_t id, int32_t expiry, const std::string& unload) {
    StreamRecord* r = make_record("Cobj", id, expiry, unload, read_kit_model(name));
    model_chunk_load(r);
    return r;
}

Bytes actor_def_bytes(const DefWords& d) {
    Bytes b;
    append_le32(b, static_cast<uint32_t>(d.type));
    // Five zero words put the position at byte 24, the six words after it at 36 and the tail at
    // 60.
    for (int i = 0; i < 5; ++i) append_le32(b, 0);
    for (Fixed c : {d.position.x, d.position.y, d.position.z}) append_le32(b, static_cast<uint32_t>(c));
    for (int32_t w : {d.objective, d.lod, d.wreck_lod, d.flags, d.score, d.radar}) {
        append_le32(b, static_cast<uint32_t>(w));
    }
    for (int32_t w : d.tail) append_le32(b, static_cast<uint32_t>(w));
    return b;
}

Bytes item_bytes(const char (&tag)[5], int32_t id, const Bytes& data) {
    Bytes b(tag, tag + 4);
    append_le32(b, static_cast<uint32_t>(12 + data.size()));
    append_le32(b, static_cast<uint32_t>(id));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes resource_pairs(const std::vector<std::pair<std::string, int32_t>>& pairs) {
    Bytes b;
    for (const auto& [tag, id] : pairs) {
        // Takes the first four characters, so a tag must have at least that many.
        b.insert(b.end(), tag.begin(), tag.begin() + 4);
        append_le32(b, static_cast<uint32_t>(id));
    }
    return b;
}

Bytes cact_payload(int32_t param, const std::vector<std::pair<std::string, int32_t>>& pairs, const Bytes& def) {
    // Both items carry param as their id. With two pairs the list item is 12 + 16 = 28 bytes, and
    // the definition starts right after it.
    Bytes b = item_bytes("aRSL", param, resource_pairs(pairs));
    const Bytes d = item_bytes("tACT", param, def);
    b.insert(b.end(), d.begin(), d.end());
    return b;
}

int32_t probe_handler(uint32_t message, GameObject* object, int32_t zero, intptr_t argument) {
    // Answered before the object is touched, and left out of the log. Tests can change probe_size
    // to have another size reported.
    if (message == OBJ_MSG_SIZE) return probe_size;
    auto* p = reinterpret_cast<ProbeObject*>(object);
    probe_log.push_back({object->id, message, argument});
    switch (message) {
        case OBJ_MSG_CREATE: {
            const auto* spawn = reinterpret_cast<const SpawnRecord*>(argument);
            objtype_handle_base(message, object, zero, argument);
            p->hit_points = 3;
            p->hit_answer = -2;
            p->resources = spawn->resources;
            return 0;
        }
        // -2 stands for no fixed answer, so a new probe reports its hit points: 3, then 2 after a
        // damage of 1. Other values of hit_answer are returned as they are.
        case OBJ_MSG_HIT_TEST: return p->hit_answer == -2 ? p->hit_points : p->hit_answer;
        // Hit points may fall below zero; the probe does not remove itself.
        case OBJ_MSG_DAMAGE: p->hit_points -= static_cast<int32_t>(argument); return 0;
        case OBJ_MSG_GET_HP: return p->hit_points;
        default: break;
    }
    // Zero switches either trigger off. The four messages answered in the switch return before
    // this point, so they cannot set one off.
    if (p->removes_on != 0 && static_cast<uint32_t>(p->removes_on) == message) obj_remove(object);
    if (p->creates_on != 0 && static_cast<uint32_t>(p->creates_on) == message) spawn_probe(object->id);
    return objtype_handle_base(message, object, zero, argument);
}

uint32_t spawn_probe(uint32_t owner) {
    const int32_t kind = 99;
    // The record and kind live on this stack frame, so they are valid only during obj_create; the
    // handler keeps nothing but the resources pointer, null here.
    const SpawnRecord spawn{probe_handler, nullptr, &kind, nullptr};
    return obj_create(&spawn, owner);
}

// The cast holds only for ids whose object was created with probe_handler.
ProbeObject* probe(uint32_t id) { return reinterpret_cast<ProbeObject*>(obj_find_by_id(id)); }

int probe_count(uint32_t message, uint32_t id) {
    int n = 0;
    for (const ProbeMessage& m : probe_log) n += m.message == message && m.id == id;
    return n;
}
