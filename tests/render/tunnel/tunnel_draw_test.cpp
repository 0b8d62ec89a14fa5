// The tunnel drawing: its fixed tables against their rule, the cap, the
// walls' visibility and set bytes, the end of rail flight, the path-object
// list and its contact damage, and golden frames of a textured tunnel with
// a sharp bend in 555 and 565.
#include "render/tunnel/tunnel_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/display/colour.h"
#include "engine/maths/rng.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/sky/stars.h"
#include "render/tunnel/path.h"
#include "render/tunnel/path_objects.h"
#include "render/tunnel/tunnel_textures.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "tests/support/golden.h"
#include "tests/support/screen_canvas.h"
#include "tests/support/tunnel_payloads.h"
#include "tests/support/tunnel_world.h"

namespace {

constexpr Fixed RADIUS = 0x1800;  // 3/32 unit: the near walls reach past the screen

uint8_t texel(int letter, int image, int t) {
    // Stripes that differ by letter and image, so a wrong image shows.
    return static_cast<uint8_t>(1 + ((t / 8 + image * 3 + letter * 7) % 2 ? 20 + image : 40 + letter));
}

// The offsets from the aligned base of the sections phase p transforms.
std::vector<int> transformed_offsets(int p) {
    const int8_t* row = TUNNEL_PHASE_TABLE[p];
    std::vector<int> out;
    for (int i = 0; i < row[0]; ++i) out.push_back(row[1] + i);
    for (int k = 2; k < TUNNEL_PHASE_ROW && row[k] >= 0; ++k) out.push_back(row[k]);
    return out;
}

TEST(TunnelTables, EveryDrawListFollowsTheRuleOfItsPhase) {
    for (int p = 0; p < TUNNEL_PHASES; ++p) {
        const std::vector<int> o = transformed_offsets(p);
        EXPECT_EQ(TUNNEL_PHASE_TABLE[p][1], p);
        EXPECT_GE(o.size(), 26u);
        EXPECT_LE(o.size(), 28u);
        int entries = 0;
        int eights = 0;
        for (size_t k = o.size() - 1; k >= 1; --k, ++entries) {
            const uint32_t w = TUNNEL_DRAW_LISTS[p][entries];
            ASSERT_NE(w, 0u) << p << " " << entries;
            const int a = o[k - 1];
            const int n = o[k] - a;
            int letter = n == 4 ? 2 : n == 2 ? 3 : n == 1 ? 4 : -1;
            if (n == 8) letter = eights++ < 2 ? 0 : 1;
            ASSERT_GE(letter, 0) << "phase " << p << " step " << n;
            EXPECT_EQ(int(w >> 8), a >> 3) << p << " " << entries;
            EXPECT_EQ(int((w >> 4) & 15), TUNNEL_LETTER_KIND + letter) << p << " " << entries;
            EXPECT_EQ(int(w & 15), (a & 7) / n) << p << " " << entries;
            EXPECT_EQ(tunnel_step(letter), n);
        }
        EXPECT_EQ(TUNNEL_DRAW_LISTS[p][entries], 0u);
    }
}

TEST(TunnelTables, PolishSetsOnlyTheSixthStep) {
    const int32_t before = path_polish();
    path_set_polish(5);
    EXPECT_EQ(tunnel_step(5), 5);
    const int32_t steps[5] = {8, 8, 4, 2, 1};
    for (int letter = 0; letter < 5; ++letter) EXPECT_EQ(tunnel_step(letter), steps[letter]);
    path_set_polish(before);
}

TEST(TunnelTables, TheCapFadesFromFogToBlack) {
    struct Case {
        int32_t beyond;
        uint16_t colour;
    } cases[] = {{12, 31 << 5 | 31}, {40, 31 << 5 | 31}, {56, 15 << 5 | 15}, {71, 0 << 5 | 0}, {72, 0}, {200, 0}};
    for (const Case& c : cases) EXPECT_EQ(tunnel_cap_colour(c.beyond, 31), c.colour) << c.beyond;
    EXPECT_EQ(tunnel_cap_colour(56, 16), 8 << 5 | 8);
}

// --- the drawing ----------------------------------------------------------

class TunnelDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tunnel_world_reset(build_index));
        set = records.make("Ctut", 1, tunnel_set_payload(8, 8, texel));
        path_load_textures(set);
    }
    void TearDown() override {
        tunnel_world_teardown();
        records.clear();
    }

    int build_index = 0;  // set before SetUp

    void start(const TestPath& path) {
        StreamRecord* r = records.make("Cmap", ++path_id, path.payload());  // a twin would merge away
        path_load_textures(r);
        StreamRecord* sets[1] = {set};
        ASSERT_TRUE(path_start(r, sets, 1));
    }

    // Rides to section s and looks down the path.
    void ride_to(int32_t s) {
        Vec3 p;
        Angle yaw, pitch, roll;
        for (int32_t i = 0; i < s; ++i) path_advance(&p, 8192, &yaw, &pitch, &roll);
        path_advance(&p, 1, &yaw, &pitch, &roll);
        camera_set_position(p);
        camera_set_angles(yaw, pitch, roll);
    }

    StreamRecord* set = nullptr;
    int32_t path_id = 100;
    TestRecords records;
};

