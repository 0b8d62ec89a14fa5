// The terrain renderer through a recording sink and a recording object
// grid: what each drawn cell shows, where the objects are handed out, and
// that nothing outside the map or the canvas is touched.
#include "render/terrain/terrain_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "game/game_main.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/raster/cliprect.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_tiles.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_payloads.h"
#include "world/grid/grid.h"
#include "world/player/player.h"

namespace {

// The tests run terrain_draw with its output hooks swapped for recorders that append to one events
// list, then compare that list with positions worked out again from the map and the viewer. The
// fixture installs the hooks and an object grid made of the arrays below. A test calls load_map,
// then look, which needs the map's origin, then fill_grid if it wants objects, since the grid is
// laid round the viewer, and last terrain_draw. Positions are 16.16 fixed point, with ONE as 1.0.
constexpr int32_t ONE = 65536;

// One hook call. The position in events is the call order, which the object tests compare. cell
// means something only for GROUND, entries only for the other two kinds.
struct Event {
    enum Kind { GROUND, COLLECT, DRAW } kind;
    TerrainGroundCell cell;
    std::vector<int32_t> entries;  // collected, or drawn by a draw_list
};

std::vector<Event> events;
// Entries collected since the last draw call. Anything left here after terrain_draw was handed out
// and never drawn.
std::vector<int32_t> draw_list;
// A head is an index into entries: 0 is an empty cell, and a negative value is a marked cell whose
// chain starts at the absolute value. Entry 0 is therefore never used.
int32_t heads[GRID_CELLS];
GridEntry entries[GRID_ENTRIES];

int32_t record_collect(int32_t head) {
    Event e{Event::COLLECT, {}, {}};
    // The sign is dropped before following the chain, and the count bounds the walk so that a
    // chain linked into a loop ends the test instead of hanging it.
    for (int32_t i = head < 0 ? -head : head, n = 0; i != 0 && n < GRID_ENTRIES; i = entries[i].next, ++n) {
        e.entries.push_back(i);
        draw_list.push_back(i);
    }
    events.push_back(e);
    return 0;
}

void record_draw_list() {
    // The list is copied into the event before it is cleared, so the next DRAW holds only what was
    // collected after this one.
    events.push_back({Event::DRAW, {}, draw_list});
    draw_list.clear();
}

void record_ground(const TerrainGroundCell& cell) { events.push_back({Event::GROUND, cell, {}}); }

// Gives 1 to 3, the slots for which load_map makes tile sets.
uint8_t slot_of(int x, int z) { return static_cast<uint8_t>(1 + (x * 3 + z) % 3); }

class TerrainDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        render_view_reset();
        terrain_init();
        // Only collecting and drawing are replaced. Reading a head and splitting a chain stay the
        // real grid functions, so the test arrays must follow the real grid's layout.
        terrain_ops = {.collect_cell = record_collect,
                       .draw_list = record_draw_list,
                       .draw_ground = record_ground,
                       .cell_head = grid_cell_head,
                       .split_chain = grid_split_chain};
        // Clearing the heads is enough to empty the grid: old entries stay in their array but no
        // chain reaches them.
        std::fill(std::begin(heads), std::end(heads), 0);
        saved_grid = object_grid;
        object_grid.heads = heads;
        object_grid.entries = entries;
        object_grid.capacity = GRID_ENTRIES;
        events.clear();
        draw_list.clear();
    }
    void TearDown() override {
        // The global grid must stop pointing at this file's arrays before other tests use it.
        object_grid = saved_grid;
        terrain_ops_reset();
        terrain_shutdown();
        render_view_teardown();
        engine_fixture_teardown();
        records.clear();
    }

    // n counts map cells along z and m along x, the order in which expect_cell_matches_map checks
    // them.
    void load_map(int n, int m, int levels = 5) {
        TestMap map = TestMap::from(
            n, m, [](int x, int z) { return static_cast<uint8_t>((x * 29 + z * 13) % 90); }, slot_of);
        // An origin away from zero, with a fraction, makes world and map coordinates differ, so
        // mixing them up shows as a wrong cell.
        map.origin[0] = 7 * ONE + 321;
        map.origin[1] = -2 * ONE;
        map.origin[2] = -40 * ONE;
        map.levels = levels;
        origin = {map.origin[0], map.origin[1], map.origin[2]};
        terrain_load_map(records.make("Cptc", 0, map.payload()));
        for (int slot = 1; slot <= 3; ++slot) {
            terrain_load_tiles(records.make("Ctil", slot,
                                            tile_set_payload(
                                                2, [](int, int, int t) { return 1 + t; }, 8)));
        }
    }

    // Viewer and camera at map point (x, z); the camera h above the ground
    // there.
    void look(double x, double z, double h, Angle yaw, Angle pitch, Angle roll = 0) {
        // origin is the one load_map stored; without a map it is zero. The products are cut to
        // whole 16.16 steps.
        render_frame.viewer_position = {origin.x + static_cast<int32_t>(x * ONE), origin.y + ONE / 2,
                                        origin.z + static_cast<int32_t>(z * ONE)};
        camera_set_angles(yaw, pitch, roll);
        camera_set_position({render_frame.viewer_position.x,
                             render_frame.viewer_position.y + static_cast<int32_t>(h * ONE),
                             render_frame.viewer_position.z});
    }

    Vec3 viewer_map() const {
        // Works on a copy because the conversion changes its argument in place.
        Vec3 v = render_frame.viewer_position;
        terrain_to_map_coords(&v);
        return v;
    }

    // The level's grid origin in map coordinates (x, z).
    std::pair<int64_t, int64_t> level_origin(int a) const {
        const Vec3 v = viewer_map();
        const int s = 16 - a;
        // A level-a cell is 1 << s wide. The viewer's cell index is rounded down to even and moved
        // back by 4, so the viewer is always in cell 4 or 5 of the grid. For x = 20.3, level 0
        // gives 20 - 4 = 16.0; level 1 gives index 40 - 4 = 36, which is 18.0.
        return {((int64_t{v.x >> s} & ~1) - 4) << s, ((int64_t{v.z >> s} & ~1) - 4) << s};
    }

    // The pointers lead into events, so they hold only until it is cleared or grows.
    std::vector<const TerrainGroundCell*> ground() const {
        std::vector<const TerrainGroundCell*> out;
        for (const Event& e : events) {
            if (e.kind == Event::GROUND) out.push_back(&e.cell);
        }
        return out;
    }

    TestRecords records;
    Vec3 origin{};
    ObjectGrid saved_grid{};
};

