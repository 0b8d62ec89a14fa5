// The rail path: a chain of sections (a centre and an eight-point ring
// around the tunnel's octagonal cross-section), one 1/8 unit apart, with
// three orientation angles per section and a texture group word per eight
// sections. The path keeps the current point along it and the smoothed
// angles the camera takes, places objects on the path and its walls, and
// tracks moving points through the tunnel.
//
// The path data is the payload of a "Cmap" record: three blocks one after
// another, each a 4-byte tag (not read) and a size word (the next block
// starts that many bytes on):
//   sections: tag, size, unused word, section count S, S x 108 bytes
//   angles:   tag, size, S x {yaw, pitch, roll} (Angle in the low 12 bits)
//   textures: tag, size (not read), one group word per 8 sections
// It is checked once, at path_start, into a native view; the record is
// pinned from there until the next path_start or path_shutdown, so the view
// never outlives its bytes. Game thread only.
#pragma once

#include <cstdint>

#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"

struct StreamRecord;
struct ModelInstance;

constexpr Fixed PATH_SECTION_LENGTH = 8192;
constexpr int PATH_SECTION_SHIFT = 13;
constexpr int PATH_RING_POINTS = 8;
constexpr int PATH_SECTION_POINTS = 9;  // the centre, then the ring
constexpr uint32_t PATH_SECTION_BYTES = 108;
constexpr uint32_t PATH_ANGLE_BYTES = 12;
constexpr int PATH_GROUP_SECTIONS = 8;
// A path parameter is section << 16 | fraction, so the sections must fit 15 bits.
constexpr int32_t PATH_MIN_SECTIONS = 2;
constexpr int32_t PATH_MAX_SECTIONS = 32767;
constexpr int PATH_PARAMETER_SHIFT = 16;
constexpr int32_t PATH_PARAMETER_SECTION = 1 << PATH_PARAMETER_SHIFT;
// Sections drawn per frame at most, and the working buffers sized for them.
constexpr int PATH_RING_SECTIONS = 29;
constexpr int PATH_WORK_POINTS = PATH_RING_SECTIONS * PATH_SECTION_POINTS;
constexpr int TUNNEL_TEXTURE_SETS = 16;

// The checked path: where its three blocks' entries lie in the payload.
struct PathView {
    const uint8_t* sections;  // S x 108 bytes
    const uint8_t* angles;    // S x 12 bytes
    const uint8_t* groups;    // group_count words
    int32_t section_count;
    int32_t group_count;  // ceil(S / 8)
};

// The working buffers of the tunnel drawing, taken once by path_init.
struct PathBuffers {
    Vec3 input[PATH_WORK_POINTS];
    Vec3 scratch[PATH_WORK_POINTS];
    Vec3 projected[PATH_WORK_POINTS];
    uint8_t codes[PATH_WORK_POINTS];
};

// Start-up: the working buffers and the texture sets (false without room);
// shut-down gives them back and lets go of the path record.
bool path_init();
void path_shutdown();
PathBuffers* path_buffers();

// The view of a payload, or false when it is no usable path: S outside
// 2..32767, or the sections, angles or group words not all inside the
// payload and their blocks.
bool path_view_of(const uint8_t* payload, uint32_t length, PathView* out);

// Starts rail flight along the record's path. sets[i] (count entries, at
// most 16 read) names the texture set of set number i + 1: a non-null
// record's set replaces that entry, the others keep theirs. False (nothing
// changes) when the record holds no usable path.
bool path_start(StreamRecord* path_record, StreamRecord* const* sets, int count);
// The path in use, or null before the first path_start.
const PathView* path_current();

// Moves the current point by distance and answers the point and the
// smoothed angles. The current section stays below S - 1.
void path_advance(Vec3* position, Fixed distance, Angle* yaw, Angle* pitch, Angle* roll);
int32_t path_current_section();
// Distance travelled into the current section, 0..8192.
Fixed path_current_distance();
// The first section drawn (max(current - 3, 0)) and the farthest one.
int32_t path_draw_base();
int32_t path_far_section();
// The far section of a draw base.
int32_t path_far_section_for(int32_t base);
int32_t path_sections_for_length(Fixed length);

// Position and angles at a path parameter, between the section's centre
// and the next (the first section for t < 0, the last with a successor
// beyond it). Nothing without a path.
void path_point_at(int32_t t, Vec3* position, Angle* yaw, Angle* pitch, Angle* roll);
// The object-to-world placement of an object on the wall of section s
// (0..S - 2 is taken), facing `facing`, at ring position w (1024: ring
// point 0; 512 steps go once around).
void path_wall_frame(int32_t section, Angle facing, Angle ring_position, ModelInstance* instance);

// The map marker: it moves from start to end as the current section goes
// from 0 to S. Points are (z, x).
void path_set_map_span(const Vec2& start, const Vec2& end);
void path_map_position(Vec2* out);

// Move p by v x d and update its parameter t; 1 when the point is at or
// beyond the path's first or last section, walks out of the path, or lies
// outside the tunnel. Back walks toward section 0, forward toward S - 1.
int path_track_back(Vec3* p, const Vec3& v, int32_t* t, Fixed d);
int path_track_forward(Vec3* p, const Vec3& v, int32_t* t, Fixed d);
// 1 when the offset from the section's centre reaches beyond two thirds of
// the wall's distance in its direction.
int path_outside_ring(int32_t section, const Vec3& offset);

// The radar's view: S (0 without a path) and ring point k (0..7) of a section.
int32_t path_section_count();
bool path_ring_point(int32_t section, int point, Vec3* out);
// Point k (0 the centre, 1..8 the ring) of a section; the caller keeps
// section inside 0..S - 1.
Vec3 path_section_point(int32_t section, int k);
// The group word of group g, 0 past the path.
uint32_t path_group_word(int32_t group);

// The path's set table: the texture slot + 1 of set number n (1..16), 0 none.
int32_t path_set_slot(int n);
// A freed set's slot is forgotten by every entry naming it.
void path_forget_slot(int slot);

// For tests: forget the path and its state (the record is let go).
void path_reset();
