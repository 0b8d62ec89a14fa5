// The radar: its transform against double precision, the range and box
// tests (far points included), the blip patterns, the own mark, the
// heading, and the jamming cycle, drawn into a guarded screen.
#include "world/cockpit/radar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/frame/frame.h"
#include "engine/maths/rng.h"
#include "engine/script/var.h"
#include "game/game_main.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/screen_canvas.h"
#include "world/cockpit/cockpit_layout.h"
#include "world/player/player.h"

namespace {

// Differs from black and from the own mark's colours, so a pixel found with it can only come from
// a blip.
constexpr uint16_t BLIP = 0x7C1F;

// Turns a number into 16.16 fixed point, rounded to the nearest unit: 5.625 becomes 368640.
Fixed fx(double v) { return static_cast<Fixed>(std::lround(v * 65536.0)); }

class Radar : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        display_rgb565 = 0;
        radar_reset();
        // One tick a frame, so that counting frames counts ticks in the jamming tests.
        frame_ticks = 1;
        flight_mode = FLIGHT_TERRAIN;
    }
    void TearDown() override { engine_fixture_teardown(); }

    // The cockpit's set-up: its zoom and the box's corner.
    static void place(int32_t zoom = -1) {
        const CockpitLayout lay = cockpit_layout();
        // A negative zoom, the default, means the layout's own zoom.
        radar_set_zoom(zoom < 0 ? lay.radar_zoom : zoom);
        // The middle of the box in 16.16 pixels: its corner plus half its size. The tests that
        // plot without calling radar_draw need it set here.
        radar_screen_centre = {lay.radar.x * FIX_ONE + radar_constants().half_width,
                               lay.radar.y * FIX_ONE + radar_constants().half_height};
    }
    // The position means something only when count is 1; with more matches it is that of the last
    // one in reading order.
    struct Found {
        int count = 0;
        int x = 0, y = 0;  // the last one
    };
    static Found find(const ScreenCanvas& s, uint16_t colour, const ScreenBox& box) {
        Found f;
        for (int y = box.y; y < box.y + box.rows; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                if (s.at(x, y) == colour) f = {f.count + 1, x, y};
        return f;
    }
};

// 640-wide, zoom 3: 5.0 ahead is 40 pixels up, 9.0 ahead is past the half
// height, 6.0 to the right is 48 pixels right.
TEST_F(Radar, PointsAheadAndToTheSideLandWhereTheZoomPutsThem) {
    ScreenCanvas screen;
    place();
    const int32_t cx = radar_screen_centre.x >> 16, cy = radar_screen_centre.y >> 16;
    // Zoom is a power of two: at 3 every unit is 8 pixels, so 5.0 ahead is 40 pixels up and 9.0
    // would be 72, past the half height of 45.
    EXPECT_TRUE(radar_plot_blip({0, 0, fx(5.0)}, BLIP));
    EXPECT_EQ(screen.at(cx, cy - 40), BLIP);
    // One right and one down from the pixel above: blips in this build are more than one pixel
    // wide.
    EXPECT_EQ(screen.at(cx + 1, cy - 39), BLIP);
    EXPECT_FALSE(radar_plot_blip({0, 0, fx(9.0)}, BLIP));
    EXPECT_TRUE(radar_plot_blip({fx(6.0), 0, 0}, BLIP));
    EXPECT_EQ(screen.at(cx + 48, cy), BLIP);
    // Exactly on the half height (45.0 zoomed, 5.625 ahead): off the radar.
    EXPECT_FALSE(radar_plot_blip({0, 0, fx(5.625)}, BLIP));
    // One fixed-point unit nearer is enough to show the blip, so the limit itself is outside and
    // everything below it inside.
    EXPECT_TRUE(radar_plot_blip({0, 0, fx(5.625) - 1}, BLIP));
    EXPECT_TRUE(screen.guards_intact());
}

