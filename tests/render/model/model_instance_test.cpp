// Instances: level of detail, fade and transform limits, the sphere test
// and projection, the under-the-aim test, sectors, the depth order and the
// material animation.
#include "render/model/model_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/pool.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_order.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"
#include "tests/support/model_fixture.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

class ModelInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        model_world_reset(0);
        tower = load_model(read_kit_model("tower"), 1);
        far = load_model(read_kit_model("radar_station_far"), 2);
        ASSERT_NE(tower, &MODEL_EMPTY);
    }
    void TearDown() override { model_world_teardown(); }
    const ModelHeader* tower = nullptr;
    const ModelHeader* far = nullptr;
};

TEST_F(ModelInstanceTest, SetUpLeavesTheDocumentedValues) {
    ModelInstance inst;
    model_init_instance(&inst, tower, nullptr, ONE);
    EXPECT_EQ(inst.model, tower);
    EXPECT_EQ(inst.lod_distance, LOD_DISTANCE_NONE);
    EXPECT_EQ(inst.world_centre.x, 255 * ONE);
    EXPECT_EQ(inst.view_centre.z, 255 * ONE);
    EXPECT_EQ(inst.distance, 0x7FFFFFFF);
    EXPECT_EQ(inst.radius, tower->radii[0]);
    EXPECT_EQ(inst.frame_height, 2 * tower->vertex_lists[0]->v[0].y);
    EXPECT_NE(inst.near_material_states, nullptr);  // the blinking light
    EXPECT_TRUE(inst.flags & INSTANCE_ANIMATED_MATERIALS);
    model_release_anim_state(&inst);
    EXPECT_EQ(inst.near_material_states, nullptr);
}

// 640-wide builds double the distance they are given; 0 or no far model
// never switches.
TEST_F(ModelInstanceTest, LevelOfDetailDistances) {
    struct Case {
        int build_index;
        bool with_far;
        Fixed given;
        Fixed want;
    } cases[] = {{0, true, ONE, 2 * ONE},
                 {1, true, ONE, ONE},
                 {0, true, 0, LOD_DISTANCE_NONE},
                 {0, false, ONE, LOD_DISTANCE_NONE},
                 {0, true, 0x7FFFFFFF, 0x7FFFFFFF}};
    for (const Case& c : cases) {
        build_select_index(c.build_index);
        ModelInstance inst;
        model_init_instance(&inst, tower, c.with_far ? far : nullptr, c.given);
        EXPECT_EQ(inst.lod_distance, c.want) << c.build_index << " " << c.given;
        model_release_anim_state(&inst);
    }
}

TEST_F(ModelInstanceTest, TheFarModelShowsBeyondTheDistance) {
    ModelInstance inst;
    place_instance(&inst, tower, {0, 0, 2 * ONE}, 0, far, ONE / 2);  // switches beyond 1.0
    uint8_t aim = 0;
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    EXPECT_EQ(inst.model, far);
    EXPECT_EQ(inst.material_states, inst.far_material_states);
    inst.distance = ONE;  // exactly the distance: still near
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    EXPECT_EQ(inst.model, tower);
    EXPECT_EQ(inst.material_states, inst.near_material_states);
    model_release_anim_state(&inst);
}

// Fade: distance range + 1.0 is level 8 (not drawn), just below is 7.
TEST_F(ModelInstanceTest, FadeLevels) {
    struct Case {
        Fixed beyond;
        int level;
        uint8_t drawn;
    } cases[] = {{0, 0, 1}, {ONE / 8, 1, 1}, {ONE - 1, 7, 1}, {ONE, 8, 0}, {-ONE, 0, 1}};
    for (const Case& c : cases) {
        ModelInstance inst;
        place_instance(&inst, tower, {0, 0, 2 * ONE});
        inst.distance = MODEL_DRAW_RANGE + c.beyond;
        uint8_t aim = 0;
        EXPECT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), c.drawn) << c.beyond;
        EXPECT_EQ(inst.fade_level, c.level) << c.beyond;
        model_release_anim_state(&inst);
    }
}

