// The mission course: a line of points with a corridor round it, handed
// over by the terrain map loader. The player's course position is the
// index of the last point it has passed plus the course's base; it makes
// stream records due and expire.
#pragma once

#include <cstdint>

#include "engine/maths/vec2.h"
#include "engine/maths/vec3.h"
#include "render/terrain/terrain.h"

struct StreamRecord;

// One point of the "aPTO" item (20 bytes a point in the file).
struct CoursePoint {
    Fixed z, x;
    Fixed direction_z, direction_x;  // the unit direction of the course here
    Fixed half_width;                // the corridor's half width here
};

// One entry of the "aPTH" item (24 bytes in the file): the corridor's two
// borders beside its point.
struct CourseEdge {
    Vec3 first, second;
};

constexpr uint32_t COURSE_POINT_BYTES = 20;
constexpr uint32_t COURSE_EDGE_BYTES = 24;

// The current course, in native arrays of `count` entries each.
struct Course {
    uint32_t count;  // at least 2
    CoursePosition base;
    CoursePoint* points;
    CourseEdge* edges;
};

constexpr int COURSE_START_LEAD = 10;
constexpr Fixed CORRIDOR_BEHIND_ALLOWANCE = 5 * FIX_ONE;
constexpr CoursePosition COURSE_FINISH_NONE = 0x40000000;
constexpr int CHECKPOINTS = 8;
constexpr int COURSE_WINDOW_SPAN = 23;

extern Course* course_current;  // null: no course
extern CoursePosition course_start;
extern CoursePosition course_finish;
extern CoursePosition best_course_position;
extern CoursePosition course_last_close;
extern Fixed player_course_fraction;
extern CoursePosition player_course_fine_position;
extern int32_t course_window_first;  // edge indices, end exclusive
extern int32_t course_window_end;
extern uint16_t course_edge_colour;
extern int32_t checkpoint_table[CHECKPOINTS];

void course_reset();
void course_shutdown();
// A course of fewer than 2 points (the smallest of the header's count and
// what the items hold) means no course.
void course_set(const CourseRecord& course);
void course_control_load(StreamRecord* record);
void course_set_finish(CoursePosition finish);
// The player's start (a little past the course start): its place, course
// position and yaw; nothing without a course.
void course_place_player(Vec3* place, CoursePosition* position, Angle* yaw);
// The course position of the player at `place`, walked on from its last
// one; it also sets the fraction past that point.
CoursePosition course_locate_player(const Vec3& place, CoursePosition position);
CoursePosition course_locate(const Vec3& point, CoursePosition hint);
// How far `place` is inside the corridor beside course position p.
Fixed course_margin(const Vec3& place, CoursePosition p);
// The course's direction at p; 0, 0 without a course.
void course_heading(CoursePosition p, Fixed* direction_z, Fixed* direction_x);
// centre and side as (z, x) pairs in Vec2's x and y.
void course_point_at(CoursePosition p, Vec2* centre, Vec2* side);
void course_close_behind(CoursePosition p);
// The index of a position on the current course, clamped to its points.
int32_t course_index(CoursePosition p);
