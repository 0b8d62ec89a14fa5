/*
 * Exercises the camera list, the current camera's matrices and the vertex projection, in fixed
 * point where ONE is 65536. Most camera calls take no camera argument and act on the one last
 * selected, so a test creates and selects a camera before it moves or queries it. The projection
 * tests need no camera: they pass their own matrix and depend on the selected build for centre and
 * focal length. Both the list and the build are global state, which the fixture resets around each
 * test.
 */
#include "render/view/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/build/build_settings.h"
#include "render/view/view.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// Exact integer comparison with no tolerance. Checks that use it demand bit-identical results;
// where two routes may round differently, the tests use EXPECT_NEAR instead.
bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool same(const Mat43& a, const Mat43& b) {
    for (int k = 0; k < 3; ++k) {
        if (!same(a.row[k], b.row[k])) return false;
    }
    return same(a.position, b.position);
}

class CameraTest : public ::testing::Test {
protected:
    // Resetting before as well as after means a test starts at build 0 with an empty list, so the
    // first camera_create gives id 0 whatever ran earlier.
    void SetUp() override {
        build_select_index(0);
        camera_reset_list();
    }
    void TearDown() override {
        build_select_index(0);
        camera_reset_list();
    }
    // Creates a camera and makes it the target of the calls that take no camera. The returned
    // pointer lets a test look directly at the matrices those calls change.
    Camera* make_current() { return camera_select(camera_create()); }

    // world_to_camera is exactly the rigid inverse of camera_to_world.
    static void expect_invariant(const Camera& c) {
        // The inverse is recomputed from camera_to_world and must match the stored one to the last
        // bit. A setter that updated one matrix and not the other, or left the separate position
        // field behind, fails here.
        Mat43 inverse;
        mat43_invert_rigid(c.camera_to_world, &inverse);
        EXPECT_TRUE(same(inverse, c.world_to_camera));
        EXPECT_TRUE(same(c.position, c.camera_to_world.position));
    }
};

TEST_F(CameraTest, CreateFindAndSelect) {
    EXPECT_EQ(camera_find(0), nullptr);  // empty list
    EXPECT_EQ(camera_create(), 0);
    EXPECT_EQ(camera_create(), 1);
    Camera* first = camera_find(0);
    Camera* second = camera_find(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(camera_find(2), nullptr);
    // 257 is 0x101, so its low byte is 1 and the second camera is found.
    EXPECT_EQ(camera_find(256 + 1), second);  // the low byte counts
    EXPECT_EQ(camera_find(CAMERA_NO_ID), nullptr);
    EXPECT_EQ(camera_select(1), second);
    EXPECT_EQ(camera_select(9), nullptr);

    Mat43 identity;
    mat43_identity(&identity);
    EXPECT_TRUE(same(first->camera_to_world, identity));
    EXPECT_TRUE(same(first->world_to_camera, identity));
}

TEST_F(CameraTest, IdsWrapAfter255AndFindTakesTheFirst) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(camera_create(), i);
    EXPECT_EQ(camera_create(), 0);  // the 257th
    Camera* found = camera_find(0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->prev, nullptr);
    // Walks from the head to prove that the 257th camera is a new record at the tail. It shares id
    // 0 with the head, so a lookup by id returns the older one and the newer is reached through
    // the links.
    Camera* tail = found;
    int count = 1;
    while (tail->next) {
        tail = tail->next;
        ++count;
    }
    EXPECT_EQ(count, 257);
    EXPECT_EQ(tail->id, 0);
    EXPECT_NE(tail, found);
}

TEST_F(CameraTest, ExhaustedPoolGivesNoIdAndResetStartsAgain) {
    for (int i = 0; i < CAMERA_RECORDS; ++i) ASSERT_NE(camera_create(), CAMERA_NO_ID);
    EXPECT_EQ(camera_create(), CAMERA_NO_ID);
    camera_reset_list();
    EXPECT_EQ(camera_find(0), nullptr);
    EXPECT_EQ(camera_create(), 0);
    // TearDown still calls camera_reset_list after this, so a reset has to work on a list that was
    // already shut down.
    camera_shutdown();
}

