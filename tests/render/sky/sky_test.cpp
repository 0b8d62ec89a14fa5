// The sky colour, the star field and the sky billboards.
#include "render/sky/sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/frame/frame.h"
#include "engine/maths/points.h"
#include "engine/maths/rng.h"
#include "engine/memory/mem.h"
#include "engine/memory/native.h"
#include "engine/stream/resident.h"
#include "game/game_main.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/backdrop.h"
#include "render/image/cel.h"
#include "render/raster/cliprect.h"
#include "render/sky/skyobj.h"
#include "render/sky/stars.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/render_world.h"
#include "world/effects/effects.h"

namespace {

// One in 16.16 fixed point; dividing by it gives the real value.
constexpr double UNIT = 65536.0;

// The locked canvas over plain memory, as the game's drawing sees it.
class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine reset comes first because the lines below read the screen size from the build
        // settings.
        engine_fixture_reset();
        render_view_reset();
        canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
        pixels.assign(static_cast<size_t>(build->screen_width) * build->screen_height, 0);
        canvas_pixels = reinterpret_cast<uint8_t*>(pixels.data());
        // The pitch is in bytes, two per 16-bit pixel. It and the pixel pointer are set before the
        // row table is built, as that call takes no arguments.
        canvas_pitch = build->screen_width * 2;
        canvas_build_row_table();
        skyobj_clear();
    }
    void TearDown() override {
        // The pointer refers to this fixture's vector, so it must not outlive the test. Stars and
        // billboards are also global; billboards hold uses of stream records and are let go while
        // the engine is still up.
        canvas_pixels = nullptr;
        stars_build(0);
        skyobj_clear();
        render_view_teardown();
        engine_fixture_teardown();
    }
    // Counts nonzero pixels straight from the vector, so it works even while the canvas pointer is
    // null.
    int lit() const {
        int n = 0;
        for (uint16_t p : pixels) n += p != 0;
        return n;
    }
    std::vector<uint16_t> pixels;
};

TEST_F(SkyTest, TheSkyColourFollowsTheFlashAndGrayLevels) {
    struct Case {
        int flash, gray;
        int r, g, b;
    } cases[] = {{0, 16, 0, 16, 16}, {7, 16, 28, 31, 31}, {2, 0, 8, 8, 8}, {0, 31, 0, 31, 31}, {3, 25, 12, 31, 31}};
    for (const Case& c : cases) {
        render_frame.flash_level = c.flash;
        render_frame.gray_level = c.gray;
        const uint16_t colour = sky_colour();
        // Not masked, so this also checks that the bit above red is clear.
        EXPECT_EQ(colour >> 10, c.r) << c.flash << " " << c.gray;
        EXPECT_EQ(colour >> 5 & 31, c.g);
        EXPECT_EQ(colour & 31, c.b);
    }
}

TEST_F(SkyTest, StarCountsAreWholeSectorsAndAtMost2048) {
    // The number asked for is divided by 8 sectors, rounding down: 13 gives 1 each and 7 gives
    // none. Above 2048 it stays at 256 each, and a negative number gives 0.
    for (auto [asked, per_sector] :
         {std::pair{13, 1}, {7, 0}, {8, 1}, {512, 64}, {2048, 256}, {2049, 256}, {100000, 256}, {-8, 0}}) {
        stars_build(asked);
        EXPECT_EQ(stars_per_sector(), per_sector) << asked;
    }
}

TEST_F(SkyTest, StarsLieInTheirSectorsOnTheRaisedSphereInDimGreys) {
    rng_seed(4321);
    stars_build(256);
    // Seeding again replays the numbers stars_build drew. The test must then call rng_next in
    // exactly the same order: azimuth and elevation for each star, and the colours only after all
    // positions.
    rng_seed(4321);
    const int n = stars_per_sector();
    for (int k = 0; k < 8; ++k) {
        for (int s = 0; s < n; ++s) {
            const int i = k * n + s;
            // Angles have 4096 units to a turn, so a sector is 512 units or 45 degrees wide.
            // Sector 0 starts at 512 and each next one starts 512 lower.
            const int32_t az = 512 - 512 * k + (rng_next() & 0x1FF);
            const int32_t el = rng_next() & 0x3FF;
            const Vec3 d = star_direction(i);
            // The sphere's centre is raised by 0.15, which is taken off before the radius and
            // angles are measured.
            const double x = d.x / UNIT, y = d.y / UNIT - 0.15, z = d.z / UNIT;
            EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 5 * std::sqrt(2.0), 0.01) << i;
            const double a = std::atan2(z, x) * 4096 / (2 * M_PI), e = std::asin(y / 7.0711) * 4096 / (2 * M_PI);
            // The remainder treats azimuths a full turn apart as equal. Close to the zenith a tiny
            // position error swings the azimuth widely, so above elevation 1000 any value passes.
            EXPECT_NEAR(std::remainder(a - az, 4096.0), 0.0, el > 1000 ? 4096.0 : 2.0) << i;
            EXPECT_NEAR(e, el, 3.0) << i;
        }
    }
    for (int i = 0; i < 8 * n; ++i) {
        const int32_t r = 8 + (rng_next() & 7);
        // Green and blue lie between 3 below and 4 above red, held to 8..15, so red 8 allows 8 to
        // 12.
        const int32_t g = std::clamp(r - 3 + (rng_next() & 7), 8, 15);
        const int32_t b = std::clamp(r - 3 + (rng_next() & 7), 8, 15);
        EXPECT_EQ(star_colour(i), r << 10 | g << 5 | b) << i;
    }
}