// Each drawn cell shows the tile of the map cell it lies in and, within
// it, the frame of its sub-square: base-4 digits, coarsest first, 1 for
// the +z half and 2 for the +x half.
void expect_cell_matches_map(const TerrainDrawTest& t, const TerrainGroundCell& c, std::pair<int64_t, int64_t> o, int n,
                             int m) {
    const int a = c.level;
    const int64_t size = ONE >> a;
    // k numbers grid corners 11 to a row, with x as the row and z as the column: k = 25 is x step
    // 2, z step 3.
    const int64_t x = o.first + (c.k / 11) * size, z = o.second + (c.k % 11) * size;
    const int64_t i = x >> 16, j = z >> 16;
    ASSERT_TRUE(i >= 0 && i < m && j >= 0 && j < n) << "ground drawn off the map at " << i << ", " << j;
    // Compares addresses: the cell must point at the slot's own entry in this level's table, not
    // at an equal one.
    EXPECT_EQ(c.tile, &terrain_tile_table(a)[slot_of(static_cast<int>(i), static_cast<int>(j))]);
    int32_t frame = 0;
    // At level 2, a cell at x fraction 0.5 and z fraction 0.25 gives digit 2, then digit 1, so
    // frame 2 * 4 + 1 = 9. Level 0 skips the loop and keeps frame 0.
    for (int b = 1; b <= a; ++b) frame = frame * 4 + 2 * ((x >> (16 - b)) & 1) + ((z >> (16 - b)) & 1);
    EXPECT_EQ(c.frame, frame) << "level " << a << " cell " << c.k;
    (void)t;
}