TEST_F(TunnelDrawTest, AStraightTunnelCoversTheViewAndKeepsRailFlight) {
    start(TestPath::straight(200, RADIUS, group_word(1, 1, 1, 1)));
    ride_to(10);
    ScreenCanvas canvas(0x7C00);
    path_draw();
    EXPECT_EQ(tunnel_rail_ends, 0);
    EXPECT_TRUE(canvas.guards_intact());
    // Walls whose corners all lie off the screen are not drawn: near the
    // view's corners the tunnel leaves what was there.
    const int view = build->screen_width * build->view_rows;
    const int covered = canvas.count_not(0, 0, build->screen_width, build->view_rows, 0x7C00);
    EXPECT_GT(covered, view * 6 / 10) << covered << " of " << view;
    const int w = build->screen_width / 2, h = build->view_rows / 2;
    EXPECT_EQ(canvas.count_not(w / 2, h / 2, w, h, 0x7C00), w * h);  // the middle wholly
}

// What rail flight fills the view with before the walls is the colour the
// frame's cap shows (seen down the middle of a straight tunnel): the fog of
// the far end, of the last walled segment when the path opens nearer,
// under the frame's flash.
TEST_F(TunnelDrawTest, TheViewFillIsTheColourOfTheFramesCap) {
    EXPECT_EQ(tunnel_fill_colour(), 0);  // no path yet
    struct Case {
        const char* what;
        int open_from_group;  // groups from this one on have no walls
        int32_t ride;
        int gray;
        int flash;
        uint16_t colour;
    } cases[] = {
        {"walled to the far end, 72 past the base", 99, 11, 16, 0, 0},
        {"walled to the far end, 69 past the base", 99, 14, 31, 0, 2 << 5 | 2},
        {"walls end 40 sections on", 5, 13, 16, 0, 16 << 5 | 16},
        {"the same under flash 3", 5, 13, 16, 3, 12 << 10 | 28 << 5 | 28},
        {"the same at gray 31", 5, 13, 31, 0, 31 << 5 | 31},
    };
    for (const Case& c : cases) {
        path_reset();
        TestPath p = TestPath::straight(200, RADIUS, group_word(1, 1, 1, 1));
        for (size_t g = static_cast<size_t>(c.open_from_group); g < p.groups.size(); ++g) p.groups[g] = 0;
        start(p);
        ride_to(c.ride);
        render_frame.gray_level = c.gray;
        render_frame.flash_level = c.flash;
        ScreenCanvas canvas(0x7C00);
        path_draw();
        EXPECT_EQ(tunnel_fill_colour(), c.colour) << c.what;
        EXPECT_EQ(canvas.at(build->projection_centre_x, build->projection_centre_y),
                  colour_to_display(tunnel_fill_colour()))
            << c.what;
    }
}

TEST_F(TunnelDrawTest, ShortPathsEndRailFlightAndReadNoSectionPastTheEnd) {
    for (int s : {2, 9, 40, 81, 82, 90}) {
        path_reset();
        start(TestPath::straight(s, RADIUS, group_word(1, 1, 1, 1)));
        ride_to(s);  // the advance stops in the last section with a successor
        ScreenCanvas canvas;
        tunnel_rail_ends = 0;
        path_draw();
        const int32_t b = path_draw_base();
        EXPECT_EQ(tunnel_rail_ends > 0, s <= b + 81) << s;
        EXPECT_TRUE(canvas.guards_intact()) << s;
        int n = 0;
        path_transform_sections(b, &n);
        for (int i = 0; i < n; ++i) EXPECT_LT(tunnel_transformed_section(i), s) << s << " " << i;
    }
}