// The transform of the single-pixel builds against the same sums in
// double precision, for headings all round and points on and off the box.
TEST_F(Radar, TheTransformAgreesWithDoublePrecision) {
    // This build draws a blip as one pixel, so finding that pixel gives the plotted position
    // directly.
    build_select_index(1);
    uint32_t seed = 12345;
    // A fixed seed gives the same 3000 points on each run. The middle bits are taken because the
    // low bits of such a generator repeat after a few steps.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const RadarConstants k = radar_constants();
    int plotted = 0, skipped = 0;
    ScreenCanvas screen;
    const ScreenBox box = cockpit_layout().radar;
    for (int i = 0; i < 3000; ++i) {
        place(static_cast<int32_t>(next() % 6));
        fix_sin_cos(static_cast<Angle>(next()), &radar_heading_sin, &radar_heading_cos);
        radar_centre = {fx((next() % 2000) / 10.0 - 100.0), fx((next() % 2000) / 10.0 - 100.0)};
        const double dx = (next() % 4000) / 100.0 - 20.0, dz = (next() % 4000) / 100.0 - 20.0;
        // The heading, the centre and the point are handed over in fixed point, and the sums below
        // start from these rounded values, so only the transform's own error is measured.
        const Vec3 p = {radar_centre.x + fx(dx), 0, radar_centre.z + fx(dz)};
        const double zoom = std::ldexp(1.0, radar_zoom);
        const double a = (p.z - radar_centre.z) / 65536.0 * zoom, b = (p.x - radar_centre.x) / 65536.0 * zoom;
        const double s = radar_heading_sin / 65536.0, c = radar_heading_cos / 65536.0;
        // The offsets are turned by the heading. sy is added to the centre's row, so a negative sy
        // lies above the centre.
        const double sy = s * a + c * b, sx = c * a - s * b;
        // The radar's distance is an estimate, the larger offset plus half the smaller: 40 and 30
        // give 55 where the true distance is 50. The test has to use the same sum, or points near
        // the limit would disagree.
        const double range = std::max(std::fabs(a), std::fabs(b)) + std::min(std::fabs(a), std::fabs(b)) / 2;
        // Within a hundredth of a limit, rounding may put a point on either side, so such points
        // are not judged on whether they are drawn.
        const bool near_edge = std::fabs(range - k.range / 65536.0) < 0.01 ||
                               std::fabs(std::fabs(sy) - k.half_height / 65536.0) < 0.01 ||
                               std::fabs(std::fabs(sx) - k.half_width / 65536.0) < 0.01;
        // The range limit counts as on the radar, but the half height and half width do not.
        const bool on = range <= k.range / 65536.0 && std::fabs(sy) < k.half_height / 65536.0 &&
                        std::fabs(sx) < k.half_width / 65536.0;
        const bool drawn = radar_plot_blip(p, BLIP);
        const Found f = find(screen, BLIP, box);
        ASSERT_EQ(f.count, drawn ? 1 : 0) << i;
        // Wipes the blip so that the next search starts with an empty box; one canvas then serves
        // all the points.
        if (drawn) screen.put(f.x, f.y, 0);
        if (near_edge) continue;
        ASSERT_EQ(drawn, on) << i;
        if (!drawn) {
            ++skipped;
            continue;
        }
        ++plotted;
        // A blip at 10.3 is drawn in pixel 10, whose middle is 10.5, so dropping the fraction
        // costs up to half a pixel. The other 0.01 allows for fixed-point rounding.
        EXPECT_NEAR(f.x + 0.5, radar_screen_centre.x / 65536.0 + sx, 0.51) << i;
        EXPECT_NEAR(f.y + 0.5, radar_screen_centre.y / 65536.0 + sy, 0.51) << i;
    }
    // Makes sure that the random points fell often enough on both sides, so that neither branch
    // passes for want of cases.
    EXPECT_GT(plotted, 300);
    EXPECT_GT(skipped, 300);
}

