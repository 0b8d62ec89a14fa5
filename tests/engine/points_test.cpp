#include "engine/maths/points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr Fixed ONE = FIX_ONE;

TEST(PointsProject, KnownValue) {
    const Vec3 in[1] = {{ONE, ONE / 2, 2 * ONE}};
    Vec3 out[1];
    ProjectJob job{out, in, {}, 320 * ONE, 1};
    mat33_identity(&job.matrix);
    points_project(job);
    EXPECT_EQ(out[0].x, 160 * ONE);
    EXPECT_EQ(out[0].y, 80 * ONE);
    EXPECT_EQ(out[0].z, 2 * ONE);
}

TEST(PointsProject, SweepAgainstFocalTimesXOverZ) {
    std::mt19937 gen(8);
    std::uniform_int_distribution<int32_t> xy(-50 * ONE, 50 * ONE);
    std::uniform_int_distribution<int32_t> depth(ONE / 4, 400 * ONE);
    Vec3 in[256], out[256];
    for (Vec3& p : in) p = {xy(gen), xy(gen), depth(gen)};
    ProjectJob job{out, in, {}, 320 * ONE, 256};
    mat33_from_angles(0, 0, 0, &job.matrix);
    points_project(job);
    for (int i = 0; i < 256; ++i) {
        const double want_x = 320.0 * in[i].x / in[i].z * 65536;
        const double want_y = 320.0 * in[i].y / in[i].z * 65536;
        if (std::abs(want_x) > 2e9 || std::abs(want_y) > 2e9) continue;
        // fix_div rounds the factor to 1/65536; x * that error stays below
        // |x| / 65536 + 1.
        ASSERT_NEAR(out[i].x, want_x, std::abs(in[i].x) / 65536.0 + 1.5) << i;
        ASSERT_NEAR(out[i].y, want_y, std::abs(in[i].y) / 65536.0 + 1.5) << i;
        ASSERT_EQ(out[i].z, in[i].z);
    }
}

// Points at or behind the eye are not divided by their depth; factors and
// products that do not fit saturate instead of wrapping (a wrapped x could
// land back on the screen).
TEST(PointsProject, NearPointsAndOverflowSaturate) {
    const Vec3 in[] = {{ONE, -ONE, 0},          {ONE, ONE, -ONE},  {0, 0, 0}, {100 * ONE, -100 * ONE, 2049},
                       {100 * ONE, 3 * ONE, 1}, {ONE / 2, 0, 2048}};
    constexpr int N = sizeof(in) / sizeof(in[0]);
    Vec3 out[N];
    ProjectJob job{out, in, {}, 320 * ONE, N};
    mat33_identity(&job.matrix);
    points_project(job);
    EXPECT_EQ(out[0].x, INT32_MAX);  // the factor saturates at 32768.0
    EXPECT_EQ(out[0].y, -INT32_MAX);
    EXPECT_EQ(out[0].z, 0);
    EXPECT_EQ(out[1].x, INT32_MAX);
    EXPECT_EQ(out[1].z, -ONE);
    EXPECT_EQ(out[2].x, 0);
    EXPECT_EQ(out[3].x, INT32_MAX);
    EXPECT_EQ(out[3].y, INT32_MIN);
    EXPECT_EQ(out[4].x, INT32_MAX);
    EXPECT_EQ(out[4].y, INT32_MAX);
    EXPECT_EQ(out[5].x, 5120 * ONE);  // still in range: divided as usual
}

}  // namespace
