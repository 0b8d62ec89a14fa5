// The "Cptc" map loader, heights and normals.
#include "render/terrain/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/maths/byte_order.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "render/image/widetex.h"
#include "render/terrain/terrain_tiles.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/terrain_payloads.h"

namespace {

// 1.0 in 16.16 fixed point, which is also the width of one map cell in world units.
constexpr int32_t ONE = 65536;

class TerrainMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        widetex_reset();
        terrain_init();
        // Taken after terrain_init, so it includes the blocks terrain_init holds but no map.
        baseline = allocated_blocks();
    }
    void TearDown() override {
        terrain_shutdown();
        engine_fixture_teardown();
        // The records go last, after the terrain code and the engine fixture have been shut down.
        records.clear();
    }

    // The record stays in `records` until TearDown, so a test may load several maps in turn, each
    // through a record of its own.
    StreamRecord* load(const TestMap& map) {
        StreamRecord* r = records.make("Cptc", 0, map.payload());
        terrain_load_map(r);
        return r;
    }

    TestRecords records;
    int baseline = 0;
};

// Heights 0..255 with enough slope in both directions to tell the
// triangles apart.
TestMap sloped(int n, int m) {
    // n is the number of samples on a line (along z) and m the number of lines (along x). The x *
    // z term twists each cell, so its two triangles lie in different planes and picking the wrong
    // one shows in the height. The mask wraps the sum into a byte.
    return TestMap::from(
        n, m, [](int x, int z) { return static_cast<uint8_t>((x * 37 + z * z * 11 + x * z * 5) & 0xFF); },
        [](int, int) { return 1; });
}

// Works the height out in floating point, independently of the code under test, from map
// coordinates in cells. The result is in 16.16 units and relative to the map: the origin's y is
// not added.
double ref_height(const TestMap& map, double mx, double mz) {
    const int i = static_cast<int>(std::floor(mx)), j = static_cast<int>(std::floor(mz));
    auto h = [&](int a, int b) {
        // A neighbour past the last line or position takes the edge sample, which is what the band
        // beyond the last samples must return.
        a = std::clamp(a, 0, map.m - 1);
        b = std::clamp(b, 0, map.n - 1);
        // A height byte counts 1/256 of a cell, so 255 becomes 65280, just under ONE.
        return 256.0 * map.heights[a * map.n + b];
    };
    const int32_t fzr = static_cast<int32_t>(std::llround((mz - j) * ONE)) & 0xFFFF;
    const int32_t fxr = static_cast<int32_t>(std::llround((mx - i) * ONE)) & 0xFFFF;
    // A point exactly on the diagonal, such as fractions 0.75 and 0.25, belongs to the lower
    // triangle.
    if (fzr + fxr <= ONE) {
        // Barycentric in the lower triangle (i, j), (i, j + 1), (i + 1, j).
        const double u = fzr / 65536.0, w = fxr / 65536.0;
        return h(i, j) * (1 - u - w) + h(i, j + 1) * u + h(i + 1, j) * w;
    }
    // The upper triangle measured from the far corner with 0xFFFF.
    const double u = (0xFFFF - fzr) / 65536.0, w = (0xFFFF - fxr) / 65536.0;
    return h(i + 1, j + 1) * (1 - u - w) + h(i + 1, j) * u + h(i, j + 1) * w;
}

// Turns map coordinates in cells into a world position. Only the map's origin is read, so tests
// may pass a default TestMap when theirs has no origin of its own.
Vec3 world(const TestMap& map, double mx, double my, double mz) {
    return {static_cast<int32_t>(std::llround(mx * ONE)) + map.origin[0],
            static_cast<int32_t>(std::llround(my * ONE)) + map.origin[1],
            static_cast<int32_t>(std::llround(mz * ONE)) + map.origin[2]};
}

TEST_F(TerrainMapTest, HeightsMatchTheTrianglesEverywhereInsideIncludingTheLastLineAndPosition) {
    TestMap map = sloped(7, 5);
    // The extra 123 makes world and map fractions differ, so a lookup that split off the fraction
    // before subtracting the origin would fail.
    map.origin[0] = -3 * ONE + 123;
    map.origin[1] = 9 * ONE;
    map.origin[2] = 1000 * ONE;
    load(map);
    uint32_t seed = 12345;
    for (int k = 0; k < 20000; ++k) {
        seed = seed * 1103515245 + 12345;
        // The shift drops the generator's low bits, which repeat with short periods. With 5 lines
        // the remainder stays below 6.0, so i reaches 5, one past the last line.
        const double mx = (seed >> 8) % (map.m * ONE + ONE) / 65536.0;  // 0 .. M (the band past the last line too)
        seed = seed * 1103515245 + 12345;
        const double mz = (seed >> 8) % (map.n * ONE + ONE) / 65536.0;
        const Fixed got = terrain_height(world(map, mx, 55.0, mz));
        // Allows two 1/65536 units for fixed-point rounding.
        ASSERT_NEAR(got, ref_height(map, mx, mz), 2.0) << mx << ", " << mz;
    }
}