TEST_F(TerrainDrawTest, DrawnCellsShowTheirMapCellsTileAndFrameAtEveryViewpoint) {
    struct Map {
        // Apart from the first, these maps are narrower than the 10-cell grid in at least one
        // direction, so part of the grid hangs over the edge.
        int n, m;
    } maps[] = {{24, 20}, {1, 1}, {2, 2}, {12, 3}};
    // A fixed seed repeats the same views on each run; the unsigned multiplication may wrap.
    uint32_t seed = 7;
    for (const Map& map : maps) {
        load_map(map.n, map.m);
        std::vector<std::pair<double, double>> spots;
        // Each corner and edge and the middle, and a little outside.
        for (double fx : {-0.4, 0.0, 0.5, 1.0, 1.3}) {
            for (double fz : {-0.4, 0.0, 0.5, 1.0, 1.3}) spots.push_back({fx * map.m, fz * map.n});
        }
        int drawn = 0;
        for (auto [x, z] : spots) {
            for (int turn = 0; turn < 4; ++turn) {
                seed = seed * 1103515245 + 12345;
                events.clear();
                // Heights run from 0.3 to 1.29 and pitches from 100 to 399.
                look(x, z, 0.3 + (seed >> 20) % 100 / 100.0, static_cast<Angle>(seed >> 8), 100 + (seed >> 4) % 300);
                terrain_draw();
                for (const TerrainGroundCell* c : ground()) {
                    expect_cell_matches_map(*this, *c, level_origin(c->level), map.n, map.m);
                    ++drawn;
                }
            }
        }
        // Without a minimum, the test would pass if nothing were drawn. The two tiny maps can show
        // far fewer cells, hence the lower bound.
        EXPECT_GT(drawn, map.n * map.m > 4 ? 500 : 40) << map.n << " x " << map.m;
    }
}

TEST_F(TerrainDrawTest, FogFollowsTheCellsDistanceFromTheViewerAtTheCoarseLevels) {
    load_map(40, 40);
    int fogged = 0;
    for (Angle yaw = 0; yaw < 4096; yaw += 512) {
        events.clear();
        look(20.3, 19.6, 0.6, yaw, 60);
        terrain_draw();
        const Vec3 v = viewer_map();
        for (const TerrainGroundCell* c : ground()) {
            // The levels finer than 1 carry no fog, which the cell reports as -1.
            if (c->level > 1) {
                EXPECT_EQ(c->fog, -1);
                continue;
            }
            const auto o = level_origin(c->level);
            const int64_t size = ONE >> c->level;
            const int64_t x = o.first + (c->k / 11) * size, z = o.second + (c->k % 11) * size;
            auto octagonal = [&](int64_t px, int64_t pz) {
                const int64_t dx = std::abs(px - v.x), dz = std::abs(pz - v.z);
                // Approximates the distance as the larger offset plus half the smaller: offsets 4
                // and 3 give 5.5.
                return dx + dz - (std::min(dx, dz) >> 1);
            };
            // The cell's distance is the mean of two opposite corners.
            const int64_t mean = (octagonal(x, z) + octagonal(x + size, z + size)) >> 1;
            // Fog starts at 2.5 units and counts eighths, halved below. A mean of 3.5 gives 8
            // steps, so fog 4.
            const int64_t steps = std::max<int64_t>(mean - 0x28000, 0) >> 13;
            // Level 1's ring midpoints carry the mean of their ends.
            EXPECT_NEAR(c->fog, steps / 2, c->level == 0 ? 0 : 1) << "cell " << c->k;
            // Cells further off than 4.5 units must not be drawn; level 1 gets an eighth more for
            // its averaged midpoints.
            EXPECT_LE(mean, 4 * ONE + ONE / 2 + (c->level == 0 ? 0 : ONE / 8));
            fogged += c->fog > 0;
        }
    }
    EXPECT_GT(fogged, 50);
}

