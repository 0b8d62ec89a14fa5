/*
 * Keeps a frame's table of active colliders and, in one pass, pits each of them against the
 * nearest other object of its grid cell. grid_insert fills the table through collide_register
 * while the cells are still being linked, so collide_run belongs after the last insert, when the
 * chains are complete. The run does not empty the table: collide_reset has to come before the next
 * frame's registrations.
 */
#include "world/grid/collide.h"

#include "world/grid/grid.h"
#include "world/objects/obj.h"

namespace {

ActiveCollider colliders[ACTIVE_COLLIDER_ROOM];
int registered = 0;

int32_t chain_next(const GridEntry& entry) { return entry.next < 0 ? -entry.next : entry.next; }

}  // namespace

void collide_reset() { registered = 0; }

void collide_register(int32_t cell, GameObject* object, const Vec3* centre, Fixed radius, int32_t value) {
    // The count goes on past the table, so every later one is refused too.
    const int k = registered++;
    if (k >= MAX_ACTIVE_COLLIDERS) return;
    colliders[k] = ActiveCollider{cell, object, *centre, radius, value};
}

void collide_run() {
    const int n = registered < MAX_ACTIVE_COLLIDERS ? registered : MAX_ACTIVE_COLLIDERS;
    for (int k = 0; k < n; ++k) collide_test_one(&colliders[k]);
}

void collide_test_one(const ActiveCollider* col) {
    const ObjectGrid& g = object_grid;
    if (col->cell < 0 || col->cell >= GRID_CELLS) return;
    const int32_t head = g.heads[col->cell];
    if (head == 0) return;
    const int32_t first = head < 0 ? -head : head;
    if (first >= g.entry_count || chain_next(g.entries[first]) == 0) return;
    GameObject* other = nullptr;
    // The gap already has the other's radius taken off, so the two touch when it is below the
    // collider's own: distance 0x1800 less radius 0x1000 gives 0x800, a hit for a radius of 0x900.
    const Fixed gap = collide_nearest_in_cell(first, col, &other);
    // The cell may hold nobody but the collider itself.
    if (!other || gap >= col->radius) return;
    HitProbe probe{col->centre, col->radius, col->value, 0};
    const int32_t t = obj_send(other, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe));
    // A negative answer refuses the hit, and then neither side takes damage.
    if (t < 0) return;
    obj_send(col->object, OBJ_MSG_DAMAGE, t);
    obj_send(other, OBJ_MSG_DAMAGE, col->value);
}

Fixed collide_nearest_in_cell(int32_t entry, const ActiveCollider* col, GameObject** other) {
    const ObjectGrid& g = object_grid;
    int64_t best = COLLIDE_FAR_GAP;
    // Bounded by the entries in use, whatever the chain looks like.
    for (int32_t e = entry, steps = 0; e > 0 && e < g.entry_count && steps < g.entry_count; ++steps) {
        const GridEntry& candidate = g.entries[e];
        e = chain_next(candidate);
        if (candidate.object == col->object) continue;
        int64_t gap = int64_t{vec3_distance_approx(col->centre, candidate.centre)} - candidate.radius;
        if (gap < 0) gap = 0;
        // Strictly less, so of two equal gaps the entry nearer the chain's head wins.
        if (gap < best) {
            best = gap;
            *other = candidate.object;
        }
    }
    return static_cast<Fixed>(best);
}

int collide_count() { return registered; }