TEST_F(CameraTest, PositionAnglesAndStrafeKeepTheInverse) {
    Camera* c = make_current();
    ASSERT_NE(c, nullptr);
    const Vec3 p = {10 * ONE, -2 * ONE, 300 * ONE};
    camera_set_position(p);
    expect_invariant(*c);
    // A yaw of 5000 is more than one turn of 4096 steps. The getter must return 5000 and not the
    // equivalent 904.
    camera_set_angles(5000, 200, -300);
    expect_invariant(*c);
    Vec3 got;
    camera_get_position(&got);
    EXPECT_TRUE(same(got, p));  // turning keeps the position
    Angle yaw, pitch, roll;
    camera_get_angles(&yaw, &pitch, &roll);
    EXPECT_EQ(yaw, 5000);  // stored as given
    EXPECT_EQ(pitch, 200);
    EXPECT_EQ(roll, -300);

    // Copies are needed because the strafes below change the camera in place. A zero strafe must
    // reproduce both matrices exactly, without rounding drift.
    const Mat43 before_view = c->world_to_camera;
    const Mat43 before_world = c->camera_to_world;
    camera_strafe(0, 0);
    EXPECT_TRUE(same(c->world_to_camera, before_view));
    EXPECT_TRUE(same(c->camera_to_world, before_world));

    camera_strafe(3 * ONE, -ONE);
    expect_invariant(*c);
    Vec3 want;
    // Strafing follows the camera's own axes, not the world's: 3 units along row 0 (right), then
    // -1 along row 1 (up), both taken from the orientation before the move.
    vec3_add_scaled(p, before_world.row[0], 3 * ONE, &want);
    vec3_add_scaled(want, before_world.row[1], -ONE, &want);
    camera_get_position(&got);
    EXPECT_TRUE(same(got, want));
    EXPECT_TRUE(same(c->camera_to_world.row[0], before_world.row[0]));  // orientation unchanged
}

TEST_F(CameraTest, AxesMatricesAndViewConversions) {
    Camera* c = make_current();
    // 1024 is a quarter of the 4096-step turn, which keeps the axes at exact ones and zeros and
    // allows exact comparison below.
    camera_set_angles(1024, 0, 0);  // forward turns to +x
    camera_set_position({10 * ONE, 0, 0});
    Vec3 axis;
    camera_get_axis(2, &axis);
    EXPECT_TRUE(same(axis, {ONE, 0, 0}));
    camera_get_axis(0, &axis);
    EXPECT_TRUE(same(axis, {0, 0, -ONE}));
    // Index 3 selects the position, following the three orientation rows 0 to 2.
    camera_get_axis(3, &axis);
    EXPECT_TRUE(same(axis, {10 * ONE, 0, 0}));
    camera_strafe(2 * ONE, ONE);  // right is (0, 0, -1), up (0, 1, 0)
    camera_get_position(&axis);
    EXPECT_TRUE(same(axis, {10 * ONE, ONE, -2 * ONE}));

    Mat43 view, world;
    camera_copy_view_matrix(&view);
    camera_copy_world_matrix(&world);
    EXPECT_TRUE(same(view, c->world_to_camera));
    EXPECT_TRUE(same(world, c->camera_to_world));

    Vec3 v;
    camera_rotate_to_view({ONE, 0, 0}, &v);  // world +x is straight ahead
    EXPECT_TRUE(same(v, {0, 0, ONE}));
    // Relative to the camera at (10, 1, -2) the point is (5, 0, 0). Forward is world +x, so it
    // lies 5 units straight ahead.
    camera_point_to_view({15 * ONE, ONE, -2 * ONE}, &v);
    EXPECT_TRUE(same(v, {0, 0, 5 * ONE}));
    // The offsets are 3 units in x and 4 in z, and the 998 units in y do not count. The expected
    // 333376 is about 5.09 units where the exact length is 5 (327680), so the distance is an
    // approximation and the test pins its exact value.
    EXPECT_EQ(camera_distance({10 * ONE + 196608, 999 * ONE, -2 * ONE + 262144}), 333376);

    Mat43 object;
    mat33_from_angles(100, 200, 300, &object);
    object.position = {ONE, 2 * ONE, 3 * ONE};
    Mat43 to_camera;
    camera_to_view(object, &to_camera);
    // The object's rows are directions, so they go through the view rotation alone; its position
    // also takes the view translation.
    for (int k = 0; k < 3; ++k) {
        Vec3 row;
        mat33_transform(view, object.row[k], &row);
        EXPECT_TRUE(same(row, to_camera.row[k])) << k;
    }
    Vec3 pos;
    mat43_transform(view, object.position, &pos);
    EXPECT_TRUE(same(pos, to_camera.position));
    // A point of the object lands where the world point lands.
    Vec3 local = {ONE / 2, -ONE, 4 * ONE}, in_world, direct, via_world;
    mat43_transform(to_camera, local, &direct);
    mat43_transform(object, local, &in_world);
    camera_point_to_view(in_world, &via_world);
    // One route rounds once while combining the matrices, the other after the world step, so they
    // may differ by a few 1/65536 steps.
    EXPECT_NEAR(direct.x, via_world.x, 4);
    EXPECT_NEAR(direct.z, via_world.z, 4);
}

