#include "render/view/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/build/build_settings.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_select_index(0);
        view_build_reciprocal_table();
    }
    void TearDown() override { build_select_index(0); }
};

TEST_F(ViewTest, ReciprocalTableIsTheRoundedQuotient) {
    for (int i = 0; i < RECIPROCAL_TABLE_ENTRIES; ++i) {
        const long double want = std::nearbyint(268435456.0L / (2048 + i));
        ASSERT_EQ(reciprocal_table[i], static_cast<Fixed>(want)) << i;
    }
    EXPECT_EQ(reciprocal_table[0], 131072);
    EXPECT_EQ(reciprocal_table[2047], 65552);
}

TEST_F(ViewTest, NearLimitWritesNothing) {
    Vec3 screen = {7, 8, 9};
    Fixed size = 5;
    EXPECT_EQ(view_project_point(ONE, &size, {ONE, ONE, 1024}, &screen), VIS_NEAR);
    EXPECT_EQ(view_project_point(ONE, &size, {ONE, ONE, -ONE}, &screen), VIS_NEAR);
    EXPECT_EQ(screen.x, 7);
    EXPECT_EQ(screen.y, 8);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(view_project_point(ONE, &size, {100, 0, 1025}, &screen), VIEW_POINT_PROJECTED);
    // Mantissa 2050 with shift -1: f = 130944 << 1, t = f*100 * 5/128.
    EXPECT_EQ(screen.x, 320 * ONE + 2 * ((261888 * 100 >> 5) + (261888 * 100 >> 7)));
    EXPECT_EQ(screen.z, 9);  // only x and y are screen values
}

TEST_F(ViewTest, MantissasAtTheDepthsOfTheShiftSteps) {
    struct Case {
        Fixed z;
        Fixed f;  // the reciprocal after the shift
    };
    const Case cases[] = {{65535, 65552 >> 4}, {65536, 131072 >> 5}, {1 << 24, 131072 >> 13}, {2048, 131072}};
    for (const Case& c : cases) {
        Vec3 screen;
        Fixed size;
        ASSERT_EQ(view_project_point(ONE, &size, {ONE, -ONE, c.z}, &screen), 0);
        const int64_t u = int64_t{c.f} * (ONE >> 6);
        const int64_t t = 2 * u + (u >> 1);
        EXPECT_EQ(size, 2 * t) << c.z;
        EXPECT_EQ(screen.x, 320 * ONE + 2 * t) << c.z;
        EXPECT_EQ(screen.y, 160 * ONE + 2 * t) << c.z;
    }
    Vec3 screen;
    Fixed size;
    view_project_point(ONE, &size, {ONE, ONE, ONE}, &screen);  // F * v / z exactly here
    EXPECT_EQ(screen.x, 640 * ONE);
    EXPECT_EQ(screen.y, -160 * ONE);
    EXPECT_EQ(size, 320 * ONE);
    view_project_point(1 << 24, &size, {0, 0, 1 << 24}, &screen);
    EXPECT_EQ(size, 320 * ONE);
}

// Within the error of the method: the depth keeps a 12-bit mantissa (up to
// 1/2048 off), the reciprocal shifted down to f (about 2^28 / z) is an
// integer, large values lose their low six bits, and each product drops a
// raw unit or two.
TEST_F(ViewTest, EveryBuildGivesFocalTimesValueOverDepth) {
    std::mt19937 gen(13);
    std::uniform_int_distribution<int32_t> value(-30 * ONE, 30 * ONE);
    std::uniform_int_distribution<int32_t> depth(ONE / 8, 3000 * ONE);
    for (int b = 0; b < BUILD_COUNT; ++b) {
        build_select_index(b);
        const double focal = build->focal_length;
        const double doubling = focal / 160;
        for (int i = 0; i < 5000; ++i) {
            const Vec3 p = {value(gen), value(gen), depth(gen)};
            const Fixed radius = std::abs(value(gen));
            Vec3 screen;
            Fixed size;
            ASSERT_EQ(view_project_point(radius, &size, p, &screen), 0);
            const double scale = focal * 65536.0 / p.z;
            const double f = 268435456.0 / p.z;
            const auto near = [&](double got, Fixed v) {
                const double want = scale * v;
                const double rel = 1e-4 + 1.0 / 2048 + 1.0 / f + (std::abs(v) >= 8192 ? 64.0 / std::abs(v) : 0.0);
                return std::abs(got - want) <= std::abs(want) * rel + 4 * doubling;
            };
            ASSERT_TRUE(near(screen.x - build->projection_centre_x * 65536.0, p.x)) << b << " " << i;
            ASSERT_TRUE(near(build->projection_centre_y * 65536.0 - screen.y, p.y)) << b << " " << i;
            ASSERT_TRUE(near(size, radius)) << b << " " << i;
        }
    }
}