// The zoomed offset of a far point does not fit 32 bits: such points are
// out of range, not wrapped onto the radar.
TEST_F(Radar, FarPointsAreOutOfRangeNotWrappedBack) {
    ScreenCanvas screen;
    place(RADAR_ZOOM_MAX);
    radar_centre = {INT32_MIN, INT32_MIN};
    // In 32 bits these offsets would wrap to about 0 and land by the centre. The first point is
    // 2^32 - 1 away, which wraps to -1; the last is 2^27 away, which at zoom 5 becomes 2^32 and
    // wraps to 0.
    for (const Vec3& p : {Vec3{INT32_MAX, 0, INT32_MAX}, Vec3{INT32_MIN, 0, INT32_MAX}, Vec3{0, 0, INT32_MIN},
                          Vec3{INT32_MIN + (1 << 27), 0, INT32_MIN}}) {
        EXPECT_FALSE(radar_plot_blip(p, BLIP));
    }
    // A near point from the same extreme centre still shows, so the far ones are not refused just
    // because of where the centre is.
    EXPECT_TRUE(radar_plot_blip({INT32_MIN + fx(1.0), 0, INT32_MIN}, BLIP));
    // One blip on whole pixels is a 2 by 2 square; a far point wrapped onto the radar would add to
    // these four.
    EXPECT_EQ(find(screen, BLIP, cockpit_layout().radar).count, 4);
}

TEST_F(Radar, WideBlipsShadeByTheHalvesOfTheirPixel) {
    // The mask clears the lowest bit of each 5-bit colour part before the shift, so no bit slides
    // into the part below. 0x7FFF halves to 0x3DEF and then to 0x1CE7.
    const uint16_t c = 0x7FFF, h = (c & 0x7BDE) >> 1, q = (h & 0x7BDE) >> 1;
    struct Case {
        double fx, fy;
        std::vector<std::vector<uint16_t>> pattern;  // 3 x 3 from (x, y); 0 untouched
    };
    // A fraction of 0.2 gives two full pixels in that direction, and 0.7 gives three with the
    // outer two halved. When both are 0.7 the corners are halved twice, to a quarter.
    const Case cases[] = {
        {0.2, 0.2, {{c, c, 0}, {c, c, 0}, {0, 0, 0}}},
        {0.7, 0.2, {{h, c, h}, {h, c, h}, {0, 0, 0}}},
        {0.2, 0.7, {{h, h, 0}, {c, c, 0}, {h, h, 0}}},
        {0.7, 0.7, {{q, h, q}, {h, c, h}, {q, h, q}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.fx << " " << t.fy);
        ScreenCanvas screen;
        place();
        // Moves the radar's centre to the wanted fraction; a point at offset 0 then lands exactly
        // there, whatever the zoom.
        radar_screen_centre = {fx(300.0 + t.fx), fx(400.0 + t.fy)};
        ASSERT_TRUE(radar_plot_blip({0, 0, 0}, c));
        // One row and one column more than the pattern, to catch a blip that spills past its 3 by
        // 3 square.
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx) {
                const uint16_t want = dy < 3 && dx < 3 ? t.pattern[dy][dx] : 0;
                EXPECT_EQ(screen.at(300 + dx, 400 + dy), want) << dx << "," << dy;
            }
    }
}

// Whatever the point, heading and zoom, blips stay inside the radar box.
TEST_F(Radar, BlipsStayInsideTheRadarBox) {
    for (const int b : {0, 1}) {
        build_select_index(b);
        ScreenCanvas screen;
        const ScreenBox box = cockpit_layout().radar;
        for (int z = 0; z <= RADAR_ZOOM_MAX; ++z) {
            place(z);
            for (Angle a = 0; a < ANGLE_FULL_TURN; a += 97) {
                fix_sin_cos(a, &radar_heading_sin, &radar_heading_cos);
                // Points from -15 to 15 in steps of 0.75, many of them off the radar at the higher
                // zooms. The result is not looked at, as only stray pixels matter here.
                for (int i = -60; i <= 60; i += 3)
                    for (int j = -60; j <= 60; j += 3) radar_plot_blip({fx(i / 4.0), 0, fx(j / 4.0)}, BLIP);
            }
        }
        // Some blips must have been drawn, or the check below would pass on an empty screen.
        EXPECT_GT(screen.count_not(box.x, box.y, box.width, box.rows, 0), 0);
        EXPECT_EQ(screen.count_not_outside(box.x, box.y, box.width, box.rows, 0), 0) << b;
    }
}

