/*
 * Turns the tag and id pairs of a resource item into slots that point at resident records, and
 * looks slots up by index and tag. Building acquires a use of each record it finds. Release gives
 * those uses back but leaves the slots filled, so lookups and unpins still work on them until the
 * list is freed. Freeing gives no uses back, so release has to come first.
 */
#include "world/objects/resource.h"

#include "engine/maths/byte_order.h"
#include "engine/memory/native.h"
#include "engine/stream/chunk.h"
#include "engine/stream/resident.h"
#include "render/model/model_load.h"

namespace {

constexpr uint32_t PAIR_BYTES = 8;

template <typename Action>
void each_record(const ResourceRefList* list, Action action) {
    if (!list) return;
    for (uint32_t k = 0; k < list->count; ++k) {
        if (list->slots[k].record) action(list->slots[k].record);
    }
}

}  // namespace

ResourceRefList* resource_list_build(const uint8_t* item) {
    // The item must be at least as long as its head. 20 bytes after the head make 2 pairs; the
    // last 4 are left out.
    const uint32_t count = (chunk_item_size(item) - CHUNK_ITEM_HEAD_BYTES) / PAIR_BYTES;
    const uint64_t bytes = sizeof(ResourceRefList) + uint64_t{count} * sizeof(ResourceSlot);
    auto* list = static_cast<ResourceRefList*>(native_alloc(bytes));
    if (!list) return nullptr;
    list->count = count;
    list->uses_held = true;
    // The slots follow the header directly, so one native_free covers both.
    list->slots = reinterpret_cast<ResourceSlot*>(list + 1);
    const uint8_t* pair = item + CHUNK_ITEM_HEAD_BYTES;
    for (uint32_t k = 0; k < count; ++k, pair += PAIR_BYTES) {
        const ChunkTag tag = load_le_u32(pair);
        const int32_t id = load_le_i32(pair + 4);
        list->slots[k] = ResourceSlot{tag, id != 0 ? resident_list_acquire(tag, id) : nullptr};
    }
    return list;
}

void resource_list_release(ResourceRefList* list) {
    if (!list || !list->uses_held) return;
    list->uses_held = false;
    each_record(list, resident_record_release);
}

void resource_list_pin(const ResourceRefList* list) { each_record(list, resident_record_pin); }

void resource_list_unpin(const ResourceRefList* list) { each_record(list, resident_record_unpin); }

void resource_list_free(ResourceRefList* list) { native_free(list); }

StreamRecord* resource_slot(const ResourceRefList* list, uint32_t k, ChunkTag tag) {
    if (!list || k >= list->count) return nullptr;
    const ResourceSlot& slot = list->slots[k];
    if (!slot.record || slot.tag != tag) return nullptr;
    return slot.record;
}

uint32_t resource_slot_count(const ResourceRefList* list) { return list ? list->count : 0; }

const ModelHeader* resource_model(const ResourceRefList* list, uint32_t k) {
    return model_of_record(resource_slot(list, k, TAG_COBJ));
}
