// The course: its native copy, the point walk, the start placement and the
// closing of the corridor behind the player.
#include "world/course/course.h"

#include <cstring>

#include "engine/maths/byte_order.h"
#include "engine/maths/wrap.h"
#include "engine/memory/native.h"
#include "engine/script/var.h"
#include "engine/stream/record.h"
#include "render/colour/rgb555.h"

// Owned here, and null while there is no course. The public functions test for that; the helpers
// below that read it do not, so a new caller must test first.
Course* course_current = nullptr;
CoursePosition course_start = 0;
CoursePosition course_finish = COURSE_FINISH_NONE;
CoursePosition best_course_position = 0;
CoursePosition course_last_close = 0;
Fixed player_course_fraction = 0;
CoursePosition player_course_fine_position = 0;
// The window is half-open: the edge at course_window_end is not part of it.
int32_t course_window_first = 1;
int32_t course_window_end = 25;
uint16_t course_edge_colour = 0;
int32_t checkpoint_table[CHECKPOINTS] = {};

namespace {

constexpr int32_t CCTR_WORDS = 4;
constexpr int32_t COURSE_KIND_FINISH_MINUS_5 = 1;
constexpr int32_t COURSE_KIND_FINISH_C = 2;
constexpr int32_t FINISH_MINUS_5_LEAD = 5;
constexpr int32_t WINDOW_LOW_FIRST = 1;
constexpr int32_t WINDOW_LOW_END = 25;
constexpr uint16_t EDGE_GREY = 80;
constexpr int32_t PLACE_NUDGE = 16;          // 1/4096 of a unit
constexpr Fixed PLACE_HEIGHT = FIX_ONE / 4;  // replaced by the ground on the first frame
constexpr int ATAN_TO_ANGLE = 16;

// Whole course points to a position, saturating.
CoursePosition points_to_position(int64_t points) { return fix_saturate(points * FIX_ONE); }

// Needs lo <= hi. For the range 1 to last_index() this holds because course_set accepts no course
// of fewer than 2 points.
int32_t clamp_index(int64_t i, int32_t lo, int32_t hi) { return static_cast<int32_t>(i < lo ? lo : (i > hi ? hi : i)); }

// Rounds down and is not clamped, so a position before the base gives a negative index: with base
// 10.0, position 9.5 gives -1 and 12.5 gives 2.
int64_t raw_index(CoursePosition p) { return (int64_t{p} - course_current->base) >> 16; }

int32_t last_index() { return static_cast<int32_t>(course_current->count) - 1; }

// 2-D dot product of a point's direction with (z - point z, x - point x),
// in 64 bits so that far-off positions cannot wrap.
int64_t plane_distance(const CoursePoint& pt, Fixed z, Fixed x) {
    const int64_t dz = int64_t{z} - pt.z;
    const int64_t dx = int64_t{x} - pt.x;
    // The sign tells which side of the point's plane the position is on, positive being further
    // along. With direction (1, 0) and the point at z 10, a position at z 10.5 gives 0.5.
    return ((dz * pt.direction_z) >> 16) + ((dx * pt.direction_x) >> 16);
}

// A position exactly on the plane counts as past it.
bool past(int32_t i, const Vec3& p) { return plane_distance(course_current->points[i], p.z, p.x) >= 0; }

// The walk from the hint's point to the last point whose plane p has
// crossed, within 1..count-1.
int32_t walk(const Vec3& p, CoursePosition hint) {
    // The search is local: it moves step by step from the hint and stops at the first change of
    // side. Where a course comes back near itself the answer depends on the hint, so callers
    // should pass a recent position.
    int32_t i = clamp_index(raw_index(hint), 1, last_index());
    if (past(i, p)) {
        while (i < last_index() && past(i + 1, p)) ++i;
    } else {
        // Ends at point 1 even if p is still before its plane. The distance from that point is
        // then negative.
        while (i > 1) {
            --i;
            if (past(i, p)) break;
        }
    }
    return i;
}

// The inverse of raw_index for whole points.
CoursePosition position_of(int32_t i) { return fix_saturate(int64_t{course_current->base} + (int64_t{i} << 16)); }

void read_point(const uint8_t* b, CoursePoint* out) {
    // The stored order is z before x, for the position and for the direction, while edges are
    // stored as x, y, z.
    out->z = load_le_i32(b);
    out->x = load_le_i32(b + 4);
    out->direction_z = load_le_i32(b + 8);
    out->direction_x = load_le_i32(b + 12);
    out->half_width = load_le_i32(b + 16);
}

void read_edge(const uint8_t* b, CourseEdge* out) {
    out->first = {load_le_i32(b), load_le_i32(b + 4), load_le_i32(b + 8)};
    out->second = {load_le_i32(b + 12), load_le_i32(b + 16), load_le_i32(b + 20)};
}

// The smallest of the declared count and the whole entries present in both arrays, so copy_course
// cannot read past either. 100 declared with bytes for 90 points and 80 edges gives 80; a null
// array gives 0.
uint32_t usable_count(const CourseRecord& r) {
    uint32_t n = r.point_count;
    const uint32_t in_points = r.points ? r.point_bytes / COURSE_POINT_BYTES : 0;
    const uint32_t in_edges = r.edges ? r.edge_bytes / COURSE_EDGE_BYTES : 0;
    if (in_points < n) n = in_points;
    if (in_edges < n) n = in_edges;
    return n;
}

// One native view (no arena block: the map record's items are the
// course): the Course, then its points, then its edges.
Course* copy_course(const CourseRecord& r, uint32_t n) {
    // One block holds the header and both arrays, so a single native_free releases everything and
    // the points and edges pointers must not be freed by themselves.
    const uint64_t bytes = sizeof(Course) + uint64_t{n} * (sizeof(CoursePoint) + sizeof(CourseEdge));
    auto* c = static_cast<Course*>(native_alloc(bytes));
    if (!c) return nullptr;
    c->count = n;
    c->base = r.base;
    c->points = reinterpret_cast<CoursePoint*>(c + 1);
    c->edges = reinterpret_cast<CourseEdge*>(c->points + n);
    for (uint32_t i = 0; i < n; ++i) {
        read_point(r.points + uint64_t{i} * COURSE_POINT_BYTES, &c->points[i]);
        read_edge(r.edges + uint64_t{i} * COURSE_EDGE_BYTES, &c->edges[i]);
    }
    return c;
}

void set_window(int64_t first) {
    const int32_t count = static_cast<int32_t>(course_current->count);
    // The end is counted from the clamped start, and a start at the count gives an empty window.
    course_window_first = clamp_index(first, 0, count);
    course_window_end = clamp_index(int64_t{course_window_first} + COURSE_WINDOW_SPAN, 0, count);
}

}  // namespace