// The view centre follows objects up to 5.0 units (8.0 for the far form):
// the last distance at or below the limit updates it, the next does not.
TEST_F(ModelInstanceTest, TransformLimits) {
    const Fixed centre_z = tower->vertex_lists[0]->v[0].z;
    for (auto [far_form, limit] : {std::pair{false, TRANSFORM_LIMIT}, {true, TRANSFORM_LIMIT_FAR}}) {
        Fixed z = limit - limit / 16;
        while (camera_distance({0, 0, z + 1}) <= limit) ++z;
        for (Fixed at : {z, z + 1}) {
            ModelInstance inst;
            model_init_instance(&inst, tower, nullptr, 0);
            model_set_position({0, 0, at - centre_z}, &inst);
            if (far_form) model_update_transform_far(&inst);
            else model_update_transform(&inst);
            EXPECT_EQ(inst.distance <= limit, at == z);
            EXPECT_EQ(inst.view_centre.z == 255 * ONE, at != z) << limit << " at " << at;
            model_release_anim_state(&inst);
        }
    }
}

// A centre at the near limit inside a big sphere: drawn, but there is no
// projected centre, so nothing is under the aim.
TEST_F(ModelInstanceTest, UnderTheAim) {
    ModelInstance inst;
    place_instance(&inst, tower, {0, 0, 2 * ONE});
    uint8_t aim = 9;
    // The tower's centre projects above the aim point; move it onto it.
    inst.view_centre = {0, (160 - 120) * 2 * ONE / 320, 2 * ONE};
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    EXPECT_EQ(aim, 1);
    inst.view_centre = {3 * ONE, 0, 3 * ONE};  // the right edge: far from the aim
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    EXPECT_EQ(aim, 0);
    inst.view_centre = {0, 0, 512};
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    EXPECT_EQ(aim, 0);
    EXPECT_EQ(render_buffers.projected_radius, 0);
    model_release_anim_state(&inst);
}

TEST_F(ModelInstanceTest, FramesPastTheModelsAreIgnored) {
    const ModelHeader* mill = load_model(read_kit_model("windmill"), 3);
    ModelInstance inst;
    model_init_instance(&inst, mill, nullptr, 0);
    model_set_frame(&inst, 3);
    EXPECT_EQ(inst.frame, 3);
    EXPECT_EQ(inst.radius, mill->radii[3]);
    model_set_frame(&inst, 4);
    model_set_frame(&inst, -1);
    EXPECT_EQ(inst.frame, 3);
    // A one-frame far model shows its frame 0 for frame 3.
    model_switch_model(&inst, mill, far, ONE);
    EXPECT_EQ(inst.frame, 0);
    model_set_frame(&inst, 2);
    inst.model = far;
    Vec3 gun;
    model_gun_point(&inst, 1, &gun);  // frame 2 of a one-frame model: its frame 0
    EXPECT_EQ(gun.y, far->vertex_lists[0]->v[far->gun_vertex[1]].y);
    model_release_anim_state(&inst);
}