TEST_F(TunnelDrawTest, AnOpenTunnelEndsRailFlightAndShowsTheStars) {
    start(TestPath::straight(300, RADIUS, 0));
    ride_to(10);
    rng_seed(7);
    stars_build(512);
    render_frame.stars = 1;
    ScreenCanvas canvas;
    path_draw();
    EXPECT_EQ(tunnel_rail_ends, 1);
    EXPECT_GT(canvas.count_not(0, 0, build->screen_width, build->view_rows, 0), 0);  // stars
    stars_build(0);
}

TEST_F(TunnelDrawTest, BadSetBytesDrawNoWall) {
    // Bytes outside 1..16, naming an empty entry, or zero beside good ones:
    // only the pairs of byte 1 (set 1) draw.
    const uint32_t words[] = {group_word(0, 1, 17, 2), group_word(0xFF, 1, 0, 9)};
    for (uint32_t word : words) {
        path_reset();
        start(TestPath::straight(200, RADIUS, word));
        ride_to(10);
        ScreenCanvas canvas(0x7C00);
        path_draw();
        EXPECT_TRUE(canvas.guards_intact());
        // Walls 3-4 and 4-5 lie left of the centre (ring points 2..4 are +y to -x).
        const int cx = build->screen_width / 2, cy = build->view_rows / 2;
        EXPECT_NE(canvas.at(cx - cx / 2, cy - 4), 0x7C00) << std::hex << word;
        EXPECT_EQ(canvas.at(cx + cx / 2, cy + 4), 0x7C00) << std::hex << word;
    }
}

TEST_F(TunnelDrawTest, AWallWithOneCornerTooNearIsNotDrawn) {
    const int w = build->screen_width, h = build->view_rows;
    Vec3 far_ring[9], near_ring[9];
    uint8_t far_codes[9], near_codes[9];
    for (int k = 0; k < 9; ++k) {
        far_ring[k] = {(w / 2) << 16, (h / 2) << 16, 0};
        near_ring[k] = far_ring[k];
        far_codes[k] = near_codes[k] = VIS_NEAR;  // only wall 1-2 has all its corners
    }
    for (int k : {2, 3}) far_codes[k] = near_codes[k] = VIS_IN;
    // Wall 1-2 (ring points 1 and 2, slots 2 and 3) a big square.
    far_ring[2] = {100 << 16, 100 << 16, 0};
    far_ring[3] = {200 << 16, 100 << 16, 0};
    near_ring[2] = {100 << 16, 200 << 16, 0};
    near_ring[3] = {200 << 16, 200 << 16, 0};
    const uint32_t sets = group_word(1, 1, 1, 1);
    start(TestPath::straight(20, RADIUS, sets));
    {
        ScreenCanvas canvas(0x7C00);
        path_draw_walls(far_ring, near_ring, far_codes, near_codes, 4, sets, 0);
        EXPECT_GT(canvas.count_not(110, 110, 80, 80, 0x7C00), 80 * 80 / 2);
    }
    near_codes[3] = VIS_NEAR;
    {
        ScreenCanvas canvas(0x7C00);
        path_draw_walls(far_ring, near_ring, far_codes, near_codes, 4, sets, 0);
        EXPECT_EQ(canvas.count_not(110, 110, 80, 80, 0x7C00), 0);
    }
    near_codes[3] = VIS_OFF;  // off screen counts only when no corner is in
    for (int k : {2, 3}) far_codes[k] = near_codes[k] = VIS_OFF;
    {
        ScreenCanvas canvas(0x7C00);
        path_draw_walls(far_ring, near_ring, far_codes, near_codes, 4, sets, 0);
        EXPECT_EQ(canvas.count_not(110, 110, 80, 80, 0x7C00), 0);
    }
}

// --- the golden frames ----------------------------------------------------

