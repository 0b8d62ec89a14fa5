/*
 * Reads routes of straight segments straight out of a stream record's payload and moves followers
 * round them endlessly. Binding a follower checks the record once and keeps pointers into its
 * payload, so the record must stay loaded as long as the follower is in use. Each advance uses up
 * what is left of the current segment, loads the next and wraps after the last; long distances
 * drop whole laps using the totals worked out at binding. The end point query makes the same lap
 * sum without needing a follower.
 */
#include "world/units/objpath.h"

#include <algorithm>

#include "engine/maths/byte_order.h"
#include "engine/maths/wrap.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/image/payload.h"

namespace {

// Points into the record's payload and owns nothing; segments is null exactly when count is 0.
struct PathItems {
    const uint8_t* segments;  // null: no path
    int32_t count;
};

struct Segment {
    Fixed z;
    Fixed x;
    Fixed length;  // a stored length below 0 counts as 0: passed at no distance
};

// The segments and their count: the smaller of the header's count and
// what the "aAPH" body holds.
PathItems items_of(const StreamRecord* path) {
    if (!path || !path->payload) return {nullptr, 0};
    uint32_t header_bytes = 0, segment_bytes = 0;
    const uint8_t* header = chunk_find_body(TAG_TAPH, path->payload, path->payload_length, &header_bytes);
    const uint8_t* segments = chunk_find_body(TAG_AAPH, path->payload, path->payload_length, &segment_bytes);
    // A header body under 12 bytes ends before the count word, so it must be turned down before
    // that word is read.
    if (!header || !segments || header_bytes < PATH_HEADER_BYTES) return {nullptr, 0};
    // The division drops a cut-off last segment: 40 bytes hold 3. With a header count of 5 the
    // result is then 3, and a negative header count ends up as no path.
    const int64_t held = segment_bytes / PATH_SEGMENT_BYTES;
    const int64_t count = std::min<int64_t>(load_le_i32(header + PATH_HEADER_COUNT_OFFSET), held);
    if (count < 1) return {nullptr, 0};
    return {segments, static_cast<int32_t>(count)};
}

Segment segment_at(const uint8_t* p) {
    return {load_le_i32(p), load_le_i32(p + 4), std::max<Fixed>(load_le_i32(p + 8), 0)};
}

// The sum of every segment's (z, x) * length, as the walk adds them.
void lap_of(const PathItems& items, int64_t* length, PathPoint* offset) {
    *length = 0;
    *offset = {0, 0};
    // The length is summed in 64 bits, since a few long segments already exceed 32. The offsets
    // wrap instead, just as a follower's position does.
    for (int32_t i = 0; i < items.count; ++i) {
        const Segment s = segment_at(items.segments + int64_t{i} * PATH_SEGMENT_BYTES);
        *length += s.length;
        offset->z = wrap_add(offset->z, fix_mul(s.length, s.z));
        offset->x = wrap_add(offset->x, fix_mul(s.length, s.x));
    }
}

void move(Vec3* position, const Vec3& direction, Fixed part) {
    Vec3 d = direction;
    vec3_scale(part, &d);
    position->x = wrap_add(position->x, d.x);
    position->z = wrap_add(position->z, d.z);
}

// The cast keeps the low 32 bits, so adding many segments at once wraps to the same value as
// adding them one by one.
void count_segments(int32_t* segments, int64_t n) {
    if (segments) *segments = wrap_add(*segments, static_cast<int32_t>(static_cast<uint64_t>(n)));
}

void load_next(PathFollower* f, int32_t* segments) {
    const Segment s = segment_at(f->next_segment);
    f->direction = {s.x, 0, s.z};
    f->segment_length = s.length;
    f->covered = 0;
    f->taken += 1;
    count_segments(segments, 1);
    f->next_segment += PATH_SEGMENT_BYTES;
    // Wrapping right after the last segment is taken keeps next_segment on a readable one: with 3
    // segments, taken goes 1, 2, 0.
    if (f->taken >= f->segment_count) {
        f->taken = 0;
        f->next_segment = f->first_segment;
    }
}

// Just after a segment was loaded, whole laps that the distance still
// exceeds end where they began: they are walked at once, with exactly the
// sums the walk one segment at a time would make.
void skip_laps(PathFollower* f, Vec3* position, Fixed* distance, int32_t* segments) {
    if (f->lap_length <= 0 || *distance <= f->lap_length) return;
    // The - 1 leaves a full lap rather than nothing when the distance is an exact multiple: with a
    // lap of 100, 300 skips 2 laps and leaves 100, and 250 leaves 50. The walk thus still ends at
    // the end of a segment. Any segment may be the starting one, as a lap's sum is the same from
    // each.
    const int64_t laps = (int64_t{*distance} - 1) / f->lap_length;
    const auto times = static_cast<uint32_t>(laps);
    position->x = wrap_add(position->x, static_cast<int32_t>(times * static_cast<uint32_t>(f->lap_offset.x)));
    position->z = wrap_add(position->z, static_cast<int32_t>(times * static_cast<uint32_t>(f->lap_offset.z)));
    count_segments(segments, laps * f->segment_count);
    *distance = static_cast<Fixed>(*distance - laps * f->lap_length);
}

}  // namespace