// The stars star_draw should plot at a yaw: every star of the three
// sectors ahead whose depth is beyond 5.0, at its projection.
std::set<std::pair<int, int>> expected_stars(Angle yaw, Angle pitch, Angle roll, std::set<int>* sectors) {
    Mat33 m;
    sky_view_matrix(yaw, pitch, roll, &m);
    const int n = stars_per_sector();
    // Starts one sector before the one the yaw points into. Masking first makes negative yaws
    // work: -700 becomes 3396, sector 6, so the three are 5, 6 and 7.
    const int first = (((yaw & 0xFFF) >> 9) - 1) & 7;
    std::set<std::pair<int, int>> out;
    for (int d = 0; d < 3; ++d) {
        const int k = (first + d) & 7;
        sectors->insert(k);
        for (int s = 0; s < n; ++s) {
            Vec3 in = star_direction(k * n + s), p;
            ProjectJob job{&p, &in, m, sky_focal_length(), 1};
            points_project(job);
            if (p.z <= 5 * 65536) continue;
            // Added in 64 bits because a projected coordinate can be large. The row subtracts y,
            // as screen rows grow downwards.
            const int x = static_cast<int>((int64_t{p.x} + sky_centre_x()) >> 16);
            const int y = static_cast<int>((int64_t{sky_centre_y()} - p.y) >> 16);
            // A set, so two stars on one pixel count once, just as they do when the canvas is read
            // back.
            if (x >= 0 && x < build->screen_width && y >= 0 && y < build->screen_height) out.insert({x, y});
        }
    }
    return out;
}

TEST_F(SkyTest, StarsAheadOfTheYawArePlottedAndNoOthers) {
    stars_build(2048);
    struct Case {
        Angle yaw, pitch, roll;
        std::set<int> sectors;
    } cases[] = {
        {0, 0, 0, {7, 0, 1}}, {512, 0, 0, {0, 1, 2}}, {2048 + 100, -300, 200, {3, 4, 5}}, {-700, 200, 0, {5, 6, 7}}};
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), 0);
        std::set<int> sectors;
        const auto want = expected_stars(c.yaw, c.pitch, c.roll, &sectors);
        EXPECT_EQ(sectors, c.sectors) << c.yaw;
        stars_draw(c.yaw, c.pitch, c.roll);
        std::set<std::pair<int, int>> got;
        for (int y = 0; y < build->screen_height; ++y)
            for (int x = 0; x < build->screen_width; ++x)
                if (pixels[y * build->screen_width + x]) got.insert({x, y});
        // Without a fair number of expected stars, the equality below could hold for two nearly
        // empty sets and prove little.
        EXPECT_GT(want.size(), 20u) << c.yaw;
        EXPECT_EQ(got, want) << c.yaw;
    }
}

TEST_F(SkyTest, StarsNeedAnOpenCanvas) {
    stars_build(64);
    // A null pixel pointer stands for a closed canvas; the draw has to return without writing, and
    // the vector shows whether it did.
    canvas_pixels = nullptr;
    stars_draw(0, 0, 0);
    canvas_pixels = reinterpret_cast<uint8_t*>(pixels.data());
    EXPECT_EQ(lit(), 0);
}

