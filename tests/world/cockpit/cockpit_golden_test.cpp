// Golden pictures of the cockpit: the kit's cockpit frame and dashboard,
// the bars and lamps, the message line and number field in the kit's font,
// the radar with its own mark, blips of every shading and far points that
// stay off it, and the kit's map in the monitor; in 555 and 565 at 640x480
// and 320x240, drawn by the real entries into the canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "game/game_main.h"
#include "render/draw2d/canvas_draw.h"
#include "render/raster/cliprect.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/world_fixture.h"
#include "tests/world/flight_fixture.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/radar.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/player/player.h"
#include "world/weapons/missile.h"

namespace {

struct GoldenCase {
    int build_index;
    int rgb565;
    const char* name;
};

StreamRecord* fixture_record(const char (&tag)[5], const char* file) {
    const Bytes bytes = read_source_file(std::string("tests/world/cockpit/data/") + file);
    EXPECT_FALSE(bytes.empty()) << file;
    return make_record(tag, 0, 0, "", bytes);
}

Fixed units(double v) { return static_cast<Fixed>(v * 65536); }

// What the cockpit shows a few seconds into a mission on a straight
// course: the corridor's edges ahead as the route, blips around the own
// mark (at half pixels too, for every shading of the wide blips), and two
// objects beyond the radar's range that do not show.
void draw_cockpit() {
    const bool wide = build->screen_width == 640;
    hud_load_cockpit(fixture_record(wide ? "Zcp2" : "Zcp1", wide ? "cockpit_wide.bin" : "cockpit_narrow.bin"));
    text_set_font(fixture_record(wide ? "2fnt" : "1fnt", wide ? "font_wide.bin" : "font_narrow.bin"));
    hud_load_monitor_picture(fixture_record("Cwgr", "map.bin"));
    const int max = cockpit_layout().bar_max;
    hud_set_bar(max, BAR_SHIELDS);
    hud_set_bar(max * 2 / 3, BAR_LASERS);
    hud_set_bar(max / 5, BAR_THRUST);
    missile_stock = 9;
    text_show("GOOD LUCK", 0, 100, 5, 31 << 10 | 28 << 5 | 8);
    text_set_number("127", 0x03FF);
    static TestCourse course(24, units(0.75));
    course_reset();
    course_set(course.record);
    course_window_first = 0;
    course_window_end = 24;
    view_forward = {0, 0, FIX_ONE};
    player_position = {0, 0, units(2.0)};
    hud_draw(missile_stock);
    const struct {
        double right, ahead;
        uint16_t colour;
    } blips[] = {{2.0, 1.0, 0x7C00}, {-3.0625, 2.0, 0x03E0}, {1.0, -2.5625, 0x7FE0}, {-1.5625, -1.0625, 0x001F},
                 {4.0, 3.0, 0x7DE0}, {0.0, 30.0, 0x7FFF},    {-40.0, 0.0, 0x7FFF}};
    for (const auto& b : blips) {
        radar_plot_blip({player_position.x + units(b.right), 0, player_position.z + units(b.ahead)}, b.colour);
    }
    hud_draw_cockpit_frame();
}

class CockpitGolden : public ::testing::TestWithParam<GoldenCase> {
protected:
    void SetUp() override {
        display_rgb565 = GetParam().rgb565;
        world_fixture_reset();
        build_select_index(GetParam().build_index);  // the cockpit's layout and radar are the build's
        hud_init();
        radar_reset();
        game_state = GAME_STATE_PLAYING;
        game_clock = 10;
        flight_mode = FLIGHT_TERRAIN;
    }
    void TearDown() override {
        hud_shutdown();
        world_fixture_teardown();
        missile_stock = 0;
        display_rgb565 = 0;
    }
};

TEST_P(CockpitGolden, CockpitMatchesItsPicture) {
    const GoldenCase c = GetParam();
    std::vector<uint16_t> pixels(static_cast<size_t>(build->screen_width) * build->screen_height, 0);
    canvas_pixels = reinterpret_cast<uint8_t*>(pixels.data());
    canvas_pitch = build->screen_width * 2;
    canvas_build_row_table();
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
    draw_cockpit();
    canvas_pixels = nullptr;
    course_shutdown();
    const std::string differs = golden_compare(c.name, pixels, c.build_index == 0 ? 640 : 320, c.rgb565);
    EXPECT_TRUE(differs.empty()) << differs;
}

INSTANTIATE_TEST_SUITE_P(Cockpits, CockpitGolden,
                         ::testing::Values(GoldenCase{0, 0, "cockpit_640x480_555"},
                                           GoldenCase{0, 1, "cockpit_640x480_565"},
                                           GoldenCase{1, 0, "cockpit_320x240_555"},
                                           GoldenCase{1, 1, "cockpit_320x240_565"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