// Each case looks along one axis at a point 5.0 ahead. Whatever the direction, the blip must
// appear straight up from the centre.
TEST_F(Radar, TheHeadingTurnsTheViewDirectionUp) {
    ScreenCanvas screen;
    place();
    const int32_t cx = radar_screen_centre.x >> 16, cy = radar_screen_centre.y >> 16;
    struct Case {
        Vec3 forward;
        Vec3 point;  // 5.0 along the view
    };
    for (const Case& c : {Case{{0, 0, FIX_ONE}, {0, 0, fx(5.0)}}, Case{{FIX_ONE, 0, 0}, {fx(5.0), 0, 0}},
                          Case{{0, 0, -FIX_ONE}, {0, 0, fx(-5.0)}}, Case{{-FIX_ONE, 0, 0}, {fx(-5.0), 0, 0}}}) {
        view_forward = c.forward;
        // The player stands away from the origin and the point is moved by the same amount, so a
        // heading update that forgot the player's position would fail.
        player_position = {fx(1.5), 0, fx(-2.0)};
        hud_heading_update();
        EXPECT_EQ(radar_centre.x, fx(1.5));
        // All four blips are expected on the same pixel, so each needs a new canvas, or an earlier
        // blip would hide a miss.
        ScreenCanvas fresh;
        EXPECT_TRUE(radar_plot_blip({c.point.x + fx(1.5), 0, c.point.z - fx(2.0)}, BLIP));
        EXPECT_EQ(fresh.at(cx, cy - 40), BLIP) << c.forward.x << " " << c.forward.z;
    }
    flight_mode = FLIGHT_RAIL;
    // On the rail the centre comes from the rail position; the player's position is still (1.5,
    // -2.0) from the loop and must not be used.
    rail_position = {fx(7.0), 0, fx(8.0)};
    hud_heading_update();
    EXPECT_EQ(radar_centre.x, fx(7.0));
    EXPECT_EQ(radar_centre.z, fx(8.0));
}

TEST_F(Radar, ZoomIsSetOnlyToItsRange) {
    // The setter returns the zoom in force. The 2 comes last so that the refused values in the
    // next line have a known zoom to leave unchanged.
    for (const int32_t z : {0, 5, 2}) EXPECT_EQ(radar_set_zoom(z), z);
    for (const int32_t z : {6, -1, INT32_MIN}) EXPECT_EQ(radar_set_zoom(z), 2);
}

TEST_F(Radar, TheOwnMarkAndTheRouteShowEvenWhileJammed) {
    for (const int b : {0, 1}) {
        build_select_index(b);
        ScreenCanvas screen(0x1234);
        const ScreenBox box = cockpit_layout().radar;
        // A negative counter means jammed, and -50 is far enough from 0 for the radar to be still
        // jammed after the one frame drawn here.
        radar_jam_counter = -50;
        radar_draw(box.x * FIX_ONE, box.y * FIX_ONE);
        const int32_t cx = box.x + (radar_constants().half_width >> 16),
                      cy = box.y + (radar_constants().half_height >> 16);
        if (b == 0) {
            // The own mark in this build is 22 pixels inside a 6 by 6 square that starts two left
            // of and above the centre.
            EXPECT_EQ(screen.count_not(cx - 2, cy - 2, 6, 6, 0x1234), 22);
            EXPECT_EQ(screen.at(cx, cy), 0x7FE0);
            EXPECT_EQ(screen.at(cx + 1, cy + 3), 0x4000);
            EXPECT_EQ(screen.at(cx - 2, cy + 2), 0x4210);
        } else {
            // In the other build the mark is only four pixels.
            EXPECT_EQ(screen.count_not(cx - 1, cy - 1, 3, 3, 0x1234), 4);
            EXPECT_EQ(screen.at(cx, cy), 0x6318);
            EXPECT_EQ(screen.at(cx + 1, cy + 1), 0x6318);
        }
        EXPECT_EQ(screen.count_not_outside(box.x, box.y, box.width, box.rows, 0x1234), 0);
        EXPECT_FALSE(radar_is_visible());
        // Even a point right at the centre is refused while the radar is jammed.
        EXPECT_FALSE(radar_plot_blip({0, 0, 0}, BLIP));
        radar_reset();
    }
}

