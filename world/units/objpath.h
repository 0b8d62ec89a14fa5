// Object paths: a "Caph" record holds a horizontal route of straight
// segments, which ground units walk for ever with a PathFollower; the
// rail gate asks where one lap of a route ends.
//
// The record's payload holds two items found by tag: "tAPH", whose body
// word 2 is the segment count, and "aAPH", the segments, 12 bytes each
// {direction z, direction x, length}, read in place at any byte offset.
// The direction is used as stored. A record whose items are missing or
// whose count (the smaller of the header's and what "aAPH" holds) is below
// 1 is no path: a follower bound to it never moves, and its end point is
// the start.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "engine/stream/record.h"

constexpr ChunkTag TAG_CAPH = chunk_tag("Caph");
constexpr ChunkTag TAG_TAPH = chunk_tag("tAPH");
constexpr ChunkTag TAG_AAPH = chunk_tag("aAPH");

constexpr uint32_t PATH_SEGMENT_BYTES = 12;
constexpr uint32_t PATH_HEADER_COUNT_OFFSET = 8;  // body word 2 of "tAPH"
constexpr uint32_t PATH_HEADER_BYTES = PATH_HEADER_COUNT_OFFSET + 4;

// A horizontal point in the order the paths keep it.
struct PathPoint {
    Fixed z;
    Fixed x;
};

struct PathFollower {
    const StreamRecord* path;  // null: no path (advancing does nothing)
    Fixed segment_length;      // of the current segment, never below 0
    Fixed covered;             // 0 <= covered <= segment_length
    Vec3 direction;            // y always 0
    const uint8_t* first_segment;
    const uint8_t* next_segment;  // the segment taken next
    int32_t taken;                // index of the next segment, 0..count - 1
    int32_t segment_count;
    // One whole lap: its length and where it moves a follower, so that a
    // distance of many laps is walked in one step per lap.
    int64_t lap_length;
    Vec3 lap_offset;
};

// The "Caph" handler: merged into a resident twin, else kept resident
// until its expiry.
void objpath_chunk_load(StreamRecord* record);
// Binds the follower to a path (null, or a record that is no path: it
// never moves) and resets it to before the first segment, heading +z.
void objpath_init(PathFollower* follower, const StreamRecord* path);
// Moves position along the path by distance (nothing for distance <= 0);
// *segments (when given) counts each segment started. A lap that covers
// no distance ends the walk.
void objpath_advance(PathFollower* follower, Vec3* position, Fixed distance, int32_t* segments);
// Where one walk of the whole path from start ends (start itself for no
// path).
void objpath_end_point(const StreamRecord* path, const PathPoint& start, PathPoint* out);
// The segments a path record holds, 0 when it is no path.
int32_t objpath_segment_count(const StreamRecord* path);