// A straight, a sharp bend to the right, a climb, then straight on.
TestPath bent_tunnel() {
    TestPath p = TestPath::straight(240, RADIUS, group_word(1, 2, 1, 2));
    Vec3 at = {0, 0, 0};
    int32_t yaw = 0, pitch = 0;
    for (int i = 0; i < 240; ++i) {
        if (i >= 30 && i < 46) yaw += 64;    // 90 degrees in 16 sections
        if (i >= 80 && i < 88) pitch -= 32;  // a climb (pitch up is negative)
        if (i >= 100 && i < 108) pitch += 32;
        TestPathSection& s = p.sections[static_cast<size_t>(i)];
        s.centre = at;
        s.yaw = yaw & 0xFFF;
        s.pitch = pitch & 0xFFF;
        Mat33 m;
        mat33_from_angles(yaw, pitch, 0, &m);
        for (int k = 0; k < 8; ++k) {
            static constexpr Fixed C[8] = {65536, 46341, 0, -46341, -65536, -46341, 0, 46341};
            static constexpr Fixed S[8] = {0, 46341, 65536, 46341, 0, -46341, -65536, -46341};
            Vec3 r;
            vec3_add_scaled(at, m.row[0], fix_mul(RADIUS, C[k]), &r);
            vec3_add_scaled(r, m.row[1], fix_mul(RADIUS, S[k]), &s.ring[k]);
        }
        vec3_add_scaled(at, m.row[2], 8192, &at);
    }
    return p;
}

struct GoldenCase {
    int build_index;
    int rgb565;
    const char* name;
};

// The build and the display format are chosen before the shade tables and
// the wide texture copies are made. The 640 x 480 palettised build draws
// the same walls through the byte path: indices of the kit's colour cube
// palette, the set's colours converted at load.
class TunnelGolden : public TunnelDrawTest, public ::testing::WithParamInterface<GoldenCase> {
protected:
    void SetUp() override {
        build_index = GetParam().build_index;
        display_rgb565 = GetParam().rgb565;
        TunnelDrawTest::SetUp();
    }
    void TearDown() override {
        TunnelDrawTest::TearDown();
        display_rgb565 = 0;
    }
};

// Three frames of the bent tunnel, one under another: before the bend,
// inside it, before the climb; two texture sets. Each is drawn over the
// view's fill, as in rail flight.
template <class Pixel>
std::vector<Pixel> bent_tunnel_frames(TestRecords& records, StreamRecord* set) {
    path_reset();
    StreamRecord* second = records.make("Ctut", 2, tunnel_set_payload(16, 8, [](int l, int i, int t) {
                                            return static_cast<uint8_t>(1 + ((t % 8) < 4 ? 10 + l * 5 + i : 40 + i));
                                        }));
    path_load_textures(second);
    StreamRecord* r = records.make("Cmap", 2, bent_tunnel().payload());
    path_load_textures(r);
    StreamRecord* sets[2] = {set, second};
    EXPECT_TRUE(path_start(r, sets, 2));
    const int w = build->screen_width, rows = build->view_rows;
    std::vector<Pixel> picture;
    Vec3 p;
    Angle yaw, pitch, roll;
    const int stops[] = {14, 34, 70};
    int at = 0;
    for (int stop : stops) {
        for (; at < stop; ++at) path_advance(&p, 8192, &yaw, &pitch, &roll);
        for (int i = 0; i < 8; ++i) path_advance(&p, 0, &yaw, &pitch, &roll);  // let the smoothing settle
        camera_set_position(p);
        camera_set_angles(yaw, pitch, roll);
        ScreenCanvasOf<Pixel> canvas(0);
        canvas_fill_rect(0, 0, w, rows, tunnel_fill_colour());  // as rail flight fills the view first
        path_draw();
        EXPECT_TRUE(canvas.guards_intact());
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < w; ++x) picture.push_back(canvas.at(x, y));
        }
    }
    return picture;
}