// The pan of an object's looping sound: its direction across the camera's
// view in 256ths of a turn, 64 ahead, 128 right, 0 left, linear in the
// tangent within each eighth of a turn (truncated); behind counts as its
// mirror image in front, and height does not count. The same offsets from
// a camera moved and turned a quarter give the same pans.
TEST_F(ModelInstanceTest, PanIsTheDirectionAcrossTheCamerasView) {
    struct Case {
        Fixed right, up, ahead;
        int32_t pan;
    } cases[] = {
        {0, 0, 2 * ONE, 64},         {0, ONE, 2 * ONE, 64},     {2 * ONE, 0, 0, 128},       {-2 * ONE, 0, 0, 0},
        {0, 0, -2 * ONE, 64},        {2 * ONE, 0, 2 * ONE, 96}, {-2 * ONE, 0, 2 * ONE, 32}, {2 * ONE, 0, -2 * ONE, 96},
        {-2 * ONE, 0, -2 * ONE, 32}, {ONE, 0, 2 * ONE, 80},     {-ONE, 0, -2 * ONE, 48},    {3 * ONE, -ONE, ONE, 118},
        {-3 * ONE, 0, ONE, 10},      {ONE, 0, -3 * ONE, 74},    {-ONE, 0, 3 * ONE, 54},
    };
    const Vec3 centre = tower->vertex_lists[0]->v[0];
    for (Angle yaw : {0, 1024}) {
        camera_set_position({10 * ONE, ONE / 2, -7 * ONE});
        camera_set_angles(yaw, 0, 0);
        Vec3 eye, right, up, ahead;
        camera_get_position(&eye);
        camera_get_axis(0, &right);
        camera_get_axis(1, &up);
        camera_get_axis(2, &ahead);
        for (const Case& c : cases) {
            auto along = [&](Fixed Vec3::*axis) {
                return eye.*axis + fix_mul(c.right, right.*axis) + fix_mul(c.up, up.*axis) +
                       fix_mul(c.ahead, ahead.*axis) - centre.*axis;
            };
            ModelInstance inst;
            model_init_instance(&inst, tower, nullptr, 0);
            model_set_position({along(&Vec3::x), along(&Vec3::y), along(&Vec3::z)}, &inst);
            model_update_transform(&inst);
            ASSERT_EQ(inst.view_centre.x, c.right) << yaw;
            ASSERT_EQ(inst.view_centre.z, c.ahead) << yaw;
            EXPECT_EQ(model_get_pan(&inst), c.pan) << "yaw " << yaw << " right " << c.right << " ahead " << c.ahead;
            model_release_anim_state(&inst);
        }
    }
}

TEST(ModelSector, EyeDirections) {
    struct Case {
        Vec3 e;
        int sector;
    } cases[] = {{{ONE, ONE / 2, ONE}, 1}, {{-ONE, 0, ONE}, 7},      {{0, ONE, ONE}, 0},  {{0, ONE, -ONE}, 2},
                 {{-ONE, ONE, 0}, 3},      {{ONE, ONE, 0}, 1},       {{0, -ONE, ONE}, 4}, {{ONE, -1, -ONE}, 6},
                 {{2 * ONE, -1, ONE}, 5},  {{INT32_MIN, ONE, 0}, 3}, {{0, 0, 0}, 6}};
    for (const Case& c : cases) EXPECT_EQ(model_view_sector(c.e), c.sector) << c.e.x << " " << c.e.y << " " << c.e.z;
}

// The precomputed order of the sector the eye lies in, for the frame shown.
TEST_F(ModelInstanceTest, SectorOrdersFollowTheEye) {
    const ModelHeader* station = load_model(read_kit_model("radar_station"), 4);
    ASSERT_TRUE(station->flags & MODEL_FLAG_SECTOR_ORDERS);
    camera_set_position({0, ONE, 0});
    render_update_light();
    ModelInstance inst;
    place_instance(&inst, station, {0, 0, 2 * ONE});  // seen from -z, above: sector 2
    uint8_t aim = 0;
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    model_sort_faces(&inst);
    EXPECT_EQ(inst.face_order, station->sector_orders[2][0]);
    place_instance(&inst, station, {0, 2 * ONE, 2 * ONE}, 1024);  // turned a quarter, from below
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    model_sort_faces(&inst);
    const int sector = static_cast<int>(inst.face_order - station->sector_orders[0][0]);
    (void)sector;
    bool found = false;
    for (int s = 4; s < 8; ++s) found |= inst.face_order == station->sector_orders[s][0];
    EXPECT_TRUE(found);
}

std::vector<int32_t> sorted_faces(std::vector<int32_t> depths) {
    std::vector<SortPair> pairs;
    for (size_t i = 0; i < depths.size(); ++i) pairs.push_back({depths[i], static_cast<int32_t>(i)});
    if (pairs.size() >= 2) model_sort_pairs(pairs.data(), 0, static_cast<int32_t>(pairs.size()) - 1);
    std::vector<int32_t> faces;
    for (const SortPair& p : pairs) faces.push_back(p.face);
    return faces;
}

