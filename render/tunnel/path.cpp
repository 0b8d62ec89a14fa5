/*
 * Keeps a place on a tunnel path, a chain of sections each with a centre, a ring of points and
 * three angles, and answers geometric questions about it. path_start checks a record's blocks,
 * pins it and points one shared state into its payload; path_advance then moves the place and
 * refreshes the eased angles and the drawn range that the getters report. Point queries, wall
 * placing and tracking read the same sections but leave the place alone. path_init comes before
 * the rest, and path_reset or path_shutdown lets the record go.
 */
#include "render/tunnel/path.h"

#include <algorithm>

#include "engine/maths/byte_order.h"
#include "engine/maths/mat.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "render/model/model_instance.h"
#include "render/tunnel/tunnel_textures.h"

namespace {

// Block layout.
constexpr uint32_t BLOCK_SIZE = 4;
constexpr uint32_t SECTIONS_COUNT = 12;
constexpr uint32_t SECTIONS_DATA = 16;
constexpr uint32_t ANGLES_DATA = 8;
constexpr uint32_t GROUPS_DATA = 8;
constexpr uint32_t BLOCK_HEAD = 8;

constexpr int32_t HALF_TURN = 0x800;
constexpr int32_t TURN = 0x1000;
constexpr int32_t FRACTION_MASK = 0xFFFF;
constexpr int FRACTION_SCALE = 8;  // distance in a section x 8 = its fraction
constexpr int DRAW_BEHIND = 3;     // sections drawn behind the current one
constexpr int32_t FAR_NEAR_PHASES = 72;
constexpr int32_t FAR_FAR_PHASES = 80;
constexpr int32_t PHASE_MASK = 7;
constexpr int32_t LAST_NEAR_PHASE = 3;
constexpr int TRACK_STEPS = 8;
// A full section vector dotted with itself is 1/8 x 1/8 = 1/64, so times 64 it becomes fraction 1.
constexpr int FRACTION_PER_DOT = 64;  // a dot with a 1/8-unit vector, as a section fraction
// The wall ring from its point 0 position (1024) around.
constexpr Angle WALL_RING_START = 1024;
constexpr int WALL_EDGE_SHIFT = 9;
constexpr int32_t WALL_EDGE_MASK = 0x1FF;
constexpr int WALL_FRACTION_SHIFT = 7;
constexpr Angle FACING_QUARTER = 1024;
// Octants of the outside test: 256ths of a turn.
constexpr int32_t OCTANT_ANGLE_MASK = 0xFF;
constexpr int OCTANT_SHIFT = 5;
constexpr int32_t OCTANT_MASK = 31;
constexpr int32_t OCTANT_STEPS = 32;

// The view's pointers lead into the record's payload, so view and record must be set and cleared
// together.
struct PathState {
    PathView view;
    StreamRecord* record;  // pinned while in use
    int32_t current;
    Fixed distance;
    Vec3 direction;
    Angle smoothed[3];
    int32_t base;
    int32_t far;
    int32_t sets[TUNNEL_TEXTURE_SETS];  // slot + 1, 0 none
    Vec2 map_start;
    Vec2 map_end;
};

PathState state{};
PathBuffers* buffers = nullptr;

Vec3 load_vec3(const uint8_t* p) { return {load_le_i32(p), load_le_i32(p + 4), load_le_i32(p + 8)}; }

// Point 0 of a section is its centre and the ring follows from point 1. Nothing is checked here:
// callers keep section within the path.
Vec3 point(int32_t section, int k) {
    return load_vec3(state.view.sections + uint64_t(section) * PATH_SECTION_BYTES + uint64_t(k) * sizeof(Vec3));
}

Vec3 centre(int32_t section) { return point(section, 0); }
// The index wraps around the ring, so k + 1 after the last point gives point 0.
Vec3 ring(int32_t section, int k) { return point(section, 1 + (k & (PATH_RING_POINTS - 1))); }

Vec3 sub(const Vec3& a, const Vec3& b) { return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)}; }
Vec3 add(const Vec3& a, const Vec3& b) { return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)}; }
Vec3 scaled(const Vec3& v, Fixed s) {
    Vec3 out = v;
    vec3_scale(s, &out);
    return out;
}

Angle section_angle(int32_t section, int k) {
    return load_le_i32(state.view.angles + uint64_t(section) * PATH_ANGLE_BYTES + uint64_t(k) * 4) & ANGLE_MASK;
}

