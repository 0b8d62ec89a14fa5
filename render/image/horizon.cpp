/*
 * Keeps one horizon record and the cel read from its payload, replacing both at each load.
 */
#include "render/image/horizon.h"

#include "engine/memory/mem.h"
#include "engine/stream/record.h"
#include "render/image/ccb.h"
#include "render/image/image.h"

namespace {

StreamRecord* kept_record = nullptr;
CelControlBlock kept_cel;
bool kept_has_cel = false;

}  // namespace

void horizon_load(StreamRecord* record) {
    // Loading the kept record again must not free it, as its payload is read just below.
    if (kept_record != nullptr && kept_record != record) mem_free(kept_record);
    kept_record = record;
    // The cel's pixels and palette point into the payload, so they last only as long as the
    // record.
    kept_has_cel = record != nullptr && image_find_chunks(record->payload, record->payload_length, &kept_cel);
}

void horizon_reset() {
    kept_record = nullptr;
    kept_has_cel = false;
}

const StreamRecord* horizon_record() { return kept_record; }

const CelControlBlock* horizon_cel() { return kept_has_cel ? &kept_cel : nullptr; }