void objpath_chunk_load(StreamRecord* record) {
    // A duplicate is merged into the resident record and goes no further. A record without
    // segments is only traced and still kept; followers treat it as no path.
    if (resident_list_contains(record)) {
        resident_record_merge(record);
        return;
    }
    record->free_callback = nullptr;  // a path needs no clean-up
    if (items_of(record).count < 1) plat::trace("path", "\"Caph\" %d has no segments", record->parameter);
    resident_list_append(record);
}

void objpath_init(PathFollower* follower, const StreamRecord* path) {
    *follower = PathFollower{};
    const PathItems items = items_of(path);
    if (items.count > 0) {
        follower->path = path;
        follower->first_segment = follower->next_segment = items.segments;
        follower->segment_count = items.count;
        PathPoint offset;
        lap_of(items, &follower->lap_length, &offset);
        follower->lap_offset = {offset.x, 0, offset.z};
    }
    // The current segment has length 0 until the first advance loads a real one, so this heading
    // is what a caller sees before then.
    follower->direction = {0, 0, FIX_ONE};
}

void objpath_advance(PathFollower* follower, Vec3* position, Fixed distance, int32_t* segments) {
    PathFollower* f = follower;
    if (!f->path || distance <= 0) return;
    Fixed d = distance;
    int32_t started_empty = 0;  // segments started in a row without moving
    // For segments of 10 and 5 and a fresh follower, a distance of 12 first finds no room and
    // loads the first segment, covers 10, loads the second and covers 2, counting 2 segments. A
    // distance that ends exactly on a segment's end leaves the next one unloaded until the
    // following call.
    for (;;) {
        const int64_t room = int64_t{f->segment_length} - f->covered;
        const Fixed part = d > room ? static_cast<Fixed>(room) : d;
        const Fixed rest = d - part;
        f->covered += part;
        move(position, f->direction, part);
        if (part > 0) started_empty = 0;
        // After as many loads in a row as there are segments, all without movement, the whole lap
        // has no length and the loop would never end.
        if (rest <= 0 || started_empty >= f->segment_count) return;
        load_next(f, segments);
        ++started_empty;
        d = rest;
        skip_laps(f, position, &d, segments);
    }
}

void objpath_end_point(const StreamRecord* path, const PathPoint& start, PathPoint* out) {
    int64_t length;
    PathPoint offset;
    lap_of(items_of(path), &length, &offset);
    *out = {wrap_add(offset.z, start.z), wrap_add(offset.x, start.x)};
}

int32_t objpath_segment_count(const StreamRecord* path) { return items_of(path).count; }