// The short way from a to b: -0x800..0x7FF.
int32_t short_delta(Angle a, Angle b) {
    int32_t d = (b - a) & ANGLE_MASK;
    return d >= HALF_TURN ? d - TURN : d;
}

// Reads section + 1 too, so section may be at most the last but one. The result is not masked and
// can leave the turn: from 4000 to 100 the short way is 196, and halfway gives 4098.
int32_t interpolated(int32_t section, int k, Fixed f) {
    const Angle a = section_angle(section, k);
    const int32_t d = short_delta(a, section_angle(section + 1, k));
    return a + static_cast<int32_t>((int64_t{d} * f) >> 16);
}

// The sum is 64-bit, so sizes read from the payload cannot wrap it round to a small value.
bool block_inside(uint64_t start, uint64_t need, uint32_t length) { return start + need <= length; }

void release_record() {
    if (state.record) resident_record_unpin(state.record);
    state.record = nullptr;
}

void set_base(int32_t current) {
    state.base = std::max(current - DRAW_BEHIND, 0);
    state.far = path_far_section_for(state.base);
}

// The sections pointer is the one sign that a path is in use; a cleared state has none.
bool have_path() { return state.view.sections != nullptr; }

}  // namespace

bool path_init() {
    buffers = static_cast<PathBuffers*>(mem_alloc(sizeof(PathBuffers), MEM_MODE_ARENA));
    if (buffers == nullptr) return false;
    *buffers = PathBuffers{};
    state = PathState{};
    return tunnel_textures_init();
}

void path_shutdown() {
    path_reset();
    tunnel_textures_shutdown();
    mem_free(buffers);
    buffers = nullptr;
}

PathBuffers* path_buffers() { return buffers; }

// Unpins first, because clearing the state loses the record's pointer. The texture sets and the
// map span are cleared as well, so both must be given again.
void path_reset() {
    release_record();
    state = PathState{};
}

// Three blocks lie back to back: sections, angles, groups. Each of the first two states its own
// size, header included, which is also the way to the next block. *out is written only when all
// checks pass.
bool path_view_of(const uint8_t* payload, uint32_t length, PathView* out) {
    if (payload == nullptr || length < SECTIONS_DATA) return false;
    const uint32_t s = load_le_u32(payload + SECTIONS_COUNT);
    // The count is bounded before it is multiplied into the sizes below.
    if (s < PATH_MIN_SECTIONS || s > PATH_MAX_SECTIONS) return false;
    const uint64_t sections_size = load_le_u32(payload + BLOCK_SIZE);
    if (sections_size < SECTIONS_DATA + uint64_t{s} * PATH_SECTION_BYTES || sections_size > length) return false;
    const uint64_t angles = sections_size;
    if (!block_inside(angles, BLOCK_HEAD, length)) return false;
    const uint64_t angles_size = load_le_u32(payload + angles + BLOCK_SIZE);
    if (angles_size < ANGLES_DATA + uint64_t{s} * PATH_ANGLE_BYTES || !block_inside(angles, angles_size, length)) {
        return false;
    }
    const uint64_t textures = angles + angles_size;
    // Rounded up: a last group that is only partly filled still has its word.
    const uint32_t groups = (s + PATH_GROUP_SECTIONS - 1) / PATH_GROUP_SECTIONS;
    if (!block_inside(textures, GROUPS_DATA + uint64_t{groups} * 4, length)) return false;
    *out = PathView{
        .sections = payload + SECTIONS_DATA,
        .angles = payload + angles + ANGLES_DATA,
        .groups = payload + textures + GROUPS_DATA,
        .section_count = static_cast<int32_t>(s),
        .group_count = static_cast<int32_t>(groups),
    };
    return true;
}