// Clear and jammed periods, measured in ticks of one-tick frames.
std::vector<int> periods(bool jammed, int cycles) {
    // Draws frame after frame and records the length of each finished run of the wanted kind,
    // jammed or clear. Jamming must be switched on first: the loop would not end on a radar that
    // never changes. The first entry may be short, since frames drawn before the call are not
    // counted.
    std::vector<int> out;
    int run = 0;
    bool was = !radar_is_visible();
    while (static_cast<int>(out.size()) < cycles) {
        radar_draw(0, 0);
        const bool now = !radar_is_visible();
        if (now != was) {
            // A run is stored when the state changes, and only if the state just left is the
            // wanted one. The test for 0 drops the empty run when the very first draw changes the
            // state.
            if (was == jammed && run > 0) out.push_back(run);
            run = 0;
            was = now;
        }
        ++run;
    }
    return out;
}

TEST_F(Radar, JammingCyclesBetweenItsMasksPeriods) {
    ScreenCanvas screen;
    // A fixed seed, so the shortest and longest periods found are the same on each run.
    rng_seed(99);
    radar_set_jamming(15);
    EXPECT_EQ(radar_jam_on_mask, 15);
    EXPECT_EQ(radar_jam_off_mask, 15);
    // The cycle starts clear with the longest period, the mask plus one.
    EXPECT_EQ(radar_jam_counter, 16);
    for (const bool jammed : {false, true}) {
        // Masking a random number with 15 and adding one gives 1 to 16 ticks. In 400 periods each
        // length is due about 25 times, so both ends turn up.
        const std::vector<int> p = periods(jammed, 400);
        EXPECT_EQ(*std::min_element(p.begin(), p.end()), 1) << jammed;
        EXPECT_EQ(*std::max_element(p.begin(), p.end()), 16) << jammed;
    }
    // A script writes the request into variable 24; the radar takes it on
    // its next frame and clears the variable.
    var_set(VAR_RADAR_JAM, -63);
    radar_draw(0, 0);
    EXPECT_EQ(var_get(VAR_RADAR_JAM), 0);
    // A negative request changes only the mask for the jammed periods, to 63, and leaves the clear
    // ones at 15; a positive one set both.
    EXPECT_EQ(radar_jam_off_mask, 63);
    EXPECT_EQ(radar_jam_on_mask, 15);
    // With 64 possible lengths more periods are needed to meet both ends, and the longest is now
    // 63 + 1 = 64.
    const std::vector<int> p = periods(true, 1500);
    EXPECT_EQ(*std::min_element(p.begin(), p.end()), 1);
    EXPECT_EQ(*std::max_element(p.begin(), p.end()), 64);
}

TEST_F(Radar, AnyScriptRequestIsTakenSafely) {
    // The two extremes are the hard ones: INT32_MIN has no positive counterpart in 32 bits, and
    // INT32_MAX plus one does not fit either.
    for (const int32_t request : {INT32_MIN, INT32_MAX, -1, 1}) {
        radar_reset();
        radar_set_jamming(request);
        EXPECT_GE(radar_jam_counter, 1) << request;
        for (int i = 0; i < 50; ++i) {
            // The longest frame allowed takes the most off the counter in one step.
            frame_ticks = MAX_FRAME_TICKS;
            radar_draw(0, 0);
        }
    }
    radar_reset();
    // A request of 0 starts no cycle: the counter stays at 0 and the radar stays visible after a
    // frame.
    radar_set_jamming(0);
    EXPECT_EQ(radar_jam_counter, 0);
    radar_draw(0, 0);
    EXPECT_TRUE(radar_is_visible());
}

TEST_F(Radar, PathBlipsShowOnlyForTheRouteWindow) {
    ScreenCanvas screen;
    place();
    // Each step of the window covers eight path points: it runs from 3 * 8 = 24 up to, but not
    // including, 5 * 8 = 40. The four calls test both sides of each end.
    radar_path_first = 3;
    radar_path_end = 5;
    EXPECT_FALSE(radar_plot_path_blip({0, 0, 0}, BLIP, 23));
    EXPECT_TRUE(radar_plot_path_blip({0, 0, 0}, BLIP, 24));
    EXPECT_TRUE(radar_plot_path_blip({0, 0, 0}, BLIP, 39));
    EXPECT_FALSE(radar_plot_path_blip({0, 0, 0}, BLIP, 40));
}

}  // namespace