TEST_F(SkyTest, BillboardSquaresTurnWithTheRoll) {
    const Fixed h = 8 * 65536, cx = 300 * 65536, cy = 100 * 65536;
    // A roll of 1024 is a quarter turn and carries the top-left corner to the top right. At 512,
    // an eighth, it sits straight above the centre, sqrt 2 h away.
    struct Case {
        Angle roll;
        double tl_x, tl_y;  // the top-left corner's offset from the centre, in h
    } cases[] = {{0, -1, -1}, {1024, 1, -1}, {2048, 1, 1}, {3072, -1, 1}, {512, 0, -std::sqrt(2.0)}};
    for (const Case& c : cases) {
        ScreenQuad q;
        skyobj_quad(cx, cy, h, c.roll, &q);
        EXPECT_NEAR((q.corner[0].x - cx) / double(h), c.tl_x, 0.02) << c.roll;
        EXPECT_NEAR((q.corner[0].y - cy) / double(h), c.tl_y, 0.02) << c.roll;
        for (int i = 0; i < 4; ++i) {
            const QuadCorner& a = q.corner[i];
            const QuadCorner& b = q.corner[(i + 1) & 3];
            // A square: every side 2h long, the corners sqrt 2 h from the centre.
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y) / h, 2.0, 0.03) << c.roll << " side " << i;
            EXPECT_NEAR(std::hypot(a.x - cx, a.y - cy) / h, std::sqrt(2.0), 0.03) << c.roll;
        }
        // Clockwise on the screen (y down): top-left, top-right, bottom-right.
        const double cross = double(q.corner[1].x - q.corner[0].x) * (q.corner[2].y - q.corner[1].y) -
                             double(q.corner[1].y - q.corner[0].y) * (q.corner[2].x - q.corner[1].x);
        EXPECT_GT(cross, 0) << c.roll;
    }
    // The half size depends on the selected build. The selection is global, so index 0 is put back
    // at the end.
    build_select_index(0);
    EXPECT_EQ(skyobj_half_size(5), 32 * 65536);
    build_select_index(1);
    EXPECT_EQ(skyobj_half_size(5), 16 * 65536);
    build_select_index(0);
}

// A resident "Cbck" image of frames side x side 16-bit texels, frame k
// filled with colour 0x1000 + k; an "ANIM" item when period is given.
class Billboards : public SkyTest {
protected:
    // Assembles the payload item by item in memory, then wraps it in an arena record and hands
    // that to backdrop_load. A negative period leaves out the animation item; a period of 0 still
    // writes one.
    StreamRecord* backdrop_record(int32_t id, int frames, int period, int side = 8) {
        std::vector<uint8_t> p;
        auto word = [&](uint32_t w) {
            for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(w >> (8 * i)));
        };
        // The size word counts the 8-byte header as well as the body, so the body given here must
        // match the bytes pushed after it.
        auto item = [&](const char* tag, uint32_t body) {
            p.insert(p.end(), tag, tag + 4);
            word(8 + body);
        };
        // The body is one word plus the 17 cel words, 4 + 68 bytes.
        item("CCB ", 4 + 68);
        word(0);
        uint32_t cel[17] = {};
        // Width and height are stored less one; side 8 gives 7 << 6 | 6 = 454 here.
        cel[13] = 6u | static_cast<uint32_t>(side - 1) << 6;
        cel[14] = static_cast<uint32_t>(side - 1);
        cel[15] = cel[16] = static_cast<uint32_t>(side);
        for (uint32_t w : cel) word(w);
        if (period >= 0) {
            item("ANIM", 16);
            word(0), word(0), word(static_cast<uint32_t>(frames)), word(static_cast<uint32_t>(period));
        }
        for (int k = 0; k < frames; ++k) {
            item("PDAT", 2 * side * side);
            // The low byte goes first, so the first image is filled with 0x1001. A texel's low
            // byte is thus its frame number counted from 1.
            for (int t = 0; t < side * side; ++t) p.push_back(static_cast<uint8_t>(k + 1)), p.push_back(0x10);
        }
        // The record keeps a raw pointer to these bytes, so the fixture holds them; its members
        // live on until after TearDown.
        payloads.push_back(p);
        auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord), MEM_MODE_ARENA));
        *r = StreamRecord{};
        r->payload = payloads.back().data();
        r->payload_length = static_cast<uint32_t>(payloads.back().size());
        r->tag = chunk_tag("Cbck");
        r->parameter = id;
        r->expiry = 1000;
        backdrop_load(r);
        return r;
    }
    std::vector<std::vector<uint8_t>> payloads = std::vector<std::vector<uint8_t>>();

    void SetUp() override {
        SkyTest::SetUp();
        payloads.reserve(16);
    }
};