// A record that fails the checks changes nothing, so a running path goes on. A null entry in sets,
// or a null sets, keeps the slots held before.
bool path_start(StreamRecord* path_record, StreamRecord* const* sets, int count) {
    PathView view;
    if (path_record == nullptr || !path_view_of(path_record->payload, path_record->payload_length, &view)) {
        return false;
    }
    for (int i = 0; sets && i < std::min(count, TUNNEL_TEXTURE_SETS); ++i) {
        if (sets[i]) state.sets[i] = static_cast<int32_t>(sets[i]->user_word);
    }
    // Pinned before the old record is released: when both are the same record, the other order
    // could leave it unpinned in between.
    resident_record_pin(path_record);
    release_record();
    state.record = path_record;
    state.view = view;
    state.current = 0;
    state.distance = 0;
    state.direction = sub(centre(1), centre(0));
    // Starts the easing at section 0's own angles, so the view does not swing in from those of an
    // earlier path.
    for (int k = 0; k < 3; ++k) state.smoothed[k] = section_angle(0, k);
    set_base(0);
    return true;
}

const PathView* path_current() { return have_path() ? &state.view : nullptr; }

// Moves forward by distance, stepping over as many sections as it covers, and gives the position
// with eased angles. Each call closes a quarter of the gap to the path's angles however far it
// moves, so the number of calls sets the pace of the easing.
void path_advance(Vec3* position, Fixed distance, Angle* yaw, Angle* pitch, Angle* roll) {
    if (!have_path()) {
        *yaw = *pitch = *roll = 0;
        return;
    }
    int64_t d = int64_t{state.distance} + distance;
    if (d > PATH_SECTION_LENGTH) {
        // The - 1 keeps a distance of exactly one section length in its section. From half a
        // section, moving two lengths gives d = 2.5 lengths, n = 2 and half a section left over.
        int64_t n = (d - 1) >> PATH_SECTION_SHIFT;
        // The current section stops at the last but one, since its direction and angles need the
        // section after it.
        const int64_t room = int64_t{state.view.section_count} - 2 - state.current;
        if (n > room) {
            n = room;
            d = PATH_SECTION_LENGTH + n * PATH_SECTION_LENGTH;  // the end of the last section
        }
        state.current += static_cast<int32_t>(n);
        d -= n * PATH_SECTION_LENGTH;
        state.direction = sub(centre(state.current + 1), centre(state.current));
    }
    state.distance = static_cast<Fixed>(std::clamp<int64_t>(d, INT32_MIN, PATH_SECTION_LENGTH));
    const Fixed f = wrap_mul(state.distance, FRACTION_SCALE);
    for (int k = 0; k < 3; ++k) {
        int32_t target = interpolated(state.current, k, f) & ANGLE_MASK;
        const int32_t s = state.smoothed[k];
        // Brings target within half a turn of s before averaging. With s 4080 and target 16,
        // target becomes 4112 and the result 4088; without this it would be 3064, a swing the long
        // way round.
        if (target - s > HALF_TURN) target -= TURN;
        if (target - s < -HALF_TURN) target += TURN;
        state.smoothed[k] = ((3 * s + target) / 4) & ANGLE_MASK;
    }
    *yaw = state.smoothed[0];
    *pitch = state.smoothed[1];
    *roll = state.smoothed[2];
    vec3_add_scaled(centre(state.current), state.direction, f, position);
    set_base(state.current);
}

int32_t path_current_section() { return state.current; }
Fixed path_current_distance() { return state.distance; }
int32_t path_draw_base() { return state.base; }
int32_t path_far_section() { return state.far; }

// Rounds base down to a multiple of 8, then adds 72 for phases 0 to 3 or 80 for 4 to 7. Base 3
// gives 72 and bases 4 to 11 give 80, so the far end moves in steps of 8 and stays 69 to 76
// sections ahead. It is not limited to the path's length.
int32_t path_far_section_for(int32_t base) {
    return (base & ~PHASE_MASK) + ((base & PHASE_MASK) <= LAST_NEAR_PHASE ? FAR_NEAR_PHASES : FAR_FAR_PHASES);
}

// Counts the section begun as well: a length of exactly one section gives 2.
int32_t path_sections_for_length(Fixed length) { return length / PATH_SECTION_LENGTH + 1; }

// t holds the section in its high bits and the 16-bit fraction below. Without a path the outputs
// are left untouched, and the angles come unmasked from interpolated.
void path_point_at(int32_t t, Vec3* position, Angle* yaw, Angle* pitch, Angle* roll) {
    if (!have_path()) return;
    const int32_t i = t >> PATH_PARAMETER_SHIFT;
    const Fixed f = t & FRACTION_MASK;
    const int32_t s = i < 0 ? 0 : std::min(i, state.view.section_count - 2);
    const Vec3 c = centre(s);
    vec3_add_scaled(c, sub(centre(s + 1), c), f, position);
    *yaw = interpolated(s, 0, f);
    *pitch = interpolated(s, 1, f);
    *roll = interpolated(s, 2, f);
}

