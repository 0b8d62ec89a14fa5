// The resource list of a "Cact" record: the "aRSL" pairs {tag, id} turned
// into slots holding the resident records they name. The list is a native
// view beside the record (engine/memory/native.h), no arena block: the
// file's list is turned into addresses in place. The payload bytes stay as
// read.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

struct ModelHeader;

constexpr ChunkTag TAG_ARSL = chunk_tag("aRSL");

// Slots the actor base reads; the types' own slots start at 5.
constexpr uint32_t RESOURCE_SLOT_FAR_MODEL = 0;
constexpr uint32_t RESOURCE_SLOT_MODEL = 1;
constexpr uint32_t RESOURCE_SLOT_EXPLOSION = 2;
constexpr uint32_t RESOURCE_SLOT_WRECK_FAR_MODEL = 3;
constexpr uint32_t RESOURCE_SLOT_WRECK_MODEL = 4;
constexpr uint32_t RESOURCE_SLOT_TYPE_FIRST = 5;

struct ResourceSlot {
    ChunkTag tag;
    StreamRecord* record;  // null: an empty pair, or nothing resident by that tag and id
};

struct ResourceRefList {
    uint32_t count;
    bool uses_held;       // the uses the build acquired are not given back yet
    ResourceSlot* slots;  // count entries, in the same block
};

// Builds the list from an "aRSL" item lying wholly inside its payload and
// acquires a use of each record it names; null when there is no memory for it.
ResourceRefList* resource_list_build(const uint8_t* item);
// Gives back the uses the build took, once; the slots keep their records.
void resource_list_release(ResourceRefList* list);
void resource_list_pin(const ResourceRefList* list);
void resource_list_unpin(const ResourceRefList* list);
void resource_list_free(ResourceRefList* list);

// The record in slot k when it carries the tag asked for; null for a
// missing list, a slot past the list, an empty slot or another tag.
StreamRecord* resource_slot(const ResourceRefList* list, uint32_t k, ChunkTag tag);
uint32_t resource_slot_count(const ResourceRefList* list);
// The model of the "Cobj" record in slot k, or null.
const ModelHeader* resource_model(const ResourceRefList* list, uint32_t k);