TEST_F(Billboards, AtMostEightArePlacedAndEachHoldsItsRecord) {
    StreamRecord* r = backdrop_record(1, 1, -1);
    // The ninth placement must be refused without taking a use of the record, which is why the use
    // count below is 8 too.
    for (int i = 0; i < 9; ++i) skyobj_place(r, 100 * i, 200);
    EXPECT_EQ(skyobj_count(), MAX_SKY_BILLBOARDS);
    EXPECT_EQ(r->use_count, 8u);
    skyobj_place(nullptr, 0, 0);
    EXPECT_EQ(skyobj_count(), MAX_SKY_BILLBOARDS);
}

TEST_F(Billboards, AnImageAheadIsDrawnAndOneBehindIsNot) {
    StreamRecord* r = backdrop_record(1, 1, -1);
    skyobj_place(r, 1024, 150);  // azimuth 1024: straight ahead at yaw 0 (+z), a little up
    skyobj_draw(0, 0, 0);
    const int ahead = lit();
    EXPECT_GT(ahead, 16 * 16 / 2);  // an 8-texel image drawn at twice its size
    std::fill(pixels.begin(), pixels.end(), 0);
    skyobj_draw(2048, 0, 0);  // turned round
    EXPECT_EQ(lit(), 0);
}

TEST_F(Billboards, AnimationStepsWhileDrawnAndWraps) {
    StreamRecord* r = backdrop_record(1, 3, 4);
    skyobj_place(r, 1024, 100);
    const SkyBillboard* b = skyobj_slot(0);
    ASSERT_TRUE(b->animated);
    // One tick per draw, so the draw number equals the ticks elapsed.
    render_frame.ticks = 1;
    std::vector<int> frames;
    for (int t = 1; t <= 13; ++t) {
        skyobj_draw(0, 0, 0);
        frames.push_back(b->frame);
    }
    // Entry t - 1 is the frame after draw t. The first step needs more than 4 ticks and comes at
    // draw 5; later ones follow 4 apart, at 9 and 13, so the extra tick is carried over and not
    // lost.
    EXPECT_EQ(frames[3], 1);   // 4 ticks: not past the period
    EXPECT_EQ(frames[4], 2);   // 5 ticks
    EXPECT_EQ(frames[8], 3);   // 9 ticks
    EXPECT_EQ(frames[12], 1);  // 13 ticks: round again
    // The cel shows frame 1's pixels (texel low byte 1).
    EXPECT_EQ(*static_cast<const uint8_t*>(backdrop_cel(r)->pixels), 1);
}

TEST_F(Billboards, APeriodOfZeroStepsAFrameATickAndAFrameCountPastTheImagesIsClamped) {
    StreamRecord* r = backdrop_record(1, 2, 0);
    skyobj_place(r, 1024, 100);
    render_frame.ticks = 12;
    skyobj_draw(0, 0, 0);  // must not loop for ever
    // A zero period is raised to 1, so 12 ticks are used up in a finite number of steps and the
    // frame stays within the two images.
    EXPECT_EQ(skyobj_slot(0)->period, 1);
    EXPECT_GE(skyobj_slot(0)->frame, 1);
    EXPECT_LE(skyobj_slot(0)->frame, 2);
}

TEST_F(Billboards, ABillboardWhoseRecordIsFreedIsDroppedAndItsMemoryGoes) {
    StreamRecord* r = backdrop_record(1, 1, -1);
    skyobj_place(r, 1024, 100);
    // Counted after placing, so the differences below come only from expiry and from the draw.
    const int before = allocated_blocks();
    const int views = native_views_held();
    // The record's expiry of 1000 has passed at 5000. Memory goes in two stages: the cel at once,
    // but the record only when the next draw drops the billboard and gives up the last use.
    resident_list_expire(5000);                 // the record expires while placed
    EXPECT_EQ(native_views_held(), views - 1);  // its cel went
    EXPECT_EQ(allocated_blocks(), before);      // the record stays, held
    skyobj_draw(0, 0, 0);
    EXPECT_EQ(lit(), 0);
    EXPECT_EQ(skyobj_slot(0)->record, nullptr);
    EXPECT_EQ(allocated_blocks(), before - 1);  // the held record went with the use
}

TEST_F(Billboards, ARecordThatIsNotResidentIsNotPlaced) {
    // Has the right tag but lives on the stack and was never loaded, so placing it must look for
    // it among the resident records and not rely on the tag alone.
    StreamRecord loose{};
    loose.tag = chunk_tag("Cbck");
    loose.parameter = 77;
    skyobj_place(&loose, 0, 0);
    EXPECT_EQ(skyobj_count(), 0);
}

}  // namespace