// Places an instance on the tunnel wall: ring_position picks the spot around the ring, and facing
// turns it within the wall's surface.
void path_wall_frame(int32_t section, Angle facing, Angle ring_position, ModelInstance* instance) {
    if (!have_path() || instance == nullptr) return;
    const int32_t s = std::clamp(section, 0, state.view.section_count - 2);
    // A turn is split into edges of 512 angle units. Ring position 1700 gives w = 676, so edge 1
    // with u = 164 x 128 = 20992, about a third along it.
    const int32_t w = wrap_sub(ring_position, WALL_RING_START) & ANGLE_MASK;
    const int k = w >> WALL_EDGE_SHIFT;
    const Fixed u = (w & WALL_EDGE_MASK) << WALL_FRACTION_SHIFT;
    // The angle runs against the order of the ring points, so edge k starts at point -k, wrapped,
    // and ends at the point before it.
    const Vec3 p = ring(s, (PATH_RING_POINTS - k) & (PATH_RING_POINTS - 1));
    Vec3 side = sub(ring(s, PATH_RING_POINTS - 1 - k), p);
    Vec3 position;
    // Needs side at its full edge length, so the position is taken before side is normalised.
    vec3_add_scaled(p, side, u, &position);
    Vec3 along = sub(ring(s + 1, (PATH_RING_POINTS - k) & (PATH_RING_POINTS - 1)), p);
    vec3_normalise(&along);
    vec3_normalise(&side);
    Vec3 up;
    // Square to both the tunnel's run and the wall edge, so it stands upright on the wall.
    vec3_cross(along, side, &up);
    Fixed sine, cosine;
    fix_sin_cos(wrap_sub(facing, FACING_QUARTER), &sine, &cosine);
    const Vec3 view = add(scaled(side, cosine), scaled(along, sine));
    mat43_from_up_side(up, view, position, &instance->object_to_world);
}

void path_set_map_span(const Vec2& start, const Vec2& end) {
    state.map_start = start;
    state.map_end = end;
}

// Places the current section between the two map points by its share of the section count. The
// distance inside the section is not counted, so the result moves once per section.
void path_map_position(Vec2* out) {
    const int32_t s = state.view.section_count;
    if (s <= 0) {
        *out = state.map_start;
        return;
    }
    const uint64_t q = (uint64_t(std::max(state.current, 0)) << PATH_PARAMETER_SHIFT) / uint32_t(s);
    auto along = [q](Fixed a, Fixed b) {
        return wrap_add(a, static_cast<int32_t>(((int64_t{b} - a) * static_cast<int64_t>(q)) >> 16));
    };
    out->x = along(state.map_start.x, state.map_end.x);
    out->y = along(state.map_start.y, state.map_end.y);
}

// Moves p by v x d and finds its section again by walking back from the one in *t. Returns 1 when
// p has left the path or its ring, else 0. A 1 from the first two checks leaves p unmoved; one
// from the loop leaves p moved but *t old.
int path_track_back(Vec3* p, const Vec3& v, int32_t* t, Fixed d) {
    if (!have_path()) return 1;
    int32_t i = *t >> PATH_PARAMETER_SHIFT;
    // Both neighbours of section i are read below, so neither end section will do.
    if (i <= 0 || i >= state.view.section_count - 1) return 1;
    vec3_add_scaled(*p, v, d, p);
    for (int step = 0; step < TRACK_STEPS; ++step) {
        const Vec3 a = sub(centre(i - 1), centre(i));
        // Stops once p is no longer behind the plane through centre i that faces the previous
        // centre.
        if (vec3_dot(a, sub(*p, centre(i))) <= 0) break;
        i -= 1;
        if (i <= 0) return 1;  // walked into the first section
    }
    const Vec3 f = sub(centre(i + 1), centre(i));
    const Vec3 r = sub(*p, centre(i));
    // The clamp keeps a point at or past the next centre from carrying into the section bits of
    // *t.
    const Fixed fraction =
        static_cast<Fixed>(std::clamp<int64_t>(int64_t{vec3_dot(f, r)} * FRACTION_PER_DOT, 0, FRACTION_MASK));
    *t = (i << PATH_PARAMETER_SHIFT) + fraction;
    // Taking away the part along the section leaves the offset from the axis, which is what the
    // ring test measures.
    return path_outside_ring(i, sub(r, scaled(f, fraction)));
}