TEST(ModelSort, APermutationFarFirst) {
    std::mt19937 rng(11);
    for (int n : {2, 3, 17, 256}) {
        std::vector<int32_t> depths(n);
        for (int32_t& d : depths) d = static_cast<int32_t>(rng() % 50);
        const std::vector<int32_t> order = sorted_faces(depths);
        std::vector<int32_t> seen = order;
        std::sort(seen.begin(), seen.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i);
        for (int i = 1; i < n; ++i) EXPECT_GE(depths[order[i - 1]], depths[order[i]]);
    }
}

// Equal depths come out in the order this exact procedure leaves them.
TEST(ModelSort, EqualDepthsKeepTheProceduresOrder) {
    EXPECT_EQ(sorted_faces({5, 5, 5, 5}), (std::vector<int32_t>{1, 2, 0, 3}));
    EXPECT_EQ(sorted_faces({1, 3, 3, 2, 3}), (std::vector<int32_t>{2, 1, 4, 3, 0}));
}

TEST(ModelSort, FaceDepthsByType) {
    const Vec3 v[4] = {{0, 0, 4}, {0, 0, 8}, {0, 0, 12}, {0, 0, -1}};
    EXPECT_EQ(model_face_depth({0, FACE_QUAD, 0, 0, {0, 1, 2, 2}}, v), 9);
    EXPECT_EQ(model_face_depth({0, FACE_BEAM, 0, 0, {0, 1, 0, 0}}, v), 6);
    EXPECT_EQ(model_face_depth({0, FACE_SPRITE, 0, 0, {3, 0, 0, 0}}, v), -1);
    EXPECT_EQ(model_face_depth({0, 11, 0, 0, {0, 0, 0, 0}}, v), -1);
}

// Faces at depth -1 are left out of the order; depth 0 stays.
TEST_F(ModelInstanceTest, FacesBehindAreLeftOutOfTheOrder) {
    const ModelHeader* m = load_model(read_kit_model("tank"), 5);
    ModelInstance inst;
    place_instance(&inst, m, {0, 0, 2 * ONE});
    uint8_t aim = 0;
    ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
    for (int i = 0; i < render_buffers.vertex_capacity; ++i) render_buffers.vertices[i].z = 0;
    render_buffers.vertices[m->faces[0].vertex[0]].z = -4;  // face 0: (-4 + 0 + 0 + 0) >> 2 = -1
    model_sort_faces(&inst);
    const ModelFaceOrder& order = *inst.face_order;
    int behind = 0;
    for (int i = 0; i < m->face_count; ++i) behind += model_face_depth(m->faces[i], render_buffers.vertices) < 0;
    EXPECT_GT(behind, 0);
    EXPECT_EQ(order.count, m->face_count - behind);  // the rest, at depth 0, stay
    for (int k = 0; k < order.count; ++k) {
        EXPECT_NE(order.face[k], 0);
        EXPECT_GE(model_face_depth(m->faces[order.face[k]], render_buffers.vertices), 0);
    }
}

// --- material animation -----------------------------------------------------------

struct AnimCase {
    const char* what;
    uint32_t kind;
    std::vector<uint16_t> holds;  // kind 2: per frame; kind 6: holds[0] for every frame
    int frames;
    bool back_and_forth;
    uint32_t first;
    std::vector<int> want;  // frame shown at each draw
};

class ModelAnim : public ::testing::Test {
protected:
    void SetUp() override { model_world_reset(0); }
    void TearDown() override { model_world_teardown(); }
};