// The map answers from 0 up to, but not including, M + 1 along x and N + 1 along z: with 6 samples
// each way 6.9 is on the map and 7.0 is off. The slightly negative z, -0.0001, rounds to -7 units,
// so it must count as off the map and not as cell 0.
TEST_F(TerrainMapTest, HeightEdgeCases) {
    TestMap map = sloped(6, 6);
    load(map);
    auto h = [&](int a, int b) { return 256 * map.heights[a * map.n + b]; };
    struct Case {
        double x, z;
        Fixed want;
    } cases[] = {
        {2.0, 3.0, h(2, 3)},                                                            // on a sample
        {2.25, 3.75, h(2, 3) + (h(2, 4) - h(2, 3)) * 3 / 4 + (h(3, 3) - h(2, 3)) / 4},  // fz + fx = 1.0: lower
        {-0.5, 2.0, TERRAIN_OFF_MAP},                                                   // i = -1
        {2.0, -0.0001, TERRAIN_OFF_MAP},
        {6.9, 2.0, h(5, 2)},  // the band past the last line: its samples
        {7.0, 2.0, TERRAIN_OFF_MAP},
        {2.0, 7.0, TERRAIN_OFF_MAP},
    };
    for (const Case& c : cases) {
        const Fixed got = terrain_height(world(map, c.x, 0, c.z));
        // 6.9 has no exact binary fraction and its weights are rounded, so only this case gets a
        // tolerance.
        if (c.x == 6.9) {
            EXPECT_NEAR(got, c.want, 2) << c.x << ", " << c.z;
        } else {
            EXPECT_EQ(got, c.want) << c.x << ", " << c.z;
        }
    }
}

TEST_F(TerrainMapTest, NormalsAreTheTriangleCrossProducts) {
    TestMap map = sloped(6, 6);
    load(map);
    for (double mx = 0.05; mx < 5.9; mx += 0.37) {
        for (double mz = 0.05; mz < 5.9; mz += 0.41) {
            // Filled with a wrong value first, so a call that left it alone would fail the length
            // check.
            Vec3 n{7, 7, 7};
            terrain_height_normal(world(map, mx, 0, mz), &n);
            const int i = static_cast<int>(mx), j = static_cast<int>(mz);
            // Past the last line and position the edge samples stand in.
            auto h = [&](int a, int b) {
                // Divided by 256 to give heights in cells, the unit of the edges' horizontal
                // parts.
                return map.heights[std::min(a, map.m - 1) * map.n + std::min(b, map.n - 1)] / 256.0;
            };
            // Two edges of the triangle under the point, in (x, y, z).
            double ax, ay, az, bx, by, bz;
            const Vec3 at = world(map, mx, 0, mz);
            // Takes the fractions from the world position, which gives the right triangle only
            // while the map's origin is a whole number of cells.
            if ((at.x & 0xFFFF) + (at.z & 0xFFFF) <= ONE) {
                ax = 0, ay = h(i, j + 1) - h(i, j), az = 1;  // along z
                bx = 1, by = h(i + 1, j) - h(i, j), bz = 0;  // along x
            } else {
                // Both edges start at the far corner and run backwards. The two sign changes
                // cancel in the cross product, so cy is 1 here as in the lower triangle and the
                // normal points up.
                ax = 0, ay = h(i + 1, j) - h(i + 1, j + 1), az = -1;
                bx = -1, by = h(i, j + 1) - h(i + 1, j + 1), bz = 0;
            }
            double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
            const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
            cx /= len, cy /= len, cz /= len;
            const double nx = n.x / 65536.0, ny = n.y / 65536.0, nz = n.z / 65536.0;
            const double got_len = std::sqrt(nx * nx + ny * ny + nz * nz);
            SCOPED_TRACE(testing::Message() << mx << ", " << mz << " n " << n.x << " " << n.y << " " << n.z);
            // The length may be 1/32 out. The direction is held to 1e-3 after dividing by the
            // measured length, so a length error is not counted as a tilt.
            EXPECT_NEAR(got_len, 1.0, 1.0 / 32);
            EXPECT_NEAR(nx / got_len, cx, 1e-3);
            EXPECT_NEAR(ny / got_len, cy, 1e-3);
            EXPECT_NEAR(nz / got_len, cz, 1e-3);
        }
    }
}

