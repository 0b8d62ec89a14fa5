// Golden pictures of the kit's models drawn by the model code: placed and
// seen through the camera directly (no objects), far ones first. Scene
// "near": every model from a different side; scene "far": the camera
// turned and rolled, the models fading with distance, two hit flashes and
// a damage flash. In 555 and 565 at 640x480 and in 565 at 320x240.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "game/game_main.h"
#include "render/colour/rgb555.h"
#include "render/draw2d/canvas_draw.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"
#include "tests/support/golden.h"
#include "tests/support/model_fixture.h"
#include "world/objects/obj.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// The fraction is cut off, not rounded: 0.45 becomes 29491.
Fixed fx(double v) { return static_cast<Fixed>(v * ONE); }

// One model of a scene. The position is relative to the camera's ground point and heading, in
// world units, and the yaw is relative to that heading too, so a scene keeps its layout whichever
// way the camera turns.
struct Placed {
    const char* model;
    double x, y, z;
    Angle yaw;
    uint32_t flags;
    int damage;  // -1: model_draw, else the damage flash's a (of 16)
    int frame;
};

const Placed NEAR_SCENE[] = {
    {"building", -1.3, 0, 3.2, 300, 0, -1, 0},       {"tower", 1.5, 0, 3.6, 0, 0, -1, 0},
    {"radar_station", -0.2, 0, 3.4, 3600, 0, -1, 0}, {"windmill", -0.75, 0, 2.7, 3900, 0, -1, 1},
    {"tank", 0.35, 0, 2.3, 2600, 0, -1, 0},          {"tree", -1.1, 0, 2.0, 0, 0, -1, 0},
    {"showcase", 1.0, 0.2, 2.1, 500, 0, -1, 0},      {"fighter", -0.35, 0.5, 1.4, 1400, 0, -1, 0},
    {"beacon", 0.45, 0.62, 1.6, 0, 0, -1, 0},
};

// The tank and the fighter take the plain hit flash; the showcase takes the damage flash at 8 of
// 16, the middle of its range.
const Placed FAR_SCENE[] = {
    {"building", -1.6, 0, 4.3, 2200, 0, -1, 0},       {"tower", 1.8, 0, 4.1, 700, 0, -1, 0},
    {"radar_station", 0.6, 0, 3.9, 1100, 0, -1, 0},   {"windmill", -0.6, 0, 3.6, 1024, 0, -1, 3},
    {"tank", 1.0, 0, 2.6, 1000, OBJ_FLAG_HIT, -1, 0}, {"tree", -1.2, 0, 2.4, 0, 0, -1, 0},
    {"showcase", 0.1, 0.3, 2.0, 2500, 0, 8, 0},       {"fighter", -0.3, 0.4, 1.5, 3000, OBJ_FLAG_HIT, -1, 0},
    {"beacon", 0.6, 0.5, 1.8, 0, 0, -1, 0},
};

// Paints the background, sets camera and light, places all the models and then draws them from far
// to near. All are placed before any is drawn because the order depends on their distances.
void draw_scene(const Placed* scene, int count, Angle yaw, Angle roll) {
    const uint16_t sky = rgb555_pack(90, 140, 200), ground = rgb555_pack(70, 90, 50);
    canvas_fill_rect(0, 0, build->screen_width, build->view_rows / 2, sky);
    // The ground takes the rows left over by the halving, so an odd row count leaves no gap.
    canvas_fill_rect(0, build->view_rows / 2, build->screen_width, build->view_rows - build->view_rows / 2, ground);
    camera_set_position({0, fx(0.45), 0});
    camera_set_angles(yaw, 0, roll);
    render_update_light();
    // Keeps an instance together with its placement through the sort, so that flags and damage
    // stay with their model.
    struct Drawn {
        ModelInstance inst;
        const Placed* p;
    };
    std::vector<Drawn> drawn(static_cast<size_t>(count));
    // Id 99 lies outside the ids 1 to count given to the scene's own models.
    const ModelHeader* far_station = load_model(read_kit_model("radar_station_far"), 99);
    for (int i = 0; i < count; ++i) {
        const Placed& p = scene[i];
        const ModelHeader* m = load_model(read_kit_model(p.model), i + 1);
        const bool station = std::string(p.model) == "radar_station";
        // Placed in the camera's frame: the scene turns with the camera.
        Mat33 turn;
        // Only the yaw goes into the placement. The camera's roll is left out, so it tilts the
        // picture.
        mat33_from_angles(yaw, 0, 0, &turn);
        Vec3 at;
        mat33_transform(turn, {fx(p.x), fx(p.y), fx(p.z)}, &at);
        place_instance(&drawn[i].inst, m, at, p.yaw + yaw, station ? far_station : nullptr, fx(1.5));
        model_set_frame(&drawn[i].inst, p.frame);
        model_update_transform(&drawn[i].inst);
        drawn[i].p = &p;
    }
    // Nearer models must be painted over farther ones; the stable sort keeps equal distances in
    // table order, so the picture is repeatable.
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Drawn& a, const Drawn& b) { return a.inst.distance > b.inst.distance; });
    for (Drawn& d : drawn) {
        uint8_t aim = 0;
        // A copy, because drawing clears the hit flag and the scene tables are constant.
        uint32_t flags = d.p->flags;
        if (d.p->damage >= 0) {
            // The damage flash is given its hit flag here, as the table's flags leave it out.
            flags |= OBJ_FLAG_HIT;
            model_draw_with_damage_flash(&d.inst, &aim, &flags, d.p->damage, 16);
        } else {
            model_draw(&d.inst, &aim, &flags);
        }
        model_release_anim_state(&d.inst);
    }
}

struct GoldenCase {
    int build_index;
    int rgb565;
    bool far;
    const char* name;
};

class ModelGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        display_rgb565 = GetParam().rgb565;  // before the shade tables and the wide texture copies are made
        model_world_reset(GetParam().build_index);
    }
    void TearDown() override {
        model_world_teardown();
        // The pixel format is global, so it goes back to 555 for the tests that follow.
        display_rgb565 = 0;
    }
};

TEST_P(ModelGolden, SceneMatchesItsPicture) {
    const GoldenCase c = GetParam();
    std::vector<uint16_t> pixels;
    {
        // The canvas lives only in this block; the picture is copied out before it goes.
        ModelCanvas canvas;
        // Yaw 900 is about 79 degrees and roll 180 about 16.
        if (c.far) draw_scene(FAR_SCENE, static_cast<int>(std::size(FAR_SCENE)), 900, 180);
        else draw_scene(NEAR_SCENE, static_cast<int>(std::size(NEAR_SCENE)), 0, 0);
        EXPECT_TRUE(canvas.guards_intact());
        pixels = canvas.screen();
    }
    // An empty string means a match; otherwise the text says what differs.
    const std::string difference = golden_compare(c.name, pixels, c.build_index == 0 ? 640 : 320, c.rgb565);
    EXPECT_TRUE(difference.empty()) << difference;
}

// Each name serves both as the picture's name and as the test's, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Models, ModelGolden,
                         ::testing::Values(GoldenCase{0, 0, false, "models_near_640x480_555"},
                                           GoldenCase{0, 1, false, "models_near_640x480_565"},
                                           GoldenCase{1, 1, false, "models_near_320x240_565"},
                                           GoldenCase{0, 0, true, "models_far_640x480_555"},
                                           GoldenCase{0, 1, true, "models_far_640x480_565"},
                                           GoldenCase{1, 1, true, "models_far_320x240_565"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