// Close to the eye f * v no longer fits in 32 bits: the results saturate.
TEST_F(ViewTest, LargeProjectionsSaturate) {
    Vec3 screen;
    Fixed size;
    ASSERT_EQ(view_project_point(INT32_MAX, &size, {INT32_MAX, INT32_MAX, 1025}, &screen), 0);
    EXPECT_EQ(screen.x, INT32_MAX);
    EXPECT_EQ(screen.y, INT32_MIN);
    EXPECT_EQ(size, INT32_MAX);
    ASSERT_EQ(view_project_point(0, &size, {INT32_MIN, INT32_MIN, 1025}, &screen), 0);
    EXPECT_EQ(screen.x, INT32_MIN);
    EXPECT_EQ(screen.y, INT32_MAX);
}

TEST_F(ViewTest, SphereTests) {
    struct Case {
        Vec3 centre;
        Fixed radius;
        uint8_t strict, lenient;
    };
    const Case cases[] = {
        {{0, 0, -ONE / 2}, ONE, VIS_NEAR, VIS_IN},  // b = 0.5 for the lenient test
        {{0, 0, 1024}, 0, VIS_NEAR, VIS_NEAR},
        {{0, 0, 1025}, 0, VIS_IN, VIS_IN},
        {{0, 0, 10 * ONE}, ONE, VIS_IN, VIS_IN},
        {{12 * ONE, 0, 10 * ONE}, ONE, VIS_OFF, VIS_IN},  // x - r = 11 > 10, not > 11
        {{13 * ONE, 0, 10 * ONE}, ONE, VIS_OFF, VIS_OFF},
        {{11 * ONE, 0, 10 * ONE}, ONE, VIS_IN, VIS_IN},
        {{-11 * ONE - 1, 0, 10 * ONE}, ONE, VIS_OFF, VIS_IN},  // lenient b = 11
        {{0, 11 * ONE / 2, 10 * ONE}, ONE, VIS_IN, VIS_IN},    // 2y - 2r = 9
        {{0, 61 * ONE / 10, 10 * ONE}, ONE, VIS_OFF, VIS_IN},  // 10.2 > 10, not > 11
        {{0, -61 * ONE / 10, 10 * ONE}, ONE, VIS_OFF, VIS_IN},
        {{0, -7 * ONE, 10 * ONE}, ONE, VIS_OFF, VIS_OFF},
        // Sums beyond 32 bits are compared as they are: 2y = -2^32 would
        // wrap to 0, and z + r to a negative depth.
        {{0, INT32_MIN, 10 * ONE}, ONE, VIS_OFF, VIS_OFF},
        {{INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX, VIS_IN, VIS_IN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view_sphere_visible(c.centre, c.radius), c.strict)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
        EXPECT_EQ(view_sphere_visible_lenient(c.centre, c.radius), c.lenient)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
    }
}

TEST_F(ViewTest, SpriteSizes) {
    const Vec3 points[2] = {{0, 0, 2 * ONE}, {5, 5, 0}};
    const SpriteSizeEntry entries[4] = {{0, ONE}, {0, 3 * ONE}, {1, ONE}, {2, ONE}};
    Fixed out[4] = {-1, -1, -1, -1};
    view_project_sizes(points, 2, entries, out, 4);
    EXPECT_EQ(out[0], 80 * ONE);
    EXPECT_EQ(out[1], 240 * ONE);
    EXPECT_EQ(out[2], 0);  // depth 0: no size
    EXPECT_EQ(out[3], 0);  // vertex 2 does not exist
    Fixed untouched[1] = {-1};
    view_project_sizes(points, 2, entries, untouched, 0);
    view_project_sizes(points, 2, entries, untouched, -1);
    EXPECT_EQ(untouched[0], -1);
    view_project_sizes(points, 0, entries, out, 1);
    EXPECT_EQ(out[0], 0);
}

// Depths at, behind and just beyond the near limit of 1/32.
TEST_F(ViewTest, SpriteSizesAtTheNearLimit) {
    const Vec3 points[4] = {{0, 0, 2048}, {0, 0, -ONE}, {0, 0, 2049}, {0, 0, INT32_MIN}};
    const SpriteSizeEntry entries[4] = {{0, ONE}, {1, ONE}, {2, 1}, {3, ONE}};
    Fixed out[4] = {-1, -1, -1, -1};
    view_project_sizes(points, 4, entries, out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], fix_div(1, 2049) * 160);
    EXPECT_EQ(out[3], 0);
}

}  // namespace