TEST_F(TerrainMapTest, FlatMapNormalsPointStraightUpAndOffMapTheNormalIsPreset) {
    load(TestMap::from(
        4, 4, [](int, int) { return 77; }, [](int, int) { return 1; }));
    // 3.5 lies in the band past the last of the 4 lines, where the normal must still be straight
    // up.
    for (double x : {0.0, 0.5, 1.99, 3.5}) {
        Vec3 n{1, 2, 3};
        EXPECT_EQ(terrain_height_normal(world(TestMap{}, x, 0, 1.25), &n), 77 * 256);
        EXPECT_EQ(n.x, 0);
        EXPECT_EQ(n.y, ONE);
        EXPECT_EQ(n.z, 0);
    }
    // Off the map the old contents must be replaced by straight up, so a caller can use the normal
    // without checking the height first.
    Vec3 n{123, -5, 99};
    EXPECT_EQ(terrain_height_normal(world(TestMap{}, -2, 0, 1), &n), TERRAIN_OFF_MAP);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, ONE);
    EXPECT_EQ(n.z, 0);
}

// Before any map is loaded, heights are off the map, normals point up, pointers are null, the
// level count is 1 and the conversion leaves x as it was.
TEST_F(TerrainMapTest, WithoutAMapEveryQueryHasAnAnswer) {
    Vec3 n{5, 5, 5};
    EXPECT_EQ(terrain_height({0, 0, 0}), TERRAIN_OFF_MAP);
    EXPECT_EQ(terrain_height_normal({ONE, 0, ONE}, &n), TERRAIN_OFF_MAP);
    EXPECT_EQ(n.y, ONE);
    EXPECT_EQ(terrain_tile_ids(), nullptr);
    EXPECT_EQ(terrain_cell(0, 0), nullptr);
    EXPECT_EQ(terrain_levels(), 1);
    Vec3 p{3, 4, 5};
    terrain_to_map_coords(&p);
    EXPECT_EQ(p.x, 3);
}

TEST_F(TerrainMapTest, TinyMapsAnswerFromTheirFewSamples) {
    load(TestMap::from(
        1, 1, [](int, int) { return 200; }, [](int, int) { return 1; }));
    // With one sample every neighbour is clamped to it, so the whole range from 0 to just under 2
    // has its height.
    EXPECT_EQ(terrain_height(world(TestMap{}, 0.5, 0, 0.5)), 200 * 256);
    EXPECT_EQ(terrain_height(world(TestMap{}, 1.99, 0, 1.99)), 200 * 256);
    EXPECT_EQ(terrain_height(world(TestMap{}, 2.0, 0, 0.5)), TERRAIN_OFF_MAP);
}

TEST_F(TerrainMapTest, BadMapsAreFreedAndTheCurrentMapStays) {
    TestMap good = sloped(4, 3);
    good.origin[1] = 42;
    load(good);
    const int with_map = allocated_blocks();
    const PayloadBytes header = good.header();
    // Copies the good header and overwrites 32-bit words at the given byte offsets; N is at 0 and
    // M at 4.
    auto with = [&](std::initializer_list<std::pair<int, int32_t>> words) {
        PayloadBytes h = header;
        for (auto [offset, value] : words) std::memcpy(&h[offset], &value, 4);
        return h;
    };
    const PayloadBytes cells = good.cells();
    // Each payload breaks one thing. The two size cases differ in where 32 bits run out: 0x10000 *
    // 0x10001 wraps to 0x10000 already as a cell count, while 0x8000 * 0x10000 still fits unsigned
    // and becomes 0 only when doubled for two bytes a cell.
    struct Case {
        const char* what;
        PayloadBytes payload;
    } cases[] = {
        {"no header", chunk_item_bytes("aPCH", 0, cells)},
        {"a short header", concat({chunk_item_bytes("tPCH", 0, PayloadBytes(header.begin(), header.end() - 1)),
                                   chunk_item_bytes("aPCH", 0, cells)})},
        {"no cells", chunk_item_bytes("tPCH", 0, header)},
        {"one cell short", concat({chunk_item_bytes("tPCH", 0, header),
                                   chunk_item_bytes("aPCH", 0, PayloadBytes(cells.begin(), cells.end() - 2))})},
        {"N of 0", concat({chunk_item_bytes("tPCH", 0, with({{0, 0}})), chunk_item_bytes("aPCH", 0, cells)})},
        {"M below 0", concat({chunk_item_bytes("tPCH", 0, with({{4, -3}})), chunk_item_bytes("aPCH", 0, cells)})},
        {"N x M past 32 bits",
         concat({chunk_item_bytes("tPCH", 0, with({{0, 0x10000}, {4, 0x10001}})), chunk_item_bytes("aPCH", 0, cells)})},
        {"2 N M past 32 bits",
         concat({chunk_item_bytes("tPCH", 0, with({{0, 0x8000}, {4, 0x10000}})), chunk_item_bytes("aPCH", 0, cells)})},
        {"an item running past the payload",
         [&] {
             // The last item keeps its stated size but loses its final byte, so it claims more
             // than the payload holds.
             PayloadBytes p = good.payload();
             p.resize(p.size() - 1);
             return p;
         }()},
    };
    for (const Case& c : cases) {
        terrain_load_map(records.make("Cptc", 0, c.payload));
        // An equal count means the rejected map left no block behind and the good one was not
        // freed. The queries below check that the good map still answers.
        EXPECT_EQ(allocated_blocks(), with_map) << c.what;
        EXPECT_EQ(terrain_origin().y, 42) << c.what;
        EXPECT_EQ(terrain_samples_per_line(), 4) << c.what;
        EXPECT_EQ(terrain_height(world(good, 1, 0, 1)), 256 * good.heights[1 * 4 + 1]) << c.what;
    }
}

