// The terrain map: the "Cptc" record's header, cells and course, the
// ground height and normal at any world point, and the module's start-up
// and shut-down (which also take and give back the drawing buffers).
//
// One sample per 1.0 unit in x (map lines) and z (positions along a line);
// a cell is split along its diagonal from (i, j + 1) to (i + 1, j) into
// two triangles. Game thread only.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct StreamRecord;

// The player's progress along the mission course; records fall due and
// expire by it.
using CoursePosition = Fixed;

// The course words of a map header and the two items the map loader
// found, as file bytes (any alignment; null when missing). The course
// code (course_set) copies what it uses.
struct CourseRecord {
    uint32_t point_count;  // the header's count
    CoursePosition base;   // the course position of point 0
    int32_t reserved;
    const uint8_t* edges;  // "aPTH" data
    uint32_t edge_bytes;
    const uint8_t* points;  // "aPTO" data
    uint32_t point_bytes;
};

constexpr int TILE_SLOTS = 32;
constexpr int TERRAIN_LEVELS = 5;
// terrain_height's answer off the map (and with no map loaded).
constexpr Fixed TERRAIN_OFF_MAP = -1;
// A cell's attribute byte: bits 3-7 the tile slot, 0 meaning no ground.
constexpr int TERRAIN_TILE_SHIFT = 3;
constexpr uint32_t TERRAIN_TILE_MASK = 31;
// A height byte counts 1/256 unit.
constexpr int TERRAIN_HEIGHT_SHIFT = 8;

// One map sample, in place in the record's "aPCH" data.
struct TerrainCell {
    uint8_t height;
    uint8_t attribute;
};
static_assert(sizeof(TerrainCell) == 2);

void terrain_init();
void terrain_shutdown();

// "Cptc": a map that passes its checks replaces the current one (whose
// record is freed) and the answer is true (the game then hands its course
// to course_set); any other is freed and the current map stays.
bool terrain_load_map(StreamRecord* record);
// The current map's course words and items; null without a map.
const CourseRecord* terrain_course();

// Whether a map is loaded, and its size (0 without one).
bool terrain_has_map();
int32_t terrain_samples_per_line();  // N, along z
int32_t terrain_line_count();        // M, along x
// The detail levels to draw, 1..5 (1 without a map).
int terrain_levels();
// The map sample of line x, position z; null outside the map.
const TerrainCell* terrain_cell(int64_t line, int64_t position);
// The map origin (0 without a map).
Vec3 terrain_origin();
// The 32 tile ids of the current map; null without one.
const int32_t* terrain_tile_ids();

// p -= the map origin (the origin is 0 until a map is loaded).
void terrain_to_map_coords(Vec3* p);
// The ground height under p above the origin's y, or TERRAIN_OFF_MAP.
// Inside the map's last line and position the edge samples stand in for
// the missing neighbours, so no sample outside the map is read.
Fixed terrain_height(const Vec3& p);
// As terrain_height, with the ground triangle's unit normal; the normal is
// (0, 1.0, 0) off the map.
Fixed terrain_height_normal(const Vec3& p, Vec3* normal);
