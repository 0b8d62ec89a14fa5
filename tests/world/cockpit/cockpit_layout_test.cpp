// The cockpit's layout in every build: the text boxes where the build's
// screen puts them, and every box, bar and lamp below the view and inside
// the screen.
#include "world/cockpit/cockpit_layout.h"

#include <gtest/gtest.h>

#include "engine/build/build_settings.h"

namespace {

struct TextBoxes {
    const char* program;
    ScreenBox message;
    ScreenBox number;
};

constexpr TextBoxes TEXT_BOXES[BUILD_COUNT] = {
    {"game_640x480_16", {82, 430, 118, 14}, {302, 464, 34, 14}},
    {"game_320x240_16", {41, 215, 59, 7}, {151, 232, 17, 7}},
    {"game_640x480_8", {82, 430, 118, 14}, {302, 464, 34, 14}},
    {"game_320x200_8", {41, 175, 59, 7}, {151, 192, 17, 7}},
    {"game_320x240_8", {41, 215, 59, 7}, {151, 232, 17, 7}},
};

void expect_box(const ScreenBox& got, const ScreenBox& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.width, want.width) << what;
    EXPECT_EQ(got.rows, want.rows) << what;
}

// Wholly on the dashboard: below the 3-D view, inside the screen.
void expect_on_dashboard(const ScreenBox& b, const char* what) {
    EXPECT_GE(b.x, 0) << what;
    EXPECT_LE(b.x + b.width, build->screen_width) << what;
    EXPECT_GE(b.y, build->view_rows) << what;
    EXPECT_LE(b.y + b.rows, build->screen_height) << what;
    EXPECT_GT(b.width, 0) << what;
    EXPECT_GT(b.rows, 0) << what;
}

TEST(CockpitLayout, EveryBuildPutsItsBoxesBarsAndLampsOnItsDashboard) {
    for (int i = 0; i < BUILD_COUNT; ++i) {
        build_select_index(i);
        const TextBoxes& want = TEXT_BOXES[i];
        ASSERT_STREQ(build->program_name, want.program);
        SCOPED_TRACE(want.program);
        const CockpitLayout lay = cockpit_layout();
        EXPECT_EQ(lay.dashboard_top, build->view_rows);
        expect_box(lay.message, want.message, "message box");
        expect_box(lay.number, want.number, "number box");
        expect_on_dashboard(lay.message, "message box");
        expect_on_dashboard(lay.number, "number box");
        expect_on_dashboard(lay.monitor, "monitor");
        expect_on_dashboard(lay.radar, "radar");
        for (int bar = 0; bar < STATUS_BARS; ++bar) {
            // A bar and its black remainder: bar_max + 1 pixels.
            expect_on_dashboard({lay.bar_x, lay.bar_y[bar], lay.bar_max + 1, lay.bar_rows}, "bar");
        }
        // Fourteen lamps, two a row.
        expect_on_dashboard(
            {lay.lamp_x, lay.lamp_y, lay.lamp_step_x + lay.lamp_size, 6 * lay.lamp_step_y + lay.lamp_size}, "lamps");
    }
    build_select_index(0);
}

}  // namespace