TEST_F(TerrainMapTest, ALaterMapReplacesTheFirstAndFreesIt) {
    load(sloped(4, 3));
    const int one_map = allocated_blocks();
    TestMap second = TestMap::from(
        9, 9, [](int, int) { return 3; }, [](int, int) { return 2; });
    second.origin[0] = 5 * ONE;
    second.levels = 3;
    load(second);
    // Blocks are counted, not bytes, so the totals match although the second map has 81 samples
    // and the first 12.
    EXPECT_EQ(allocated_blocks(), one_map);
    EXPECT_EQ(terrain_line_count(), 9);
    EXPECT_EQ(terrain_levels(), 3);
    // x is 5.5 cells in the world and the origin 5, so this asks at 0.5, 0.5 on the new map.
    EXPECT_EQ(terrain_height({5 * ONE + ONE / 2, 0, ONE / 2}), 3 * 256);
    terrain_shutdown();
    EXPECT_EQ(allocated_blocks(), baseline - 2);  // the map, the tables and the buffers went
    // Sets the terrain code up again so that TearDown's shutdown has something to match.
    terrain_init();
}

TEST_F(TerrainMapTest, LevelCountsAreClampedToOneToFive) {
    for (auto [stored, drawn] : {std::pair{0, 1}, {1, 1}, {3, 3}, {5, 5}, {6, 5}, {1000, 5}, {-7, 1}}) {
        TestMap map = sloped(3, 3);
        map.levels = stored;
        // Each load replaces the previous map, so the level count must come from the new header
        // and not linger from the last one.
        load(map);
        EXPECT_EQ(terrain_levels(), drawn) << stored;
    }
}

// The map hands over its course words and items as they are; what the
// course keeps of them is the course code's (tests/game/tag_table_test.cpp).
TEST_F(TerrainMapTest, TheCourseWordsAndItemsAreHandedOverAsTheyAre) {
    EXPECT_EQ(terrain_course(), nullptr);
    TestMap map = sloped(4, 4);
    map.course_base = 7 * ONE;
    for (int i = 0; i < 3; ++i) {
        map.points.push_back({i * ONE, 2 * ONE, ONE, 0, ONE / 2 + i});
        for (int w = 0; w < 6; ++w) map.edges.push_back(i * 100 + w);
    }
    // Deliberately more than the 3 points supplied: the loader passes the stored count on without
    // checking it against the item's size, so users of the record must compare it with
    // point_bytes.
    map.point_count = 9;
    load(map);
    const CourseRecord* course = terrain_course();
    ASSERT_NE(course, nullptr);
    EXPECT_EQ(course->point_count, 9u);
    EXPECT_EQ(course->base, 7 * ONE);
    EXPECT_EQ(course->point_bytes, 3u * 20);  // five words a point
    EXPECT_EQ(course->edge_bytes, 3u * 24);   // six words an edge
    ASSERT_NE(course->edges, nullptr);
    // The third edge starts at byte 48 and its first word is 2 * 100 + 0. It is read as
    // little-endian because the items are handed over as raw bytes.
    EXPECT_EQ(load_le_i32(course->edges + 2 * 24), 200);

    load(sloped(4, 4));  // a map without course items
    // With a map loaded the course record exists even without course items; the missing items show
    // as null pointers, so both levels need checking.
    ASSERT_NE(terrain_course(), nullptr);
    EXPECT_EQ(terrain_course()->points, nullptr);
    EXPECT_EQ(terrain_course()->edges, nullptr);
}

}  // namespace
