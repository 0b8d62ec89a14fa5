// Standing objects upright at a position: on the ground, above it, or
// where they are.
#include "world/objects/place.h"

#include <gtest/gtest.h>

#include "render/terrain/terrain.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/terrain_payloads.h"
#include "world/course/course.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

class PlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        course_reset();
        terrain_init();
        TestMap map = TestMap::from(
            8, 8, [](int x, int z) { return static_cast<uint8_t>(10 * x + 3 * z); }, [](int, int) { return 1; });
        map.origin[0] = -2 * ONE;
        terrain_load_map(records.make("Cptc", 0, map.payload()));
    }
    void TearDown() override {
        course_shutdown();
        terrain_shutdown();
        engine_fixture_teardown();
        records.clear();
    }
    TestRecords records;
};

void expect_upright_facing(const Mat43& m, const Vec3& position, const Vec3& forward) {
    EXPECT_EQ(m.position.x, position.x);
    EXPECT_EQ(m.position.y, position.y);
    EXPECT_EQ(m.position.z, position.z);
    EXPECT_EQ(m.row[1].x, 0);
    EXPECT_EQ(m.row[1].y, ONE);
    EXPECT_EQ(m.row[1].z, 0);
    // The forward row lies level, along the direction's horizontal part
    // (as long as the maths' quick normalisation makes it).
    EXPECT_EQ(m.row[2].y, 0);
    EXPECT_NEAR(m.row[2].x, forward.x, ONE / 32);
    EXPECT_NEAR(m.row[2].z, forward.z, ONE / 32);
}

TEST_F(PlaceTest, AboveTheGroundTheHeightIsTheTerrainsPlusTheOffset) {
    Vec3 p{ONE / 2, 77 * ONE, 3 * ONE + ONE / 4};
    const Fixed ground = terrain_height(p);
    ASSERT_NE(ground, 0);
    const Vec3 direction{0, ONE / 2, ONE};  // the climb is dropped: the frame stays upright
    Mat43 m{};
    obj_place_above_ground(&p, &direction, &m, ONE / 2);
    EXPECT_EQ(p.y, ground + ONE / 2);
    expect_upright_facing(m, p, Vec3{0, 0, ONE});

    Vec3 q{ONE / 2, -5 * ONE, 3 * ONE + ONE / 4};
    const Vec3 east{ONE, 0, 0};
    obj_place_on_ground(&q, &east, &m);
    EXPECT_EQ(q.y, ground);
    expect_upright_facing(m, q, east);
}

TEST_F(PlaceTest, PlacedWhereItIsThePositionIsKept) {
    const Vec3 p{9 * ONE, 4 * ONE, -3 * ONE};  // off the map, too
    const Vec3 west{-ONE, 0, 0};
    Mat43 m{};
    obj_place_at(&p, &west, &m);
    expect_upright_facing(m, p, west);
}

}  // namespace