TEST_F(ModelAnim, Sequences) {
    const AnimCase cases[] = {
        {"hold 0 steps every draw", MATERIAL_COLOUR_ANIM, {0, 0, 0}, 3, false, 0, {1, 2, 0, 1, 2, 0}},
        {"one frame stays", MATERIAL_COLOUR_ANIM, {0}, 1, false, 0, {0, 0, 0}},
        {"four back and forth", MATERIAL_COLOUR_ANIM, {0, 0, 0, 0}, 4, true, 0, {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
        {"holds per frame", MATERIAL_COLOUR_ANIM, {1, 0, 2}, 3, false, 0, {0, 1, 2, 2, 2, 0, 0, 1}},
        {"first frame", MATERIAL_COLOUR_ANIM, {0, 0, 0}, 3, false, 2, {0, 1, 2}},
        {"one frame back and forth", MATERIAL_COLOUR_ANIM, {0}, 1, true, 0, {0, 0, 0}},
        {"texture holds 2", MATERIAL_TEXTURE_ANIM, {2}, 3, false, 0, {0, 0, 1, 1, 1, 2, 2, 2, 0}},
        {"texture back and forth", MATERIAL_TEXTURE_ANIM, {0}, 3, true, 0, {1, 2, 1, 0, 1, 2}},
    };
    for (const AnimCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ModelColourFrame> colours;
        for (int k = 0; k < c.frames; ++k) colours.push_back({c.holds[std::min<size_t>(k, c.holds.size() - 1)], 1});
        const ModelColourList list = {c.frames, colours.data()};
        ModelMaterial m{};
        m.word0 = c.kind;
        if (c.kind == MATERIAL_COLOUR_ANIM) {
            m.word0 |= (c.back_and_forth ? MATERIAL_COLOUR_BACK_AND_FORTH : 0) | c.first << 16;
            m.colours = &list;
        } else {
            m.word0 |= (c.back_and_forth ? MATERIAL_TEXTURE_BACK_AND_FORTH : 0) | uint32_t{c.holds[0]} << 20;
            m.list_count = c.frames;
        }
        ModelHeader model = MODEL_EMPTY;
        model.materials = &m;
        model.material_count = 1;
        ModelInstance inst;
        model_init_instance(&inst, &model, nullptr, 0);
        ASSERT_NE(inst.material_states, nullptr);
        std::vector<int> shown;
        for (size_t d = 0; d < c.want.size(); ++d) {
            model_advance_anim(&inst);
            shown.push_back(inst.material_states[0].frame);
        }
        EXPECT_EQ(shown, c.want);
        model_freeze_anim(&inst);
        EXPECT_EQ(inst.material_states[0].frame, 0);
        model_release_anim_state(&inst);
    }
}

// Only materials 0..15 animate; a model without animated materials, or an
// empty pool, gives no state array (and nothing steps).
TEST_F(ModelAnim, StatesAreBoundedAndOptional) {
    std::vector<ModelMaterial> materials(20);
    for (ModelMaterial& m : materials) m.word0 = MATERIAL_FLAT;
    materials[17].word0 = MATERIAL_TEXTURE_ANIM;
    materials[17].list_count = 3;
    ModelHeader model = MODEL_EMPTY;
    model.materials = materials.data();
    model.material_count = 20;
    ModelInstance inst;
    model_init_instance(&inst, &model, nullptr, 0);
    EXPECT_EQ(inst.material_states, nullptr);
    EXPECT_FALSE(inst.flags & INSTANCE_ANIMATED_MATERIALS);
    EXPECT_EQ(model_material_state(inst, 17), nullptr);
    materials[3].word0 = MATERIAL_TEXTURE_ANIM;
    std::vector<ModelInstance> many(MATERIAL_STATE_ARRAYS + 1);
    for (ModelInstance& i : many) model_init_instance(&i, &model, nullptr, 0);
    EXPECT_NE(many[MATERIAL_STATE_ARRAYS - 1].material_states, nullptr);
    EXPECT_EQ(many[MATERIAL_STATE_ARRAYS].material_states, nullptr);  // the pool ran out
    EXPECT_FALSE(many[MATERIAL_STATE_ARRAYS].flags & INSTANCE_ANIMATED_MATERIALS);
    model_advance_anim(&many[MATERIAL_STATE_ARRAYS]);
    for (ModelInstance& i : many) model_release_anim_state(&i);
    EXPECT_EQ(render_buffers.state_pool->free_count, MATERIAL_STATE_ARRAYS);
    // No materials at all: nothing to step past.
    ModelInstance bare;
    model_init_instance(&bare, &MODEL_EMPTY, nullptr, 0);
    EXPECT_EQ(bare.material_states, nullptr);
    model_advance_anim(&bare);
}

}  // namespace
