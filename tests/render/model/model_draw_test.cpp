// Drawing instances: every kit model from several sides, the face set-up
// by type against double-precision trigonometry, the lit colour against
// its formula, culling, the hit flash and the fog of textured faces.
#include "render/model/model_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/stream/resident.h"
#include "game/game_main.h"
#include "render/image/cel.h"
#include "render/model/model_anim.h"
#include "render/model/model_load.h"
#include "render/model/model_order.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"
#include "tests/support/model_fixture.h"
#include "world/objects/obj.h"

namespace {

constexpr Fixed ONE = FIX_ONE;

// Starts every test in build 0; a test that needs another build calls model_world_reset again
// itself. The face set-up and shading tests write the global render_buffers directly instead of
// drawing a model.
class ModelDraw : public ::testing::Test {
protected:
    void SetUp() override { model_world_reset(0); }
    void TearDown() override { model_world_teardown(); }
};

TEST_F(ModelDraw, EveryKitModelDrawsInsideTheViewFromEverySide) {
    for (int b : {0, 1}) {
        model_world_reset(b);
        ModelCanvas canvas;
        for (int i = 0; i < KIT_MODEL_COUNT; ++i) {
            const ModelHeader* m = load_model(read_kit_model(KIT_MODELS[i]), i + 1);
            ASSERT_NE(m, &MODEL_EMPTY) << KIT_MODELS[i];
            // A turn is 4096 steps, so 512 is 45 degrees and each model is seen from eight sides.
            for (Angle yaw = 0; yaw < 4096; yaw += 512) {
                canvas.clear(0);
                ModelInstance inst;
                place_instance(&inst, m, {0, -ONE / 4, 3 * ONE / 2}, yaw);
                uint8_t under_aim = 0;
                uint32_t flags = 0;
                ASSERT_EQ(model_draw(&inst, &under_aim, &flags), 1) << KIT_MODELS[i] << " yaw " << yaw;
                EXPECT_GT(canvas.drawn(), 50) << KIT_MODELS[i] << " yaw " << yaw;
                EXPECT_TRUE(canvas.guards_intact()) << KIT_MODELS[i];
                // The next yaw makes a new instance, so this one's animation state is given back
                // here.
                model_release_anim_state(&inst);
            }
        }
    }
}

// A cel whose sizes are no powers of two is drawn as the lowest set bit of
// each says: 48 x 24 texels as the 16 x 8 cel of its first 128, so nothing
// past those is read; a cel of 1 x 1 fills its faces with its one texel.
TEST_F(ModelDraw, ACelOfNoPowerOfTwoSizeIsDrawnAsTheLowestBitsOfItsSizesSay) {
    struct Case {
        // The lowest set bit of 48 (110000) is 16 and of 24 (11000) is 8; 100 (1100100) and 12
        // (1100) both give 4; odd sizes give 1.
        int32_t width, height, part_width, part_height;
    } cases[] = {{48, 24, 16, 8}, {100, 12, 4, 4}, {3, 5, 1, 1}};
    for (int b : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "build " << b << ", " << c.width << " x " << c.height);
            model_world_reset(b);
            ModelCanvas canvas;
            const Bytes texels = building_texels(static_cast<size_t>(c.width * c.height));
            // Consecutive texels, not a rectangle cut from the larger picture: the second row of
            // the 16 x 8 cel is texels 16 to 31, where that of the 48 x 24 cel would start at 48.
            const Bytes part(texels.begin(), texels.begin() + c.part_width * c.part_height);
            const ModelHeader* models[2] = {load_model(building_with_cel(c.width, c.height, texels), 1),
                                            load_model(building_with_cel(c.part_width, c.part_height, part), 2)};
            std::vector<uint16_t> pictures[2];
            for (int k = 0; k < 2; ++k) {
                ASSERT_NE(models[k], &MODEL_EMPTY);
                canvas.clear(0);
                ModelInstance inst;
                place_instance(&inst, models[k], {0, -ONE / 4, 3 * ONE / 2}, 300);
                uint8_t under_aim = 0;
                uint32_t flags = 0;
                ASSERT_EQ(model_draw(&inst, &under_aim, &flags), 1);
                EXPECT_TRUE(canvas.guards_intact());
                // Keeps the comparison below from passing on two empty pictures.
                EXPECT_GT(canvas.drawn(), 1000);
                pictures[k] = canvas.pixels();
                model_release_anim_state(&inst);
            }
            EXPECT_TRUE(pictures[0] == pictures[1]);
            // The next case loads its models under ids 1 and 2 again, so these two must leave the
            // list first.
            resident_list_free_all();
        }
    }
}