void course_reset() {
    // Drops the course first, so the next course_set finds none and does not close the corridor
    // again.
    course_shutdown();
    course_start = 0;
    course_finish = COURSE_FINISH_NONE;
    best_course_position = course_last_close = 0;
    player_course_fraction = player_course_fine_position = 0;
    course_window_first = WINDOW_LOW_FIRST;
    course_window_end = WINDOW_LOW_END;
    course_edge_colour = rgb555_pack(EDGE_GREY, EDGE_GREY, EDGE_GREY);
}

void course_shutdown() {
    native_free(course_current);
    course_current = nullptr;
}

void course_set(const CourseRecord& record) {
    // Noted before course_shutdown clears the pointer.
    const bool had_course = course_current != nullptr;
    course_shutdown();
    const uint32_t n = usable_count(record);
    // The walk works on points 1 to the last, so a course needs at least two. With fewer, the old
    // course is gone and none takes its place.
    if (n < 2) return;
    course_current = copy_course(record, n);
    // A fresh copy has its corridor open again, so replacing a course repeats the last closing,
    // which also sets the window for the new length.
    if (course_current && had_course) course_close_behind(course_last_close);
}

void course_control_load(StreamRecord* record) {
    int32_t w[CCTR_WORDS] = {};
    for (int32_t k = 0; k < CCTR_WORDS; ++k) {
        // Words beyond the end of a short payload stay 0: 12 bytes fill kind, a and b and leave c
        // at 0.
        if (record->payload_length >= uint32_t(k + 1) * 4) w[k] = load_le_i32(record->payload + k * 4);
    }
    const int32_t kind = w[0], a = w[1], b = w[2], c = w[3];
    if (kind == COURSE_KIND_FINISH_MINUS_5) {
        course_start = points_to_position(a);
        // With a = 3 and b = 120 the course starts at point 3 and finishes at point 115.
        course_set_finish(points_to_position(int64_t{b} - FINISH_MINUS_5_LEAD));
    } else if (kind == COURSE_KIND_FINISH_C) {
        course_start = points_to_position(a);
        course_set_finish(points_to_position(c));
    } else {
        course_start = 0;
        course_set_finish(COURSE_FINISH_NONE);
    }
    const int32_t restart = var_get(VAR_RESTART_POSITION);
    // Replaces only the start; the finish set above stands. The lead is taken off because
    // course_place_player adds it again, which puts the player at the restart position itself.
    if (restart != 0) course_start = fix_saturate(int64_t{restart} - COURSE_START_LEAD * int64_t{FIX_ONE});
}

void course_set_finish(CoursePosition finish) { course_finish = finish; }

// Returns 0 without a course as well, so the result may index the points only after course_current
// has been tested.
int32_t course_index(CoursePosition p) {
    if (!course_current) return 0;
    return clamp_index(raw_index(p), 0, last_index());
}