TEST_F(TerrainDrawTest, TheFinestRingsMidpointsTakeTheirDistancesFromThisFrame) {
    load_map(40, 40);
    look(10.2, 10.7, 0.5, 300, 200);
    terrain_draw();
    // Distances kept from the first frame would be wrong by many units here, far beyond the
    // tolerance below.
    look(27.6, 30.1, 0.5, 1000, 200);  // far from the first frame's viewer
    terrain_draw();
    const TerrainBuffers* b = terrain_buffers();
    const Vec3 v = viewer_map();
    const auto o = level_origin(4);
    for (int i = 0; i + 1 < 21; ++i) {
        // Corner numbers of the outline, with the first repeated to close it. Neighbours lie two
        // steps apart along one axis, so the mean of their numbers is the corner between them: 24
        // and 22 give 23.
        static const int ring[21] = {24, 22, 44, 66, 88, 90, 112, 114, 116, 118, 96,
                                     98, 76, 54, 32, 30, 8,  6,   4,   2,   24};
        const int mid = (ring[i] + ring[i + 1]) / 2;
        const int64_t x = o.first + (mid / 11) * (ONE >> 4), z = o.second + (mid % 11) * (ONE >> 4);
        const int64_t dx = std::abs(x - v.x), dz = std::abs(z - v.z);
        EXPECT_NEAR(b->vertex[mid].distance, dx + dz - (std::min(dx, dz) >> 1), ONE / 32) << "midpoint " << mid;
    }
}

// A grid filled as the object grid fills it: entries chained newest first,
// a cell marked when one of its objects is wider than 0.25.
struct TestObject {
    double x, z;  // map position of the near point
    Fixed radius;
};

// v must be the viewer terrain_draw will use, in map coordinates: the cells are counted from an
// origin derived from it, the same as level_origin(0).
void fill_grid(const std::vector<TestObject>& objects, const Vec3& v) {
    std::fill(std::begin(heads), std::end(heads), 0);
    const int64_t ox = ((int64_t{v.x} >> 17) << 17) - 4 * ONE, oz = ((int64_t{v.z} >> 17) << 17) - 4 * ONE;
    int32_t next = 1;
    for (const TestObject& o : objects) {
        const int32_t nx = static_cast<int32_t>(o.x * ONE), nz = static_cast<int32_t>(o.z * ONE);
        const int64_t xi = (nx - ox) >> 16, zi = (nz - oz) >> 16;
        ASSERT_TRUE(xi >= 0 && xi < 10 && zi >= 0 && zi < 10);
        int32_t& h = heads[10 * xi + zi];
        // A mark is sticky: once a wide object is in the cell, later narrow ones keep the head
        // negative.
        const bool big = o.radius > GRID_BIG_RADIUS || h < 0;
        // The link takes the old head without its sign. Adding narrow 1, wide 2 and narrow 3 to
        // one cell leaves head -3 and the chain 3, 2, 1.
        entries[next] = {h < 0 ? -h : h, nullptr, nz, nx, {0, 0, 0}, o.radius};
        h = big ? -next : next;
        ++next;
    }
    // One past the last index used, so the unused entry 0 is counted.
    object_grid.entry_count = next;
}

// Where each entry was collected and drawn (event indices).
struct HandOut {
    std::map<int32_t, int> collected, drawn;
    int collections = 0;
};

HandOut hand_out() {
    HandOut h;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        for (int32_t e : events[i].entries) {
            if (events[i].kind == Event::COLLECT) {
                // A repeat is reported without stopping, and the later index replaces the earlier
                // one.
                EXPECT_FALSE(h.collected.count(e)) << "entry " << e << " handed out twice";
                h.collected[e] = i;
                ++h.collections;
            } else if (events[i].kind == Event::DRAW) {
                EXPECT_FALSE(h.drawn.count(e)) << "entry " << e << " drawn twice";
                h.drawn[e] = i;
            }
        }
    }
    return h;
}

std::vector<TestObject> objects_around(double vx, double vz) {
    std::vector<TestObject> out;
    for (int i = 0; i < 60; ++i) {
        // The offsets span -3.9 to 3.9 in x and -3.8 to 3.8 in z, which keeps objects inside the
        // 10 x 10 grid. One in five has radius 0.375 and marks its cell; the rest have 1/16.
        out.push_back({vx - 3.9 + (i * 7 % 79) / 10.0, vz - 3.8 + (i * 13 % 77) / 10.0, i % 5 == 0 ? 0x6000 : 0x1000});
    }
    // And some close round the viewer, in the finest levels' squares.
    for (int i = 0; i < 12; ++i)
        out.push_back({vx - 0.55 + i * 0.09, vz + 0.5 - i * 0.085, i % 3 == 0 ? 0x5000 : 0x800});
    return out;
}

