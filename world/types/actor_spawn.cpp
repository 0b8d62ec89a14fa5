/*
 * Turns one "Cact" record into a live object. The record's parameter is the id of two items in its
 * payload: the resource list and the definition, whose first word is the object type. The type's
 * table row then decides whether a record may make it, how much of the definition is loaded and
 * which handler runs. Only after obj_create succeeds does the record take over the resource list;
 * until then each failure has to drop it. Spawned or refused, the record ends on the resident
 * list.
 */
#include "world/types/actor_spawn.h"

#include "engine/maths/byte_order.h"
#include "engine/stream/chunk.h"
#include "engine/stream/record.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "world/objects/actor_chunk.h"
#include "world/objects/actordef.h"
#include "world/objects/obj.h"
#include "world/objects/resource.h"
#include "world/types/objtype.h"

namespace {

constexpr ChunkTag TAG_TACT = chunk_tag("tACT");

void drop_resources(ResourceRefList* list) {
    resource_list_release(list);
    resource_list_free(list);
}

// Actors draw the model of slot 1; the types built on the root handler
// have none.
bool has_model(uint32_t type, const ResourceRefList* list) {
    return !objtype_is_actor(type) || resource_model(list, RESOURCE_SLOT_MODEL);
}

// Counts and traces a record that makes no object; the type is shown once
// it has been read.
constexpr uint32_t TYPE_UNREAD = UINT32_MAX;

// Returns 0, the "no object" id, so a check can count, trace and leave spawn in one statement;
// that 0 ends up as the record's user word.
uint32_t refuse(uint32_t* count, const StreamRecord* record, uint32_t type, const char* why) {
    ++*count;
    if (type == TYPE_UNREAD) {
        plat::trace("actor", "\"Cact\" %d refused: %s", static_cast<int>(record->parameter), why);
    } else {
        plat::trace("actor", "\"Cact\" %d of type %u refused: %s", static_cast<int>(record->parameter), type, why);
    }
    return 0;
}

uint32_t spawn(StreamRecord* record) {
    const uint8_t* list_item = chunk_find_by_id(record->payload, record->payload_length, TAG_ARSL, record->parameter);
    const uint8_t* def_item = chunk_find_by_id(record->payload, record->payload_length, TAG_TACT, record->parameter);
    if (record->parameter == 0) return refuse(&actor_spawn_counts.refused_items, record, TYPE_UNREAD, "parameter 0");
    if (!list_item) return refuse(&actor_spawn_counts.refused_items, record, TYPE_UNREAD, "no \"aRSL\" item");
    if (!def_item) return refuse(&actor_spawn_counts.refused_items, record, TYPE_UNREAD, "no \"tACT\" item");
    const uint8_t* def_data = def_item + CHUNK_ITEM_HEAD_BYTES;
    // The item's size includes its head, so the head is taken off to get the length of the
    // definition alone.
    const uint32_t def_length = chunk_item_size(def_item) - CHUNK_ITEM_HEAD_BYTES;
    if (def_length < ACTOR_DEF_KIND_BYTES) {
        return refuse(&actor_spawn_counts.refused_items, record, TYPE_UNREAD, "\"tACT\" item without a type word");
    }
    const uint32_t type = load_le_u32(def_data);
    const ObjectType* info = objtype_info(type);
    // Type 50 has no row and type 24 has a row with a null handler; both stop here.
    if (!info || !info->handler) return refuse(&actor_spawn_counts.refused_type, record, type, "no handler");
    // Types such as 23 read a block built by code at CREATE, so a definition from the stream would
    // have the wrong layout for them.
    if (!info->from_stream) return refuse(&actor_spawn_counts.refused_type, record, type, "made only by the game");
    ActorDef def;
    // The definition is a local, so a handler can use it only while obj_create runs and must copy
    // what it keeps.
    actordef_load(&def, def_data, def_length, info->def_bytes);
    ResourceRefList* list = resource_list_build(list_item);
    if (!list) return refuse(&actor_spawn_counts.refused_memory, record, type, "no room for its resource list");
    // Type 26 has base 1, the actor, and needs the model; type 15 has base 0 and passes without
    // one.
    if (!has_model(type, list)) {
        drop_resources(list);
        return refuse(&actor_spawn_counts.refused_model, record, type, "no resident model in slot 1");
    }
    const SpawnRecord spawn_record{.handler = info->handler, .resources = list, .definition = &def, .source = record};
    const uint32_t id = obj_create(&spawn_record, 0);
    if (id == 0) {
        drop_resources(list);
        return refuse(&actor_spawn_counts.refused_create, record, type, "the object could not be made");
    }
    // The list takes the payload's place, as the record's resources; the
    // file bytes are not read again.
    record->payload = reinterpret_cast<const uint8_t*>(list);
    record->payload_length = 0;
    // The callbacks change together with the payload: the record now holds a list, not file bytes.
    // A refused record keeps its own payload and callbacks.
    record->free_callback = actor_chunk_release;
    record->release_callback = actor_chunk_free;
    ++actor_spawn_counts.spawned;
    return id;
}

}  // namespace

void actor_spawn_from_chunk(StreamRecord* record) {
    record->user_word = spawn(record);
    resident_list_append(record);
}