TEST_F(CameraTest, OnAxisPointsProjectToTheCentreInEveryBuild) {
    for (int b = 0; b < BUILD_COUNT; ++b) {
        build_select_index(b);
        Mat43 m;
        mat43_identity(&m);
        m.position = {0, 0, 5 * ONE};
        // With the 5-unit translation the depths become 5 and 25. x and y are zero, so the
        // division adds nothing to the centre, and out.z keeps the view depth itself.
        const Vec3 in[2] = {{0, 0, 0}, {0, 0, 20 * ONE}};
        Vec3 scratch[2], out[2];
        uint8_t codes[2];
        camera_project_vertices(m, in, scratch, out, codes, 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(out[i].x, build->projection_centre_x * ONE) << build->program_name;
            EXPECT_EQ(out[i].y, build->projection_centre_y * ONE) << build->program_name;
            EXPECT_EQ(codes[i], VIS_IN);
        }
        EXPECT_EQ(out[0].z, 5 * ONE);
        EXPECT_EQ(out[1].z, 25 * ONE);
    }
}

TEST_F(CameraTest, NearLimitAndScreenBounds) {
    // plain is the code expected from camera_project_vertices, bounded the one from the variant
    // that also tests the screen bounds. A point at or before the near limit gets VIS_NEAR from
    // both.
    struct Case {
        int build_index;
        Vec3 point;
        uint8_t plain, bounded;
    };
    // The near limit is inclusive: depth 2048 (1/32 unit) is refused and 2049 passes. In the side
    // cases z is one unit, so x / z is simply x. 360 * ONE / 320 is exactly 73728 and counts as
    // off, while 359 * ONE / 320 truncates to 73523 and stays in.
    const Case cases[] = {
        {0, {0, 0, 2048}, VIS_NEAR, VIS_NEAR},           {0, {0, 0, 2049}, VIS_IN, VIS_IN},
        {0, {0, 0, -ONE}, VIS_NEAR, VIS_NEAR},           {0, {ONE, 0, 2049}, VIS_IN, VIS_OFF},  // far off to the side
        {0, {359 * ONE / 320, 0, ONE}, VIS_IN, VIS_IN},                                         // x = 359.0
        {0, {360 * ONE / 320, 0, ONE}, VIS_IN, VIS_OFF},                                        // x = 360.0
        {0, {0, -199 * ONE / 320, ONE}, VIS_IN, VIS_IN}, {0, {0, 200 * ONE / 320, ONE}, VIS_IN, VIS_OFF},
        {1, {179 * ONE / 160, 0, ONE}, VIS_IN, VIS_IN},  {1, {180 * ONE / 160, 0, ONE}, VIS_IN, VIS_OFF},
        {3, {0, 99 * ONE / 160, ONE}, VIS_IN, VIS_IN},   {3, {0, -100 * ONE / 160, ONE}, VIS_IN, VIS_OFF},
    };
    Mat43 m;
    mat43_identity(&m);
    for (const Case& c : cases) {
        build_select_index(c.build_index);
        Vec3 scratch[1], out[1];
        uint8_t code = 0xEE;
        camera_project_vertices(m, &c.point, scratch, out, &code, 1);
        EXPECT_EQ(code, c.plain) << c.build_index << " " << c.point.x << "," << c.point.y << "," << c.point.z;
        camera_project_vertices_bounded(m, &c.point, scratch, out, &code, 1);
        EXPECT_EQ(code, c.bounded) << c.build_index << " " << c.point.x << "," << c.point.y << "," << c.point.z;
    }
}