TEST_F(TerrainDrawTest, SeenFromHighAboveEveryObjectIsHandedOutOnceAndDrawnAfterItsCollection) {
    load_map(40, 40);
    const double vx = 20.4, vz = 20.6;
    look(vx, vz, 9.0, 0, 1024);  // straight down: the whole square on screen
    const auto objects = objects_around(vx, vz);
    // Comes after look, because viewer_map reads the position set there.
    fill_grid(objects, viewer_map());
    terrain_draw();
    const HandOut h = hand_out();
    EXPECT_EQ(h.collected.size(), objects.size());
    for (auto [e, at] : h.collected) {
        ASSERT_TRUE(h.drawn.count(e)) << "entry " << e << " never drawn";
        // Both values are places in events, so a greater one means the draw call came later.
        EXPECT_GT(h.drawn.at(e), at);
    }
    EXPECT_EQ(draw_list.size(), 0u);
}

TEST_F(TerrainDrawTest, ObjectsInTheThirdLevelsHoleAreDrawnAfterAllTheGround) {
    load_map(40, 40);
    const double vx = 20.4, vz = 20.6;
    look(vx, vz, 9.0, 0, 1024);
    const auto objects = objects_around(vx, vz);
    fill_grid(objects, viewer_map());
    terrain_draw();
    const HandOut h = hand_out();
    int last_ground = -1;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        if (events[i].kind == Event::GROUND) last_ground = i;
    }
    // Level 3's square is level 2's hole: its cells are those the level-3
    // grid's notched square covers (rows and columns 0..9 of level 3).
    const auto o3 = level_origin(3);
    int inside = 0;
    for (size_t k = 0; k < objects.size(); ++k) {
        // fill_grid numbers entries from 1 in list order, so object k is entry k + 1.
        const int32_t e = static_cast<int32_t>(k + 1);
        const int64_t x = static_cast<int64_t>(objects[k].x * ONE) - o3.first;
        const int64_t z = static_cast<int64_t>(objects[k].z * ONE) - o3.second;
        const int64_t r = x >> 13, c = z >> 13;  // level-3 cells of 1/8 unit
        // The 2 x 2 cells at each corner of the square are notched out and belong to the coarser
        // level, so objects there are skipped.
        const bool corner = (r < 2 || r > 7) && (c < 2 || c > 7);
        if (r < 0 || r > 9 || c < 0 || c > 9 || corner) continue;
        ++inside;
        EXPECT_GT(h.drawn.at(e), last_ground) << "entry " << e << " drawn before the finest ground";
    }
    EXPECT_GT(inside, 0);
}

TEST_F(TerrainDrawTest, MarkedCellsAreHandedOutWhenOutOfViewAndTheOthersAreNot) {
    load_map(40, 40);
    const double vx = 20.4, vz = 20.6;
    look(vx, vz, 9.0, 0, -1024);  // straight up: no ground on screen
    const auto objects = objects_around(vx, vz);
    fill_grid(objects, viewer_map());
    // (The renderer relinks the chains among its finer cells.)
    std::set<int32_t> marked_cells_entries;
    // Taken before terrain_draw, since afterwards the chains no longer show which entries shared a
    // marked cell.
    for (int cell = 0; cell < GRID_CELLS; ++cell) {
        if (heads[cell] >= 0) continue;
        for (int32_t e = -heads[cell]; e != 0; e = entries[e].next) marked_cells_entries.insert(e);
    }
    ASSERT_FALSE(marked_cells_entries.empty());
    terrain_draw();
    EXPECT_TRUE(ground().empty());
    const HandOut h = hand_out();
    for (auto [e, at] : h.collected) {
        (void)at;
        // A narrow object may be handed out here only because it shares a cell with a wide one.
        EXPECT_TRUE(marked_cells_entries.count(e) || objects[e - 1].radius > GRID_BIG_RADIUS) << "entry " << e;
    }
    for (size_t k = 0; k < objects.size(); ++k) {
        if (objects[k].radius > GRID_BIG_RADIUS) {
            EXPECT_TRUE(h.collected.count(static_cast<int32_t>(k + 1))) << k;
        }
    }
}