// The forward twin of path_track_back, with the same results and the same effect on p and *t when
// it gives up.
int path_track_forward(Vec3* p, const Vec3& v, int32_t* t, Fixed d) {
    if (!have_path()) return 1;
    int32_t i = *t >> PATH_PARAMETER_SHIFT;
    if (i <= 0 || i >= state.view.section_count - 1) return 1;
    vec3_add_scaled(*p, v, d, p);
    for (int step = 0; step < TRACK_STEPS; ++step) {
        const Vec3 a = sub(centre(i + 1), centre(i));
        // Here i ends on the first centre that p has not passed, so p lies in the section before
        // it, j.
        if (vec3_dot(a, sub(*p, centre(i))) <= 0) break;
        i += 1;
        if (i >= state.view.section_count - 1) return 1;  // walked past the last section
    }
    const int32_t j = i - 1;
    const Vec3 f = sub(centre(j + 1), centre(j));
    const Vec3 r = sub(*p, centre(j));
    const Fixed fraction =
        static_cast<Fixed>(std::clamp<int64_t>(int64_t{vec3_dot(f, r)} * FRACTION_PER_DOT, 0, FRACTION_MASK));
    *t = (j << PATH_PARAMETER_SHIFT) + fraction;
    return path_outside_ring(j, sub(r, scaled(f, fraction)));
}

// Returns 1 when offset, measured from the section's centre, reaches beyond two thirds of the
// ring's radius in that direction. No path or a section outside it counts as outside.
int path_outside_ring(int32_t section, const Vec3& offset) {
    if (!have_path() || section < 0 || section >= state.view.section_count) return 1;
    const Vec3 c = centre(section);
    // Ring points 0 and 2 serve as the two axes in which the offset's angle is measured.
    Vec3 a = sub(ring(section, 0), c);
    Vec3 b = sub(ring(section, 2), c);
    vec3_normalise(&a);
    vec3_normalise(&b);
    const int32_t alpha = fix_atan2(vec3_dot(a, offset), vec3_dot(b, offset)) & OCTANT_ANGLE_MASK;
    // The angle picks a ring edge and the place on it: alpha 72 gives k = 2 and w = 8, a quarter
    // of the way from point 2 to point 3.
    const int k = alpha >> OCTANT_SHIFT;
    const int32_t w = alpha & OCTANT_MASK;
    const int64_t e = vec3_length_fast(offset);
    const int64_t pk = vec3_length_fast(sub(ring(section, k), c));
    const int64_t pk1 = vec3_length_fast(sub(ring(section, k + 1), c));
    const int64_t r = pk + ((pk1 - pk) * w) / OCTANT_STEPS;
    // With r 300, e 200 makes 300 and is still inside, while e 202 makes 303 and is outside.
    return r < e + e / 2 ? 1 : 0;
}

int32_t path_section_count() { return have_path() ? state.view.section_count : 0; }

bool path_ring_point(int32_t section, int k, Vec3* out) {
    if (!have_path() || section < 0 || section >= state.view.section_count || k < 0 || k >= PATH_RING_POINTS) {
        return false;
    }
    *out = ring(section, k);
    return true;
}

// Counts k from the centre at 0, where path_ring_point counts from the first ring point. It checks
// nothing, so the caller needs a path and a valid section.
Vec3 path_section_point(int32_t section, int k) { return point(section, k); }

// 0 stands for a group outside the path, but a group's own word may be 0 too.
uint32_t path_group_word(int32_t group) {
    if (!have_path() || group < 0 || group >= state.view.group_count) return 0;
    return load_le_u32(state.view.groups + uint64_t(group) * 4);
}

// n counts from 1, and the result is the slot plus 1, with 0 for no set.
int32_t path_set_slot(int n) { return n >= 1 && n <= TUNNEL_TEXTURE_SETS ? state.sets[n - 1] : 0; }

// Clears each set that names the slot, as several may share it.
void path_forget_slot(int slot) {
    for (int32_t& entry : state.sets) {
        if (entry == slot + 1) entry = 0;
    }
}
