/*
 * Sorts the frame's objects into square cells round the viewer and sends them the messages their
 * distance calls for. grid_begin_frame fixes the viewer and the origin and empties the cells; each
 * grid_insert then picks a cell by the object's point nearest the viewer and puts an entry at the
 * front of that cell's chain. The renderer reads the heads, may split chains into finer cells, and
 * gathers them with grid_collect_cell for grid_draw_list to draw. All of it works on object_grid,
 * where a capacity of 0 means there is no grid.
 */
#include "world/grid/grid.h"

#include "engine/maths/fix.h"
#include "engine/memory/mem.h"
#include "render/terrain/terrain.h"
#include "world/grid/collide.h"
#include "world/objects/obj.h"
#include "world/player/player.h"

ObjectGrid object_grid{};

namespace {

constexpr int32_t ORIGIN_ROUND_MASK = ~0x1FFFF;  // down to a multiple of 2.0
constexpr int64_t ORIGIN_BACK = 4 * int64_t{FIX_ONE};

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// The point of [p - r, p + r] nearest to the viewer's coordinate v.
int64_t near_point(Fixed p, Fixed v, Fixed r) {
    const int64_t d = int64_t{p} - v;
    if (abs64(d) <= r) return v;
    return d > 0 ? int64_t{p} - r : int64_t{p} + r;
}

// Leaves the viewer 4.0 to just under 6.0 from the origin, in the middle of the grid: 7.5 rounds
// down to 6.0, less 4.0 gives 2.0, so the viewer stands in cell 5. The unsigned subtraction wraps
// at the lowest coordinates instead of overflowing.
Fixed map_origin(Fixed v) {
    return static_cast<Fixed>(static_cast<uint32_t>(v & ORIGIN_ROUND_MASK) - static_cast<uint32_t>(ORIGIN_BACK));
}

// A cell number 0..9 along one axis, or -1 outside the grid.
int cell_along(int64_t near, Fixed origin) {
    // The shift rounds down, so a point just below the origin gives -1 and not cell 0.
    const int64_t i = (near - origin) >> FIX_SHIFT;
    return i >= 0 && i < GRID_SIDE ? static_cast<int>(i) : -1;
}

int32_t saturating_add_one(int32_t v) { return v == INT32_MAX ? v : v + 1; }

// The ram's damage to both, 0 when the object refuses it.
int32_t ram_test(GameObject* object) {
    HitProbe probe{player_position, GRID_RAM_RADIUS, GRID_RAM_VALUE, 1};
    const int32_t t = obj_send(object, OBJ_MSG_HIT_TEST, reinterpret_cast<intptr_t>(&probe));
    if (t < 0 || object->id == 0) return 0;
    // One more than the answer, so an accepted ram never reports 0, which means none.
    const int32_t damage = saturating_add_one(t);
    obj_send(object, OBJ_MSG_DAMAGE, damage);
    return damage;
}

// A mark once set stays with the cell: a small entry 7 put before head -3 gets next 3, and the
// head becomes -7.
void link_entry(int32_t cell, int32_t index, Fixed radius) {
    ObjectGrid& g = object_grid;
    const int32_t head = g.heads[cell];
    const bool big = radius > GRID_BIG_RADIUS || head < 0;
    g.entries[index].next = head < 0 ? -head : head;
    g.heads[cell] = big ? -index : index;
}

}  // namespace

void grid_init(int count) {
    ObjectGrid& g = object_grid;
    g = ObjectGrid{};
    if (count <= 0) return;
    const auto n = static_cast<uint32_t>(count);
    g.heads = static_cast<int32_t*>(mem_alloc(GRID_CELLS * sizeof(int32_t), MEM_MODE_ARENA));
    g.entries = static_cast<GridEntry*>(mem_alloc(n * sizeof(GridEntry), MEM_MODE_ARENA));
    g.draw_list = static_cast<GameObject**>(mem_alloc(n * sizeof(GameObject*), MEM_MODE_ARENA));
    if (!g.heads || !g.entries || !g.draw_list) {
        grid_free();
        return;
    }
    // Set only once all three arrays exist: a capacity of 0 makes grid_begin_frame and grid_insert
    // return at once. Index 0 is never handed out, so a count of 120 takes 119 objects.
    g.capacity = count;
    for (int i = 0; i < GRID_CELLS; ++i) g.heads[i] = 0;
    g.entry_count = 1;
}

void grid_free() {
    ObjectGrid& g = object_grid;
    mem_free(g.heads);
    mem_free(g.entries);
    mem_free(g.draw_list);
    g = ObjectGrid{};
}

