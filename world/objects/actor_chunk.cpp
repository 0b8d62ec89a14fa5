#include "world/objects/actor_chunk.h"

#include "engine/stream/record.h"
#include "engine/stream/resident.h"
#include "world/objects/list.h"
#include "world/objects/obj.h"
#include "world/objects/resource.h"

ActorSpawnCounts actor_spawn_counts{};

namespace {

// A spawned record's payload field holds its resource list.
ResourceRefList* list_of(const StreamRecord* record) {
    return reinterpret_cast<ResourceRefList*>(const_cast<uint8_t*>(record->payload));
}

}  // namespace

ResourceRefList* actor_chunk_resources(const StreamRecord* record) {
    if (!record || record->release_callback != actor_chunk_free) return nullptr;
    return list_of(record);
}

void actor_chunk_release(StreamRecord* record) {
    ResourceRefList* list = list_of(record);
    // Its object may be live, or killed and waiting for the sweep: either
    // way it may still be drawn or sent DESTROY this frame.
    const ObjectList* objects = obj_list();
    for (ListNode* node = objects ? objects->head : nullptr; node; node = node->next) {
        auto* object = static_cast<GameObject*>(node->item);
        if (object->source != record || object->holds_source) continue;
        object->id = 0;
        object->holds_source = true;
        resident_record_pin(record);
        resource_list_pin(list);
    }
    resource_list_release(list);
}

void actor_chunk_let_go(StreamRecord* record) {
    resource_list_unpin(list_of(record));
    resident_record_unpin(record);
}

void actor_chunk_free(StreamRecord* record) {
    resource_list_free(list_of(record));
    record->payload = nullptr;
}