// --- face set-up -----------------------------------------------------------------

struct Corners {
    double x[4], y[4];
};

// Gives the expected corners in pixels, in the order of ScreenQuad: top left, top right, bottom
// right, bottom left at roll 0, with y growing downwards. A plain square has its centre at (cx,
// cy); an upright one stands on that point and turns about the middle of its bottom edge. With h =
// 7 at (200, 100) and no roll, the upright square runs from (193, 86) to (207, 100).
Corners rotated_square(double cx, double cy, double h, double roll, bool upright) {
    // Corner (px, py) turned by the roll: (px cos - py sin, px sin + py cos).
    const double base_sq[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const double base_up[4][2] = {{-h, -2 * h}, {h, -2 * h}, {h, 0}, {-h, 0}};
    Corners c;
    for (int i = 0; i < 4; ++i) {
        const double* p = upright ? base_up[i] : base_sq[i];
        c.x[i] = cx + p[0] * std::cos(roll) - p[1] * std::sin(roll);
        c.y[i] = cy + p[0] * std::sin(roll) + p[1] * std::cos(roll);
    }
    return c;
}

// The sine table's steps leave a few hundredths of a pixel on these sizes.
void expect_corners(const ScreenQuad& q, const Corners& want, const char* what) {
    for (int i = 0; i < 4; ++i) {
        // Corners are 16.16 fixed point; dividing by 65536 gives pixels.
        EXPECT_NEAR(q.corner[i].x / 65536.0, want.x[i], 0.05) << what << " corner " << i;
        EXPECT_NEAR(q.corner[i].y / 65536.0, want.y[i], 0.05) << what << " corner " << i;
    }
}

TEST_F(ModelDraw, SpriteCornersAgainstTrigonometry) {
    // The face below names vertex 3 as its place and sizes[1] as its half side, 12 pixels. The
    // radius and upright types take projected_radius, 7, instead; the two values differ so that a
    // mix-up shows.
    RenderBuffers& b = render_buffers;
    b.screen[3] = {200 * ONE, 100 * ONE, 2 * ONE};
    b.codes[3] = VIS_IN;
    b.sizes[1] = 12 * ONE;
    b.projected_radius = 7 * ONE;
    for (Angle roll : {0, 100, 512, 1500, 3000}) {
        // Angle steps to radians: 512 steps are an eighth of a turn, pi / 4.
        const double theta = roll * 2 * M_PI / 4096;
        struct Case {
            uint8_t type;
            double h;
            bool rolled, upright;
        } cases[] = {{FACE_SPRITE, 12, false, false},
                     {FACE_SPRITE_ROLLED, 12, true, false},
                     {FACE_SPRITE_UPRIGHT, 7, true, true},
                     {FACE_SPRITE_RADIUS, 7, false, false},
                     {FACE_SPRITE_RADIUS_ROLLED, 7, true, false}};
        for (const Case& c : cases) {
            const ModelFace face = {0, c.type, 0, 0, {3, 0, 1, 1}};
            FaceDrawContext ctx{};
            ctx.face = &face;
            // Set for the unrolled types too: they must ignore it, which is why their expected
            // corners use an angle of 0.
            ctx.roll = roll;
            ctx.view_mode = 0;
            ctx.view_vector = {0, 0, -ONE};
            model_setup_face(&ctx);
            ASSERT_TRUE(ctx.visible);
            expect_corners(ctx.quad, rotated_square(200, 100, c.h, c.rolled ? theta : 0, c.upright), "sprite");
            // No normal of its own: it faces the eye, so lit materials on it are defined.
            EXPECT_EQ(ctx.normal.z, -ONE);
        }
    }
    // The same vertex coded as too near hides the sprite, although its screen position is still
    // valid.
    b.codes[3] = VIS_NEAR;
    const ModelFace face = {0, FACE_SPRITE, 0, 0, {3, 0, 1, 1}};
    FaceDrawContext ctx{};
    ctx.face = &face;
    model_setup_face(&ctx);
    EXPECT_FALSE(ctx.visible);
}

// A beam joins two vertices with a quad whose half width at each end is that end's own size: 6
// pixels at vertex 1, 2 pixels at vertex 2. Indices 0 and 1 at the end of the face's list pick
// those sizes.
TEST_F(ModelDraw, BeamCornersAgainstTrigonometry) {
    RenderBuffers& b = render_buffers;
    b.sizes[0] = 6 * ONE;
    b.sizes[1] = 2 * ONE;
    b.codes[1] = b.codes[2] = VIS_IN;
    // Second ends to the right, at the first end itself, nearly straight below and to the left.
    // The one at (100, 100) has length 0, for which no perpendicular exists.
    for (auto [x1, y1] : {std::pair{300.0, 40.0}, {100.0, 100.0}, {100.5, 180.0}, {20.0, 90.0}}) {
        b.screen[1] = {100 * ONE, 100 * ONE, ONE};
        b.screen[2] = {static_cast<Fixed>(x1 * ONE), static_cast<Fixed>(y1 * ONE), ONE};
        const ModelFace face = {0, FACE_BEAM, 0, 0, {1, 2, 0, 1}};
        FaceDrawContext ctx{};
        ctx.face = &face;
        model_setup_face(&ctx);
        ASSERT_TRUE(ctx.visible);
        // The unit perpendicular (y1 - y0, x0 - x1) / L; none below a pixel.
        double dx = y1 - 100, dy = 100 - x1;
        // For the end (300, 40) the vector is (-60, -200) and l is about 208.8, so the unit
        // perpendicular is about (-0.29, -0.96) and corner 0 lies near (98.3, 94.3).
        const double l = std::hypot(dx, dy);
        if (l >= 1) {
            dx /= l;
            dy /= l;
        } else {
            dx = dy = 0;
        }
        // The signs run +, -, -, + so that the corners go round the outline; +, -, +, - would
        // cross the long sides over.
        Corners want = {{100 + 6 * dx, 100 - 6 * dx, x1 - 2 * dx, x1 + 2 * dx},
                        {100 + 6 * dy, 100 - 6 * dy, y1 - 2 * dy, y1 + 2 * dy}};
        for (int i = 0; i < 4; ++i) {
            // The table length is about 1/64 accurate.
            EXPECT_NEAR(ctx.quad.corner[i].x / 65536.0, want.x[i], 0.15) << x1 << "," << y1 << " corner " << i;
            EXPECT_NEAR(ctx.quad.corner[i].y / 65536.0, want.y[i], 0.15) << x1 << "," << y1 << " corner " << i;
        }
    }
    // Shorter than a pixel: collapses to its centre line.
    b.screen[2] = {100 * ONE + ONE / 2, 100 * ONE, ONE};
    const ModelFace face = {0, FACE_BEAM, 0, 0, {1, 2, 0, 1}};
    FaceDrawContext ctx{};
    ctx.face = &face;
    model_setup_face(&ctx);
    // The ends are half a pixel apart, so no width is added: corners 0 and 1 stay on the first end
    // and corner 2 on the second.
    EXPECT_EQ(ctx.quad.corner[0].x, 100 * ONE);
    EXPECT_EQ(ctx.quad.corner[1].y, 100 * ONE);
    EXPECT_EQ(ctx.quad.corner[2].x, 100 * ONE + ONE / 2);
}

// Seen from behind: a double-sided quad is drawn with its normal reversed,
// a one-sided one not at all; a vertex at the near limit drops the quad.
TEST_F(ModelDraw, QuadCullingAndTheNearLimit) {
    RenderBuffers& b = render_buffers;
    for (int i = 1; i <= 4; ++i) {
        // The comparisons count as 0 or 1, which gives the square (100, 100), (150, 100), (150,
        // 150), (100, 150) for vertices 1 to 4.
        b.screen[i] = {(100 + 50 * (i == 2 || i == 3)) * ONE, (100 + 50 * (i >= 3)) * ONE, 2 * ONE};
        b.vertices[i] = {0, 0, 2 * ONE};
        b.codes[i] = VIS_IN;
    }
    b.normals[0] = {0, 0, ONE};  // facing away from the eye
    for (uint8_t sides : {uint8_t{0}, FACE_DOUBLE_SIDED}) {
        const ModelFace face = {sides, FACE_QUAD, 0, 0, {1, 2, 3, 4}};
        FaceDrawContext ctx{};
        ctx.face = &face;
        ctx.view_mode = 1;
        model_setup_face(&ctx);
        EXPECT_EQ(ctx.visible, sides != 0);
        if (sides) {
            EXPECT_EQ(ctx.normal.z, -ONE);
        }
    }
    // The face is double-sided this time, so culling cannot be what hides it: only the code of
    // vertex 3 can.
    b.codes[3] = VIS_NEAR;
    const ModelFace face = {FACE_DOUBLE_SIDED, FACE_QUAD, 0, 0, {1, 2, 3, 4}};
    FaceDrawContext ctx{};
    ctx.face = &face;
    ctx.view_mode = 1;
    model_setup_face(&ctx);
    EXPECT_FALSE(ctx.visible);
}

// --- shading -----------------------------------------------------------------------

TEST_F(ModelDraw, LitColourAgainstItsFormula) {
    // The base colour sits in the high half of word2 and the light's colour in word3. Each channel
    // is base * 8 + light * 8 * d, capped at 255 and shifted back to five bits, where d is the dot
    // product of light and normal. Here the base is (4, 17, 20) and the light (23, 23, 23): at d =
    // 1 red gives 32 + 184 = 216, hence 27, while green and blue reach the cap and give 31.
    ModelMaterial m{};
    m.word0 = MATERIAL_FLAT | 1 << MATERIAL_LIGHT_SHIFT;
    const uint16_t base = 0x1234 & 0x7FFF, light = 0x5EF7;
    m.word2 = uint32_t{base} << 16;
    m.word3 = light;
    // 37837 is 65536 divided by the square root of 3, so the third normal has unit length along a
    // diagonal.
    const Vec3 normals[] = {{0, ONE, 0}, {-ONE / 2, ONE / 2, -ONE / 2}, {37837, -37837, 37837}, {0, 0, ONE}};
    const Vec3 lights[] = {WORLD_LIGHT, {0, ONE, 0}, {ONE, 0, 0}};
    for (const Vec3& l : lights) {
        render_buffers.light = l;
        for (const Vec3& n : normals) {
            // Both vectors are 16.16, so the product carries the scale twice and is divided by
            // 65536 twice.
            const double d = (double(l.x) * n.x + double(l.y) * n.y + double(l.z) * n.z) / 65536.0 / 65536.0;
            uint16_t want = base;
            // A face turned away from the light keeps its base colour and is not darkened. The
            // small threshold keeps rounding in the doubles from counting as light.
            if (d > 0.0001) {
                want = 0;
                for (int shift : {10, 5, 0}) {
                    const double c = ((base >> shift) & 31) * 8 + ((light >> shift) & 31) * 8 * d;
                    want = static_cast<uint16_t>(want | std::min(255, static_cast<int>(c)) >> 3 << shift);
                }
            }
            const uint32_t got = model_lit_colour(n, m);
            // One step of slack per channel, as fixed-point rounding may fall on the other side of
            // a multiple of 8.
            EXPECT_NEAR(got & 31, want & 31, 1);
            EXPECT_NEAR(got >> 5 & 31, want >> 5 & 31, 1);
            EXPECT_NEAR(got >> 10 & 31, want >> 10 & 31, 1);
            EXPECT_EQ(got >> 16, got & 0xFFFF);  // both halves
        }
    }
    m.word0 = MATERIAL_FLAT;  // unlit
    // Without the light bits the base comes back unchanged, even for a normal that faces straight
    // up.
    EXPECT_EQ(model_lit_colour({0, ONE, 0}, m), (uint32_t{base} << 16) | base);
}

// The index is one of 32 steps round the edge from the face's first vertex to its second, here
// along y. A light lying along the edge has no direction around it and gives the middle step, 16.
TEST_F(ModelDraw, RampIndexFollowsTheLightAroundTheEdge) {
    RenderBuffers& b = render_buffers;
    b.vertices[1] = {0, ONE, 3 * ONE};
    b.vertices[2] = {0, 0, 3 * ONE};
    const ModelFace face = {0, FACE_QUAD, 0, 0, {1, 2, 2, 1}};
    FaceDrawContext ctx{};
    ctx.face = &face;
    ctx.view_vector = {0, 0, -ONE};
    b.light = {0, ONE, 0};  // along the edge
    EXPECT_EQ(model_ramp_index(ctx), 16);
    b.light = {ONE, 0, 0};  // l = (0, 0, 1): a quarter turn, ((64 + 256) >> 3) & 31
    EXPECT_EQ(model_ramp_index(ctx), 8);
    b.light = {0, 0, -ONE};  // l = (1, 0, 0): angle 0
    EXPECT_EQ(model_ramp_index(ctx), 0);
    const ModelFace sprite = {0, FACE_SPRITE, 0, 0, {1, 2, 0, 0}};
    // The light still stands where the quad gave 0, so the 16 comes from the face type alone: a
    // sprite has no edge to turn about.
    ctx.face = &sprite;
    EXPECT_EQ(model_ramp_index(ctx), 16);
}

// The flash materials are built by the model world's set-up.
class ModelDrawFlash : public ModelDraw {};

TEST_F(ModelDrawFlash, DamageFlashIndex) {
    // The wanted values follow a * 16 / b with the fraction dropped, held to 0..15: 5 * 16 / 10 =
    // 8, and 10 * 16 / 10 = 16 is cut to 15. In the last case a * 16 no longer fits 32 bits, yet
    // the answer must still be 15.
    struct Case {
        int32_t a, b;
        int want;
    } cases[] = {
        {5, 10, 8}, {12, 10, 15}, {-1, 10, 0}, {0, 10, 0}, {10, 10, 15}, {1, 16, 1}, {INT32_MAX - 1, INT32_MAX, 15}};
    for (const Case& c : cases) EXPECT_EQ(model_damage_flash_index(c.a, c.b), c.want) << c.a << "/" << c.b;
}

TEST_F(ModelDrawFlash, FlashMaterials) {
    // From entry 0 to entry 15 the base goes from (16, 0, 1) to (1, 0, 16) and the light from (31,
    // 26, 13) to (13, 26, 31): red and blue trade places while green stays.
    EXPECT_EQ(FLASH_MATERIALS[0].word2 >> 16, 16u << 10 | 1);
    EXPECT_EQ(FLASH_MATERIALS[0].word3, 31u << 10 | 26u << 5 | 13);
    EXPECT_EQ(FLASH_MATERIALS[15].word2 >> 16, 1u << 10 | 16);
    EXPECT_EQ(FLASH_MATERIALS[15].word3, 13u << 10 | 26u << 5 | 31);  // F = 18
    EXPECT_EQ(material_kind(FLASH_MATERIALS[7]), MATERIAL_FLAT);
}

// The hit flash shows once and clears the flag; a model that never
// flashes keeps the flag and draws normally.
TEST_F(ModelDraw, HitFlashOnceUnlessTheObjectNeverFlashes) {
    ModelCanvas canvas;
    const ModelHeader* m = load_model(read_kit_model("building"), 1);
    ModelInstance inst;
    place_instance(&inst, m, {0, -ONE / 2, 2 * ONE}, 300);
    uint8_t aim = 0;
    uint32_t flags = 0;
    ASSERT_EQ(model_draw(&inst, &aim, &flags), 1);
    // The unflashed picture is the reference for both later draws, which use the same instance and
    // differ only in the flags passed in.
    const std::vector<uint16_t> normal = canvas.screen();
    canvas.clear(0);
    flags = OBJ_FLAG_HIT | OBJ_FLAG_NO_FLASH;
    model_draw(&inst, &aim, &flags);
    EXPECT_EQ(flags, OBJ_FLAG_HIT | OBJ_FLAG_NO_FLASH);
    EXPECT_EQ(canvas.screen(), normal);
    canvas.clear(0);
    flags = OBJ_FLAG_HIT;
    model_draw(&inst, &aim, &flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_NE(canvas.screen(), normal);
    // The flash may change colours but not the shape: as many pixels are non-zero as before.
    EXPECT_EQ(canvas.drawn(), std::count_if(normal.begin(), normal.end(), [](uint16_t p) { return p != 0; }));
}

// Textures stored with shade mode 7 or 8 ignore the fade; others take it.
TEST_F(ModelDraw, UnfoggedTexturesKeepTheirColours) {
    ModelCanvas canvas;
    const ModelHeader* show = load_model(read_kit_model("showcase"), 1);
    const ModelHeader* tank = load_model(read_kit_model("tank"), 2);
    struct Case {
        const ModelHeader* model;
        int face;  // a kind-4 face
        int fog_after;
    } cases[] = {{show, 3, 0}, {tank, 0, 5}};
    for (const Case& c : cases) {
        ModelInstance inst;
        place_instance(&inst, c.model, {0, 0, 2 * ONE});
        uint8_t aim = 0;
        // The view is prepared before the face is set up, because model_setup_face works from the
        // projected vertices. The fade level is then set by hand, so that it does not depend on
        // where the instance stands.
        ASSERT_EQ(model_prepare_view(&inst, &aim, MODEL_DRAW_RANGE), 1);
        inst.fade_level = 5;
        FaceDrawContext ctx{};
        ctx.face = &c.model->faces[c.face];
        ctx.view_mode = 1;
        model_setup_face(&ctx);
        // Neither expected result is 3, so a fog level left untouched would fail in both cases.
        fog_level = 3;
        model_shade_face(inst, &ctx);
        EXPECT_EQ(fog_level, c.fog_after);
    }
}

// A single-sprite model draws up to fade level 7 and not at 8.
TEST_F(ModelDraw, SingleSpriteFadesOutAtLevelEight) {
    ModelCanvas canvas;
    const ModelHeader* beacon = load_model(read_kit_model("beacon"), 1);
    ModelInstance inst;
    place_instance(&inst, beacon, {0, 0, 2 * ONE});
    EXPECT_TRUE(inst.near_flags & INSTANCE_SINGLE_SPRITE);
    uint8_t aim = 0;
    uint32_t flags = 0;
    // One fixed-point step decides: ONE - 1 past the range is still level 7, ONE past it is level
    // 8. The third pass goes back below the limit to show that a refused draw does not stop later
    // ones.
    for (auto [beyond, drawn] : {std::pair{ONE - 1, 1}, {ONE, 0}, {ONE - 1, 1}}) {
        // Only the distance is overwritten; the beacon itself stays 2 units in front of the
        // camera, so its size in the picture does not change.
        inst.distance = MODEL_DRAW_RANGE + beyond;
        canvas.clear(0);
        EXPECT_EQ(model_draw(&inst, &aim, &flags), drawn) << beyond;
        EXPECT_EQ(canvas.drawn() > 0, drawn == 1) << beyond;
    }
    EXPECT_EQ(inst.fade_level, 7);
    model_release_anim_state(&inst);
}

// An instance drawing a model whose record expired while held keeps
// drawing it until the record is released.
TEST_F(ModelDraw, AnExpiredModelStillHeldStillDraws) {
    ModelCanvas canvas;
    load_model(read_kit_model("showcase"), 9);
    // This hold is what keeps the model's memory alive once the list has dropped the record.
    StreamRecord* held = resident_list_acquire(chunk_tag("Cobj"), 9);
    ModelInstance inst;
    place_instance(&inst, model_of_record(held), {0, 0, 2 * ONE}, 700);
    resident_list_expire(5000);
    // Proves that the record really left the list; otherwise the frames below would show nothing
    // about expiry.
    ASSERT_EQ(resident_list_head(), nullptr);
    uint8_t aim = 0;
    uint32_t flags = 0;
    for (int frame = 0; frame < 3; ++frame) {
        canvas.clear(0);
        model_update_transform(&inst);
        ASSERT_EQ(model_draw(&inst, &aim, &flags), 1);
        EXPECT_GT(canvas.drawn(), 1000);
    }
    // The instance goes first, since it still points into the model that the held record keeps.
    model_release_anim_state(&inst);
    resident_record_release(held);
}

}  // namespace