TEST_P(TunnelGolden, TheBentTunnelMatchesItsPicture) {
    const GoldenCase c = GetParam();
    const int w = build->screen_width;
    if (c.build_index == 0) {
        ASSERT_EQ(build->pixel_bytes, PIXELS_16);
        const std::vector<uint16_t> picture = bent_tunnel_frames<uint16_t>(records, set);
        EXPECT_EQ(golden_compare(c.name, picture, w, c.rgb565 != 0), "");
        return;
    }
    ASSERT_EQ(build->pixel_bytes, PIXELS_8);
    const std::vector<uint8_t> picture = bent_tunnel_frames<uint8_t>(records, set);
    int drawn = 0;
    for (uint8_t index : picture) drawn += index != 0;
    EXPECT_GT(drawn, static_cast<int>(picture.size()) / 2);  // the walls cover most of the view
    EXPECT_EQ(golden_compare_indices(c.name, picture.data(), w, static_cast<int>(picture.size()) / w), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, TunnelGolden,
                         ::testing::Values(GoldenCase{0, 0, "tunnel_640x480_555"},
                                           GoldenCase{0, 1, "tunnel_640x480_565"},
                                           GoldenCase{2, 0, "tunnel_640x480_8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the path objects -----------------------------------------------------

struct FakeObject {
    int32_t damage_received = 0;
    int drawn = 0;
    bool dead = false;
};

std::vector<GameObject*> draw_order;
int32_t viewer_damage = 0;

FakeObject* fake(GameObject* o) { return reinterpret_cast<FakeObject*>(o); }
GameObject* as_object(FakeObject* f) { return reinterpret_cast<GameObject*>(f); }

class PathObjectsTest : public TunnelDrawTest {
protected:
    void SetUp() override {
        TunnelDrawTest::SetUp();
        tunnel_ops.draw_object = [](GameObject* o) {
            fake(o)->drawn += 1;
            draw_order.push_back(o);
        };
        tunnel_ops.object_dead = [](const GameObject* o) { return reinterpret_cast<const FakeObject*>(o)->dead; };
        tunnel_ops.damage_object = [](GameObject* o, int32_t n) { fake(o)->damage_received += n; };
        tunnel_ops.damage_viewer = [](int32_t n) { viewer_damage += n; };
        draw_order.clear();
        viewer_damage = 0;
        start(TestPath::straight(400, RADIUS, group_word(1, 1, 1, 1)));
        ride_to(20);  // base 17, far 88
        render_frame.viewer_position = {0, 0, 20 * 8192};
        path_collect_objects();
    }
};

TEST_F(PathObjectsTest, TouchingObjectsTradeDamage) {
    struct Case {
        int32_t a, b, got_a, got_b;
    } cases[] = {{5, 5, 6, 6}, {3, 7, 7, 3}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        path_collect_objects();
        FakeObject fa, fb;
        const Vec3 pa = {0, 0, 40 * 8192}, pb = {0x100, 0, 40 * 8192};
        path_queue_object(as_object(&fa), 40 << 16, 1, 0x400, &pa, c.a, true);
        path_queue_object(as_object(&fb), (40 << 16) + 5, 1, 0x400, &pb, c.b, true);
        path_resolve_collisions();
        EXPECT_EQ(fa.damage_received, c.got_a) << c.a << "/" << c.b;
        EXPECT_EQ(fb.damage_received, c.got_b) << c.a << "/" << c.b;
    }
}

TEST_F(PathObjectsTest, OnlyCollidersTouchEachOtherAndTheDeadTouchNothing) {
    FakeObject fa, fb, fc;
    fc.dead = true;
    const Vec3 p = {0, 0, 40 * 8192};
    path_collect_objects();
    path_queue_object(as_object(&fa), 40 << 16, 1, 0x400, &p, 5, true);
    path_queue_object(as_object(&fb), (40 << 16) + 1, 1, 0x400, &p, 5, false);
    path_queue_object(as_object(&fc), (40 << 16) + 2, 1, 0x400, &p, 5, true);
    path_resolve_collisions();
    EXPECT_EQ(fa.damage_received + fb.damage_received + fc.damage_received, 0);
}

TEST_F(PathObjectsTest, OnlyTheFourLowestKeysHurtTheViewer) {
    FakeObject f[6];
    const Vec3& v = render_frame.viewer_position;
    for (int i = 0; i < 6; ++i) path_queue_object(as_object(&f[i]), (20 << 16) + i, 0, 0x400, &v, 1 + i, false);
    path_resolve_collisions();
    EXPECT_EQ(viewer_damage, 1 + 2 + 3 + 4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f[i].damage_received, i < 4 ? 10 : 0) << i;
}

TEST_F(PathObjectsTest, TheViewersOwnMissileNeverHurtsIt) {
    FakeObject missile, unit;
    const Vec3& v = render_frame.viewer_position;
    path_queue_object(as_object(&missile), 20 << 16, 0, 0x400, &v, 10, false, true);
    path_queue_object(as_object(&unit), (20 << 16) + 1, 0, 0x400, &v, 3, false);
    path_resolve_collisions();
    EXPECT_EQ(viewer_damage, 3);
    EXPECT_EQ(missile.damage_received, 0);
}

TEST_F(PathObjectsTest, TheListIsSortedAndDrawnFarToNear) {
    FakeObject f[4];
    const Vec3 p = {0, 0, 0};
    path_queue_object(as_object(&f[0]), 50 << 16, 1, 0x400, &p, 0, false);
    path_queue_object(as_object(&f[1]), 30 << 16, 1, 0x400, &p, 0, false);
    path_queue_object(as_object(&f[2]), 50 << 16, 1, 0x400, &p, 0, false);  // equal key: before f[0]
    path_queue_object(as_object(&f[3]), 70 << 16, 1, 0x400, &p, 0, false);
    ASSERT_EQ(path_object_count(), 4);
    EXPECT_EQ(path_object_entry(1)->object, as_object(&f[2]));
    EXPECT_EQ(path_object_entry(2)->object, as_object(&f[0]));
    EXPECT_EQ(path_object_entry(0)->key, (30 << 16) - (1 << 16));
    path_draw();
    ASSERT_EQ(draw_order.size(), 4u);
    EXPECT_EQ(draw_order[0], as_object(&f[3]));
    EXPECT_EQ(draw_order[3], as_object(&f[1]));
    EXPECT_EQ(path_object_count(), 0);
}

TEST_F(PathObjectsTest, ObjectsOutsideTheDrawnRangeAreNotListed) {
    FakeObject f;
    const Vec3 p = {0, 0, 0};
    const int32_t far = path_far_section(), base = path_draw_base();
    struct Case {
        int32_t t, extent;
        bool listed;
    } cases[] = {
        {(far + 1) << 16, 1, true},  // key = far
        {((far + 1) << 16) + 1, 1, false},
        {(base << 16) - 2, 0, true},  // t + 2 = base
        {(base << 16) - 3, 0, false},
        {(base - 5) << 16, 5, true},
        {0x7FFF0000, 0x7FFF, true},  // no overflow of the key or the reach
        {static_cast<int32_t>(0x80000000), 0x7FFF, false},
    };
    for (const Case& c : cases) {
        path_collect_objects();
        path_queue_object(as_object(&f), c.t, c.extent, 0x400, &p, 0, false);
        EXPECT_EQ(path_object_count(), c.listed ? 1 : 0) << std::hex << c.t;
    }
}

TEST_F(PathObjectsTest, AFullListDropsItsFarthestEntry) {
    FakeObject f[PATH_OBJECT_ENTRIES + 2];
    const Vec3& v = render_frame.viewer_position;
    for (int i = 0; i < PATH_OBJECT_ENTRIES; ++i) {
        path_queue_object(as_object(&f[i]), (30 + i) << 16, 0, 0x400, &v, 1, false);
    }
    // A 41st, nearest of all: the farthest goes.
    path_queue_object(as_object(&f[PATH_OBJECT_ENTRIES]), 20 << 16, 0, 0x400, &v, 1, false);
    ASSERT_EQ(path_object_count(), PATH_OBJECT_ENTRIES);
    EXPECT_EQ(path_object_entry(0)->object, as_object(&f[PATH_OBJECT_ENTRIES]));
    EXPECT_EQ(path_object_entry(PATH_OBJECT_ENTRIES - 1)->object, as_object(&f[PATH_OBJECT_ENTRIES - 2]));
    // A 42nd, farthest of all, is not listed.
    path_queue_object(as_object(&f[PATH_OBJECT_ENTRIES + 1]), 80 << 16, 0, 0x400, &v, 1, false);
    EXPECT_EQ(path_object_entry(PATH_OBJECT_ENTRIES - 1)->object, as_object(&f[PATH_OBJECT_ENTRIES - 2]));
}

}  // namespace