TEST_F(TerrainDrawTest, WithoutAMapNothingIsDrawnOrHandedOut) {
    look(3, 3, 1, 0, 200);
    // Gives the grid one object, so an empty events list shows that a missing map holds back
    // objects too.
    heads[0] = 1;
    entries[1] = {0, nullptr, 0, 0, {0, 0, 0}, 0x8000};
    terrain_draw();
    EXPECT_TRUE(events.empty());
}

// Down close to the ground and turned every way: corners reaching the
// drawing stay inside the 16.16 screen range, and the real cel drawing
// writes inside the canvas only.
TEST_F(TerrainDrawTest, LowAndTiltedViewsKeepEveryCornerInRangeAndTheCanvasIntact) {
    load_map(30, 30, 3);
    constexpr Fixed LIMIT = TERRAIN_SCREEN_LIMIT;
    uint32_t seed = 3;
    for (int i = 0; i < 150; ++i) {
        seed = seed * 1103515245 + 12345;
        events.clear();
        // The camera is 0.01 to about 0.26 above the viewer, at a spot within 4 units of (15, 15).
        look(15 + (seed >> 24) / 64.0, 15 + (seed >> 16 & 0xFF) / 64.0, 0.01 + (seed >> 8 & 0xFF) / 1024.0,
             static_cast<Angle>(seed), static_cast<Angle>(seed >> 12) - 2048, static_cast<Angle>(seed >> 3));
        terrain_draw();
        for (const TerrainGroundCell* c : ground()) {
            for (const QuadCorner& q : c->corner) {
                // Widened first, because the absolute value of the lowest 32-bit number does not
                // fit in 32 bits.
                ASSERT_LE(std::abs(int64_t{q.x}), LIMIT);
                ASSERT_LE(std::abs(int64_t{q.y}), LIMIT);
            }
        }
    }
    // The same views drawn for real into a canvas with guard rows and
    // columns round it.
    terrain_ops_reset();
    object_grid.heads = nullptr;
    const int w = build->screen_width, h = build->screen_height, pad = 64;
    std::vector<uint16_t> memory(static_cast<size_t>(w + 2 * pad) * (h + 2 * pad), 0xA5A5);
    // The canvas starts pad rows down and pad pixels in, so writes up to 64 pixels past an edge
    // land in memory the test owns and can inspect.
    canvas_pixels = reinterpret_cast<uint8_t*>(&memory[static_cast<size_t>(pad) * (w + 2 * pad) + pad]);
    // The pitch is in bytes, two per pixel, and covers the guard columns as well.
    canvas_pitch = (w + 2 * pad) * 2;
    canvas_build_row_table();
    canvas_set_clip(0, 0, w - 1, h - 1);
    // Restarting the seed gives the same 150 views as the recorded pass.
    seed = 3;
    for (int i = 0; i < 150; ++i) {
        seed = seed * 1103515245 + 12345;
        look(15 + (seed >> 24) / 64.0, 15 + (seed >> 16 & 0xFF) / 64.0, 0.01 + (seed >> 8 & 0xFF) / 1024.0,
             static_cast<Angle>(seed), static_cast<Angle>(seed >> 12) - 2048, static_cast<Angle>(seed >> 3));
        terrain_draw();
    }
    // memory is local to this test, so the global pointer must not outlive it.
    canvas_pixels = nullptr;
    int outside = 0, inside = 0;
    for (int y = 0; y < h + 2 * pad; ++y) {
        for (int x = 0; x < w + 2 * pad; ++x) {
            // The clip covers the whole screen height but only view_rows may change, so a write to
            // the rows below the view counts as outside.
            const bool in = y >= pad && y < pad + build->view_rows && x >= pad && x < pad + w;
            const uint16_t p = memory[static_cast<size_t>(y) * (w + 2 * pad) + x];
            if (!in) outside += p != 0xA5A5;
            else inside += p != 0xA5A5;
        }
    }
    EXPECT_EQ(outside, 0);
    // At least a quarter of the view must have been painted, or untouched guards would prove
    // nothing.
    EXPECT_GT(inside, w * build->view_rows / 4);
}

}  // namespace