// Needs course_start and the course to be set first. Without a course the outputs keep their old
// values.
void course_place_player(Vec3* place, CoursePosition* position, Angle* yaw) {
    if (!course_current) return;
    // Only the index is clamped: near the end of a short course the position handed back can lie
    // beyond the last point.
    const int32_t k = clamp_index(raw_index(course_start) + COURSE_START_LEAD, 0, last_index());
    const CoursePoint& pt = course_current->points[k];
    *place = {wrap_add(pt.x, PLACE_NUDGE), PLACE_HEIGHT, wrap_add(pt.z, PLACE_NUDGE)};
    *position = fix_saturate(int64_t{course_start} + COURSE_START_LEAD * int64_t{FIX_ONE});
    *yaw = ATAN_TO_ANGLE * fix_atan2(pt.direction_z, pt.direction_x);
}

// The returned position is the whole point, fit to serve as the next hint; the part beyond it goes
// into the two player variables.
CoursePosition course_locate_player(const Vec3& place, CoursePosition position) {
    if (!course_current) return 0;
    const int32_t i = walk(place, position);
    const int64_t fraction = plane_distance(course_current->points[i], place.z, place.x);
    player_course_fraction = fix_saturate(fraction);
    const CoursePosition result = position_of(i);
    // With base 0, a player 0.25 past point 12 gets 0xC4000 here while 0xC0000 is returned.
    player_course_fine_position = result | (player_course_fraction & 0xFFFF);
    return result;
}

// Unlike course_locate_player this changes no shared state, so it serves for any point. The signed
// distance is added whole: half a unit before point 1 gives 0.5 with base 0.
CoursePosition course_locate(const Vec3& point, CoursePosition hint) {
    if (!course_current) return 0;
    const int32_t i = walk(point, hint);
    const int64_t fraction = plane_distance(course_current->points[i], point.z, point.x);
    return fix_saturate(int64_t{position_of(i)} + fraction);
}

Fixed course_margin(const Vec3& place, CoursePosition p) {
    if (!course_current) return 0;
    const CoursePoint& pt = course_current->points[course_index(p)];
    const Vec2 d = {fix_saturate(int64_t{place.z} - pt.z), fix_saturate(int64_t{place.x} - pt.x)};
    // Positive inside the corridor and negative outside. The distance is measured to the course
    // point, not to the line through it, so distance along the course lowers the margin too.
    return fix_saturate(int64_t{pt.half_width} - vec2_length_fast(d));
}

void course_heading(CoursePosition p, Fixed* direction_z, Fixed* direction_x) {
    *direction_z = *direction_x = 0;
    if (!course_current) return;
    const CoursePoint& pt = course_current->points[course_index(p)];
    *direction_z = pt.direction_z;
    *direction_x = pt.direction_x;
}

void course_point_at(CoursePosition p, Vec2* centre, Vec2* side) {
    *centre = *side = {0, 0};
    if (!course_current) return;
    const CoursePoint& pt = course_current->points[course_index(p)];
    const Vec2 direction = {pt.direction_z, pt.direction_x};
    // Moves from the point along its own direction by the fraction of p. It does not blend towards
    // the next point.
    vec2_add_scaled({pt.z, pt.x}, direction, p & 0xFFFF, centre);
    *side = {wrap_neg(pt.direction_x), pt.direction_z};
}

// Narrows the edges behind p step by step until they meet, overwriting the native copy, and starts
// the window at the narrowest pair.
void course_close_behind(CoursePosition p) {
    // Stored even without a course.
    course_last_close = p;
    if (!course_current) return;
    const int64_t raw = raw_index(p);
    if (raw < 2) {
        set_window(WINDOW_LOW_FIRST);
        // Near the start the window has a fixed end, so the one set_window has just derived from
        // the span is replaced.
        course_window_end = clamp_index(WINDOW_LOW_END, 0, static_cast<int32_t>(course_current->count));
        return;
    }
    const int32_t k = clamp_index(raw, 0, last_index());
    Vec3 left = course_current->edges[k].first;
    Vec3 right = course_current->edges[k].second;
    Vec3 d = {wrap_sub(left.x, right.x), wrap_sub(left.y, right.y), wrap_sub(left.z, right.z)};
    // Half the gap in whole units: a corridor 12 units wide gives 6 steps, and with both sides
    // moving one unit a step they meet in the middle. For k = 50, edges 49 down to 44 are
    // rewritten and the window starts at 44.
    int32_t s = vec3_normalise(&d) >> 17;
    int32_t lowest = k;
    for (int32_t j = k - 1; s > 0 && j > 0; --j, --s) {
        // d points from right to left, so adding it here and subtracting it below brings the sides
        // together. Edge k keeps its width, and the loop stops before edge 0.
        right = {wrap_add(right.x, d.x), wrap_add(right.y, d.y), wrap_add(right.z, d.z)};
        left = {wrap_sub(left.x, d.x), wrap_sub(left.y, d.y), wrap_sub(left.z, d.z)};
        course_current->edges[j] = {left, right};
        lowest = j;
    }
    set_window(lowest);
}