TEST_F(CameraTest, ZeroPointsWritesNothing) {
    Mat43 m;
    mat43_identity(&m);
    const Vec3 in[1] = {{0, 0, ONE}};
    // The 7s and 0xEE are markers. The input point lies in front of the camera, so a loop that ran
    // even once would overwrite them; a negative count must behave like zero.
    Vec3 scratch[1] = {{7, 7, 7}}, out[1] = {{7, 7, 7}};
    uint8_t codes[1] = {0xEE};
    camera_project_vertices(m, in, scratch, out, codes, 0);
    camera_project_vertices_bounded(m, in, scratch, out, codes, -3);
    EXPECT_EQ(scratch[0].x, 7);
    EXPECT_EQ(out[0].x, 7);
    EXPECT_EQ(codes[0], 0xEE);
}

// The translation is folded into the points through the transpose, so the
// result is (in + pos R^T) R: the full transform as far as the table's
// rotations are orthonormal. Then cx + F x / z and cy - F y / z.
TEST_F(CameraTest, ProjectionSweepAgainstDouble) {
    std::mt19937 gen(12);
    std::uniform_int_distribution<Angle> a(0, 4095);
    std::uniform_int_distribution<int32_t> d(-20 * ONE, 20 * ONE);
    for (int b : {0, 1}) {
        build_select_index(b);
        Mat43 m;
        mat33_from_angles(a(gen), a(gen), a(gen), &m);
        // Inputs reach at most 20 * sqrt(3), about 34.6 units, from the object's origin. With the
        // origin 60 deep, depths stay above roughly 25 units, well past the near limit, so VIS_IN
        // can be expected throughout.
        m.position = {d(gen), d(gen), 60 * ONE};
        double r[3][3], pos[3] = {double(m.position.x), double(m.position.y), double(m.position.z)};
        for (int k = 0; k < 3; ++k) {
            r[k][0] = m.row[k].x / 65536.0;
            r[k][1] = m.row[k].y / 65536.0;
            r[k][2] = m.row[k].z / 65536.0;
        }
        double o[3];
        // Dotting the position with row k multiplies by the transpose, which carries the
        // translation into the object's own space. It can then be added to a point before the
        // rotation.
        for (int k = 0; k < 3; ++k) o[k] = pos[0] * r[k][0] + pos[1] * r[k][1] + pos[2] * r[k][2];
        Vec3 in[256], scratch[256], out[256];
        uint8_t codes[256];
        for (Vec3& p : in) p = {d(gen), d(gen), d(gen)};
        camera_project_vertices(m, in, scratch, out, codes, 256);
        const double f = build->focal_length;
        for (int i = 0; i < 256; ++i) {
            const double q[3] = {in[i].x + o[0], in[i].y + o[1], in[i].z + o[2]};
            double v[3];
            // Here the sum runs down column k, which is the forward rotation.
            for (int k = 0; k < 3; ++k) v[k] = q[0] * r[0][k] + q[1] * r[1][k] + q[2] * r[2][k];
            ASSERT_NEAR(out[i].z, v[2], 8) << i;
            ASSERT_EQ(codes[i], VIS_IN);
            ASSERT_NEAR(out[i].x / 65536.0, build->projection_centre_x + f * v[0] / v[2], 0.01) << i;
            ASSERT_NEAR(out[i].y / 65536.0, build->projection_centre_y - f * v[1] / v[2], 0.01) << i;
            Vec3 full;
            mat43_transform(m, in[i], &full);
            // The allowance is 0.26 units, far wider than the 8 steps above, because
            // mat43_transform adds the translation directly while the projection sends it through
            // the transpose and back.
            ASSERT_NEAR(out[i].z, full.z, 0.004 * 65536 * 65) << i;  // within the rotation's error
        }
    }
}

}  // namespace