void grid_begin_frame() {
    ObjectGrid& g = object_grid;
    if (g.capacity == 0) return;
    Vec3 v = viewer_position;
    terrain_to_map_coords(&v);
    g.viewer_z = v.z;
    g.viewer_x = v.x;
    g.origin_z = map_origin(v.z);
    g.origin_x = map_origin(v.x);
    for (int i = 0; i < GRID_CELLS; ++i) g.heads[i] = 0;
    g.entry_count = 1;
    g.draw_count = 0;
}

int32_t grid_insert(GameObject* object, const Vec3* centre, Fixed radius, uint8_t collider, int32_t value) {
    ObjectGrid& g = object_grid;
    if (g.entry_count >= g.capacity) return 0;
    Vec3 p = *centre;
    terrain_to_map_coords(&p);
    const int64_t near_z = near_point(p.z, g.viewer_z, radius);
    const int64_t near_x = near_point(p.x, g.viewer_x, radius);
    const int zi = cell_along(near_z, g.origin_z);
    const int xi = cell_along(near_x, g.origin_x);
    if (zi < 0 || xi < 0) return 0;
    const int64_t dz = abs64(int64_t{p.z} - g.viewer_z);
    const int64_t dx = abs64(int64_t{p.x} - g.viewer_x);
    // The longer side plus half the shorter, near the true length without a root: 3.0 and 4.0 give
    // 5.5 instead of 5.0.
    const int64_t dist = dx + dz - ((dx < dz ? dx : dz) >> 1);
    const int32_t index = g.entry_count;
    GridEntry& e = g.entries[index];
    e.near_z = static_cast<Fixed>(near_z);
    e.near_x = static_cast<Fixed>(near_x);
    e.centre = *centre;
    e.radius = radius;
    const int32_t cell = GRID_SIDE * xi + zi;
    if (collider) collide_register(cell, object, centre, radius, value);
    if (dist < int64_t{radius} + GRID_NEAR_MARGIN) obj_send(object, OBJ_MSG_NEAR, 0);
    // An object that took itself out on NEAR (a pick-up) is not rammed.
    const int32_t ram = object->id != 0 && dist < int64_t{radius} + GRID_RAM_RADIUS ? ram_test(object) : 0;
    e.object = object;
    // Linked after the messages, so while they are handled the chains and the count do not yet
    // show this object.
    link_entry(cell, index, radius);
    g.entry_count = index + 1;
    return ram;
}

// An entry answered because the list was full can be passed in again as a head once grid_draw_list
// has emptied the list. Each step uses up one place, so even a looping chain ends.
int32_t grid_collect_cell(int32_t head) {
    ObjectGrid& g = object_grid;
    int64_t e = abs64(head);
    while (e != 0 && g.draw_count < g.capacity) {
        // Chains only run through this frame's entries; anything else ends them.
        if (e >= g.entry_count) return 0;
        const GridEntry& entry = g.entries[e];
        g.draw_list[g.draw_count++] = entry.object;
        e = entry.next < 0 ? -int64_t{entry.next} : entry.next;
    }
    return static_cast<int32_t>(e);
}

int32_t grid_cell_head(int row, int column) {
    const bool cell = object_grid.heads != nullptr && row >= 0 && column >= 0 && row < GRID_SIDE && column < GRID_SIDE;
    return cell ? object_grid.heads[GRID_SIDE * row + column] : 0;
}

namespace {

// An entry of this frame's grid (chains run through nothing else).
bool entry_valid(int32_t e) {
    return e > 0 && e < object_grid.entry_count && e < object_grid.capacity && object_grid.entries != nullptr;
}

}  // namespace

void grid_split_chain(int32_t bucket, int shift, int32_t* const fine[4]) {
    int32_t e = bucket < 0 ? -bucket : bucket;
    for (int32_t steps = 0; entry_valid(e) && steps < object_grid.capacity; ++steps) {
        GridEntry& g = object_grid.entries[e];
        // Read before the relink below, which overwrites it.
        const int32_t next = g.next;
        // With shift 15, near_x 0x18000 and near_z 0x4000 give the bits 1 and 0, so the entry goes
        // to fine[2].
        int32_t& target = *fine[(((g.near_x >> shift) & 1) << 1) | ((g.near_z >> shift) & 1)];
        // The mark is worked out anew for each fine cell; the bucket's own sign is not passed on.
        const bool marked = target < 0 || g.radius > GRID_BIG_RADIUS;
        g.next = target < 0 ? -target : target;
        target = marked ? -e : e;
        e = next;
    }
}

void grid_draw_list() {
    ObjectGrid& g = object_grid;
    for (int32_t i = 0; i < g.draw_count; ++i) obj_send(g.draw_list[i], OBJ_MSG_DRAW, 0);
    g.draw_count = 0;
}
