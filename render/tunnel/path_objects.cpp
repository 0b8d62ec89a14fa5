/*
 * Keeps a per-frame list of path objects sorted by key, hands them out for drawing from the far
 * end, and settles contact damage between neighbours and with the viewer. A frame runs in order:
 * path_collect_objects empties the list and the collect hook refills it through path_queue_object,
 * path_draw_objects_beyond shortens it, and path_resolve_collisions works on all that was
 * collected. Drawing lowers only the count, so drawn entries stay readable for the collisions. The
 * object and position pointers must stay valid until then.
 */
#include "render/tunnel/path_objects.h"

#include <algorithm>

#include "platform/trace.h"
#include "render/frame/render_frame.h"
#include "render/tunnel/path.h"

namespace {

void no_collect(int32_t) {}
void no_draw(GameObject*) {}
bool never_dead(const GameObject*) { return false; }
void no_damage(GameObject*, int32_t) {}
void no_viewer_damage(int32_t) {}
void no_end() {}

// The renderer on its own collects, draws and damages nothing.
constexpr TunnelOps TUNNEL_OPS_DEFAULT = {
    .collect = no_collect,
    .draw_object = no_draw,
    .object_dead = never_dead,
    .damage_object = no_damage,
    .damage_viewer = no_viewer_damage,
    .end_rail_flight = no_end,
};

constexpr int64_t BEHIND_SLACK = 2;

struct PathObjectList {
    PathObjectEntry entry[PATH_OBJECT_ENTRIES];
    int count;
    int collected;  // the count when the collection ended
    int32_t filter;
};

constexpr PathObjectList LIST_AT_START{.entry = {}, .count = 0, .collected = 0, .filter = PATH_NO_PATH};

PathObjectList list = LIST_AT_START;

bool dead(const PathObjectEntry& e) { return e.object != nullptr && tunnel_ops.object_dead(e.object); }

// Works in 64 bits so that large distances and radii cannot overflow. Radii of 0x800 and 1000
// touch at a distance of 3048 but not at 3049.
bool touching(const PathObjectEntry& a, const PathObjectEntry& b) {
    const int64_t gap = int64_t{vec3_distance_approx(*a.position, *b.position)} - a.radius - b.radius;
    return gap <= 0;
}

// Each side receives the other's damage, and equal damages add 1 to both: 10 against 10 gives 11
// each, and 0 against 0 still gives 1.
void trade(PathObjectEntry* a, PathObjectEntry* b) {
    a->accumulator += b->damage;
    b->accumulator += a->damage;
    if (a->damage == b->damage) {
        a->accumulator += 1;
        b->accumulator += 1;
    }
}

// The collides flag is not read here, so an object that ignores other objects can still hit the
// viewer.
void collide_viewer(PathObjectEntry* viewer, PathObjectEntry* e) {
    if (e->spares_viewer || dead(*e) || e->position == nullptr) return;
    if (touching(*viewer, *e)) trade(viewer, e);
}

void collide_pair(PathObjectEntry* a, PathObjectEntry* b) {
    if (!a->collides || !b->collides || dead(*a) || dead(*b) || !a->position || !b->position) return;
    if (touching(*a, *b)) trade(a, b);
}

}  // namespace

TunnelOps tunnel_ops = TUNNEL_OPS_DEFAULT;

void tunnel_ops_reset() { tunnel_ops = TUNNEL_OPS_DEFAULT; }

void path_objects_reset() { list = LIST_AT_START; }

void path_set_collect_filter(int32_t filter) { list.filter = filter; }
int32_t path_collect_filter() { return list.filter; }

void path_collect_objects() {
    list.count = 0;
    list.collected = 0;
    tunnel_ops.collect(list.filter);
}

void path_queue_object(GameObject* object, int32_t t, int32_t extent, Fixed radius, const Vec3* centre, int32_t damage,
                       bool collides, bool spares_viewer) {
    const int64_t span = int64_t{extent} << PATH_PARAMETER_SHIFT;
    // The key is the object's near edge: t = 20 << 16 with an extent of 2 gives 18 << 16.
    const int64_t key = int64_t{t} - span;
    if (key > int64_t{path_far_section()} << PATH_PARAMETER_SHIFT) return;
    if (int64_t{t} + span + BEHIND_SLACK < int64_t{path_draw_base()} << PATH_PARAMETER_SHIFT) return;
    // The search stops at the first key that is not lower, so among equal keys the newcomer sits
    // in front and is drawn later.
    int at = 0;
    while (at < list.count && list.entry[at].key < key) ++at;
    if (list.count == PATH_OBJECT_ENTRIES) {
        // Full: the farthest goes, so the nearest, which can touch the viewer, stay.
        plat::trace("tunnel", "path object list full: the farthest is not drawn");
        // The new key is higher than all those listed, so the newcomer is left out. Otherwise the
        // last entry gives up its place, which keeps the shift below inside the array.
        if (at == list.count) return;
        list.count -= 1;
    }
    std::copy_backward(list.entry + at, list.entry + list.count, list.entry + list.count + 1);
    PathObjectEntry& e = list.entry[at];
    const int32_t kept = e.accumulator;  // left as it is; the collisions clear it
    e = PathObjectEntry{.object = object,
                        .key = key,
                        .radius = radius,
                        .position = centre,
                        .damage = damage,
                        .accumulator = kept,
                        .collides = uint8_t(collides),
                        .spares_viewer = uint8_t(spares_viewer)};
    list.count += 1;
    list.collected = list.count;  // nothing is drawn while the objects queue
}

void path_draw_objects_beyond(int64_t limit) {
    while (list.count > 0 && list.entry[list.count - 1].key >= limit) {
        list.count -= 1;
        tunnel_ops.draw_object(list.entry[list.count].object);
    }
}

void path_resolve_collisions() {
    PathObjectEntry viewer{.object = nullptr,
                           .key = 0,
                           .radius = PATH_VIEWER_RADIUS,
                           .position = &render_frame.viewer_position,
                           .damage = PATH_VIEWER_DAMAGE,
                           .accumulator = 0,
                           .collides = 0,
                           .spares_viewer = 0};
    // Uses collected because the drawing has already lowered count.
    const int n = std::clamp(list.collected, 0, PATH_OBJECT_ENTRIES);
    for (int i = 0; i < n; ++i) list.entry[i].accumulator = 0;
    for (int i = 0; i < std::min(n, PATH_VIEWER_CONTACTS); ++i) collide_viewer(&viewer, &list.entry[i]);
    for (int i = 1; i < n; ++i) collide_pair(&list.entry[i - 1], &list.entry[i]);
    // Damage is handed out only after all contacts are counted, so an object that dies here has
    // still dealt its damage this frame.
    for (int i = 0; i < n; ++i) {
        PathObjectEntry& e = list.entry[i];
        if (e.accumulator != 0 && e.object) tunnel_ops.damage_object(e.object, e.accumulator);
    }
    if (viewer.accumulator != 0) tunnel_ops.damage_viewer(viewer.accumulator);
}

int path_object_count() { return list.count; }

const PathObjectEntry* path_object_entry(int i) { return i >= 0 && i < list.count ? &list.entry[i] : nullptr; }
