// The canvas and the present for each kind of display-mode record.
#include "engine/display/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/config/config.h"
#include "engine/flags/shell_flags.h"
#include "platform/common/faults.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/process.h"
#include "tests/support/trace_capture.h"

namespace {

// Message box texts in the order shown, captions left out. The hook collects them here so that
// tests can compare both the wording and the number of boxes.
std::vector<std::string> boxes;
void capture_box(const char*, const char* text) { boxes.push_back(text); }

// Each test opens a display for one build and one mode record, draws through the canvas, presents,
// and reads the captured frame back from the headless display. The hook, the faults and the
// selected build are global, so TearDown restores them for the next test.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        plat::message_box_set_hook(capture_box);
        plat::faults_set("");
        app_active = 1;
        quit_requested = 0;
    }
    void TearDown() override {
        // The canvas is closed before the display whose surface it draws on; a failed assertion
        // may have left it open.
        canvas_close();
        canvas_close_display();
        plat::message_box_set_hook(nullptr);
        plat::faults_set("");
        build_select_index(0);
    }
    // The build is selected first because the mode is checked against it. current_mode keeps the
    // address of mode_, which is a member so that it outlives this call.
    bool open_with(int build_index, ModeListEntry m) {
        build_select_index(build_index);
        mode_ = m;
        current_mode = &mode_;
        return canvas_open_display() == 1;
    }
    // For 16-bit modes: a pixel lies 2 * x bytes into its row. canvas_pixels is read after the
    // open, since it is null while the canvas is closed. A failed assertion returns from this
    // helper and not from the calling test.
    void plot(int x, int y, uint16_t v) {
        canvas_open();
        ASSERT_NE(canvas_pixels, nullptr);
        std::memcpy(canvas_pixels + y * canvas_pitch + 2 * x, &v, 2);
        canvas_close();
    }
    // Reads the last presented frame, so canvas_present must come first. Rows are counted with the
    // width of the frame, which can be larger than the view.
    uint32_t shown(int x, int y) {
        const plat::headless::CapturedFrame f = plat::headless::last_frame();
        return f.xrgb[static_cast<size_t>(y) * f.width + x];
    }
    ModeListEntry mode_{};
};

// The five red bits are 15 to 11 here and 14 to 10 in the 555 form. Both are full, 31 of 31, and
// so show as 0xFF0000.
constexpr uint16_t RED565 = 0xF800;
constexpr uint16_t RED555 = 0x7C00;  // a Colour555, as canvas_fill_view takes
constexpr uint32_t RED = 0xFF0000;

TEST_F(CanvasTest, DrawIntoTheBackBufferAndFlipWithoutACopy) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    plot(3, 2, RED565);
    canvas_present();
    EXPECT_EQ(shown(3, 2), RED);
    // The neighbour stays black, so the pixel was neither widened nor shifted.
    EXPECT_EQ(shown(2, 2), 0u);
}

TEST_F(CanvasTest, OffscreenBlittedToTheTopLeft) {
    ASSERT_TRUE(
        open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT, 0}));
    // The last pixel of the last row shows that the blit covers the whole frame.
    plot(639, 479, RED565);
    canvas_present();
    EXPECT_EQ(shown(639, 479), RED);
}

TEST_F(CanvasTest, CentredOnTheBackBufferOffsetsTheOrigin) {
    ASSERT_TRUE(open_with(1, {320, 240, 16, LAYOUT_CENTRED, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    canvas_open();
    plat::SurfaceLock unused;
    (void)unused;
    uint8_t* origin = canvas_pixels;
    const int pitch = canvas_pitch;
    canvas_close();
    plot(0, 0, RED565);
    canvas_present();
    // The margins are half of what the view leaves free: (640 - 320) / 2 = 160 and (480 - 240) / 2
    // = 120.
    EXPECT_EQ(shown(160, 120), RED);  // 120 rows and 160 pixels in
    EXPECT_NE(origin, nullptr);
    // The pitch is that of the 640-pixel surface with padding, more than 1280 bytes and not the
    // 640 bytes of a view row, so drawing has to step by canvas_pitch.
    EXPECT_GT(pitch, 640 * 2);
}

TEST_F(CanvasTest, StretchedViewFillsTheScreen) {
    ASSERT_TRUE(
        open_with(1, {320, 240, 16, LAYOUT_STRETCHED, 640, 480, MODE_FLAG_OFFSCREEN_DRIVER | MODE_PRESENT_BLIT, 0}));
    plot(319, 239, RED565);
    canvas_present();
    // At twice the size, view pixel 319, 239 covers columns 638 and 639 of rows 478 and 479.
    // Column 637 belongs to view pixel 318 and stays black.
    EXPECT_EQ(shown(638, 478), RED);
    EXPECT_EQ(shown(639, 479), RED);
    EXPECT_EQ(shown(637, 479), 0u);
}

TEST_F(CanvasTest, FillViewCoversOnlyTheThreeDView) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    canvas_fill_view(RED555);
    canvas_present();
    // This build has 336 view rows, so row 335 is the last one filled and row 336 the first left
    // alone.
    EXPECT_EQ(shown(639, 335), RED);
    EXPECT_EQ(shown(0, 336), 0u);
}

TEST_F(CanvasTest, OpeningTwiceSaysSoAndLeavesAValidCanvas) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    canvas_open();
    // The second open reports itself and keeps the pixels of the first. Opens are not counted: one
    // close is enough to make canvas_pixels null.
    canvas_open();
    ASSERT_EQ(boxes, std::vector<std::string>{"Canvas is already open!"});
    EXPECT_NE(canvas_pixels, nullptr);
    canvas_close();
    EXPECT_EQ(canvas_pixels, nullptr);
}

TEST_F(CanvasTest, SurfaceLossFailsOneOpenThenDrawingResumes) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    plot(1, 1, RED565);
    plat::display_mark_all_lost();
    canvas_open();
    EXPECT_EQ(canvas_pixels, nullptr);  // the loss is reported once; surfaces restored and cleared
    // The failed open needs no close of its own. The restored surfaces start out black, which is
    // why the pixel plotted before the loss is gone below.
    plot(2, 2, RED565);
    canvas_present();
    EXPECT_EQ(shown(2, 2), RED);
    EXPECT_EQ(shown(1, 1), 0u);
}

TEST_F(CanvasTest, AFailedLockLeavesNoRowsIntoTheSurface) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    // One good open and close first lets the rows have pointed into the surface, so the test would
    // catch rows left over from it when the lock fails.
    canvas_open();
    canvas_close();
    plat::faults_set("lock");
    canvas_open();
    EXPECT_EQ(canvas_pixels, nullptr);
    // Drawing through the rows while the canvas is closed reaches no surface.
    for (int y = 0; y < 480; ++y) std::memset(canvas_rows[y], 0xFF, 640 * 2);
    plat::faults_set("");
    canvas_present();
    const plat::headless::CapturedFrame f = plat::headless::last_frame();
    // A single byte written through a stale row would show up as a pixel that is not black.
    for (uint32_t p : f.xrgb) ASSERT_EQ(p, 0u);
}

TEST_F(CanvasTest, PresentWhileInactiveEndsOnAClose) {
    ASSERT_TRUE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    app_active = 0;
    // Requested before the call, so that the present has a reason to return although the program
    // is inactive. It still counts as one presented frame.
    quit_requested = 1;
    const uint64_t before = plat::headless::frames_presented();
    canvas_present();
    EXPECT_EQ(plat::headless::frames_presented(), before + 1);
}

TEST(CanvasModeFit, RecordsThatWouldWriteOutsideASurfaceAreRefused) {
    struct Case {
        int build;
        ModeListEntry m;
        bool fits;
    };
    const int BACK = MODE_FLAG_DRAW_TO_BACK, OFF = MODE_FLAG_OFFSCREEN_DRIVER;
    // The records are checked without opening a display. Centred at 400 x 300 is refused although
    // 320 x 240 is smaller, so comparing sizes is not enough. The stretch doubles the view, and 2
    // * 320 = 640 columns do not fit in 320.
    const Case cases[] = {
        {0, {640, 480, 16, 0, 640, 480, BACK, 0}, true},
        {0, {640, 480, 8, 0, 640, 480, BACK, 0}, false},                      // bits per pixel
        {0, {320, 240, 16, 0, 640, 480, OFF | MODE_PRESENT_BLIT, 0}, false},  // view smaller than drawn
        {1, {320, 240, 16, 1, 640, 480, BACK, 0}, true},
        {1, {320, 240, 16, 1, 400, 300, BACK, 0}, false},                     // centred past the edge
        {1, {320, 240, 16, 2, 320, 240, OFF | MODE_PRESENT_BLIT, 0}, false},  // stretch needs 640 columns
        {1, {320, 240, 16, 0, 640, 480, OFF | MODE_PRESENT_DOUBLE, 0}, true},
        {4, {320, 240, 8, 0, 640, 480, OFF | MODE_PRESENT_DOUBLE, 0}, false},  // no doubling of 8-bit pixels
        {3, {320, 200, 8, 0, 320, 200, BACK, 0}, true},
        {2, {640, 480, 8, 0, 640, 480, OFF | MODE_PRESENT_BLIT, 0}, true},
    };
    for (const Case& c : cases) {
        build_select_index(c.build);
        // The check depends on the selected build as well as on the record: 8-bit modes pass for
        // builds 2 and 3 and fail for build 0.
        EXPECT_EQ(canvas_mode_fits_build(c.m), c.fits) << build->program_name << " layout " << c.m.layout;
    }
    build_select_index(0);
}

TEST(CanvasModeFit, ModesWhoseFramesNeverReachTheScreenAreRefused) {
    struct Case {
        const char* label;
        int32_t layout;
        int32_t flags;
    };
    const int OFF = MODE_FLAG_OFFSCREEN_DRIVER;
    const Case cases[] = {
        {"flags 0", LAYOUT_TOP_LEFT, 0},
        {"flags 3", LAYOUT_TOP_LEFT, 3},
        {"the blit present alone", LAYOUT_TOP_LEFT, MODE_PRESENT_BLIT},
        {"the doubling present alone", LAYOUT_TOP_LEFT, MODE_PRESENT_DOUBLE},
        {"offscreen without a present", LAYOUT_TOP_LEFT, OFF},
        {"offscreen in system memory without a present", LAYOUT_TOP_LEFT, MODE_FLAG_OFFSCREEN_SYSTEM},
        {"offscreen with both present bits", LAYOUT_TOP_LEFT, OFF | MODE_PRESENT_MASK},
        {"offscreen blitted by an unknown layout", 3, OFF | MODE_PRESENT_BLIT},
        {"offscreen blitted by a negative layout", -1, OFF | MODE_PRESENT_BLIT},
    };
    build_select_index(0);
    for (const Case& c : cases) {
        // Size and depth fit build 0 in each case, so a refusal can come from the layout or the
        // flags alone.
        const ModeListEntry m{640, 480, 16, c.layout, 640, 480, c.flags, 0};
        EXPECT_FALSE(canvas_mode_fits_build(m)) << c.label;
        // A refused mode must also give a reason, so that there is something to report.
        EXPECT_NE(canvas_mode_unfit_reason(m), nullptr) << c.label;
    }
    // Drawn into the back buffer, any layout and present show the frame.
    for (int32_t flags :
         {MODE_FLAG_DRAW_TO_BACK, MODE_FLAG_DRAW_TO_BACK | OFF, MODE_FLAG_DRAW_TO_BACK | MODE_PRESENT_BLIT,
          MODE_FLAG_DRAW_TO_BACK | OFF | MODE_PRESENT_MASK}) {
        // Layout 3 is refused above when an offscreen surface is blitted, yet passes here with
        // each of the four flag sets.
        EXPECT_TRUE(canvas_mode_fits_build({640, 480, 16, 3, 640, 480, flags, 0})) << flags;
    }
}

TEST_F(CanvasTest, DrawnIntoTheBackBufferTheDoublingDoesNotBlackOutTheFrame) {
    const int flags = MODE_FLAG_DRAW_TO_BACK | MODE_FLAG_OFFSCREEN_SYSTEM | MODE_PRESENT_DOUBLE;
    ASSERT_TRUE(open_with(1, {320, 240, 16, LAYOUT_TOP_LEFT, 640, 480, flags, 0}));
    plot(3, 2, RED565);
    canvas_present();
    // The pixel stays where it was drawn. Doubling would have moved it to 6, 4 and left 3, 2
    // showing view pixel 1, 1, which is black.
    EXPECT_EQ(shown(3, 2), RED);
}

TEST_F(CanvasTest, AModeWithNowhereToDrawFailsTheDisplayWithItsMessage) {
    EXPECT_FALSE(open_with(0, {640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_OFFSCREEN_DRIVER, 0}));
    // The text names the selected build's program, so it changes with the build index.
    EXPECT_EQ(boxes, std::vector<std::string>{"The chosen display mode cannot be used by game_640x480_16."});
}

TEST_F(CanvasTest, AnUnfitModeFailsTheDisplayWithAMessage) {
    EXPECT_FALSE(open_with(0, {640, 480, 8, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("display mode"), std::string::npos);
}

// An 8-bit display without its palette would show every frame black.
TEST_F(CanvasTest, APaletteThatCannotBeMadeFailsThe8BitDisplay) {
    plat::faults_set("palette");
    {
        // The inner block ends the capture before the second open, so the trace covers just the
        // failing one.
        TraceCapture trace;
        EXPECT_FALSE(open_with(2, {640, 480, 8, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
        EXPECT_EQ(trace.lines(),
                  std::vector<std::string>{"bl-trace: display: the 8-bit display's palette could not be made"});
    }
    EXPECT_EQ(boxes, std::vector<std::string>{"The display palette could not be made."});
    // The failed display is closed before another is opened. The palette fault is still set, so
    // the success below shows that a 16-bit display does not depend on a palette.
    canvas_close_display();
    boxes.clear();
    EXPECT_TRUE(open_with(0, {640, 480, 16, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CanvasTest, DeviceFailuresShowTheirMessages) {
    plat::faults_set("dd_create");
    EXPECT_FALSE(open_with(0, {640, 480, 16, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    // Closed after the failure, so the next fault meets a fresh start and not a half-opened
    // display.
    canvas_close_display();
    plat::faults_set("coop_level");
    EXPECT_FALSE(open_with(0, {640, 480, 16, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    canvas_close_display();
    plat::faults_set("display_mode");
    EXPECT_FALSE(open_with(0, {640, 480, 16, 0, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0}));
    // Three opens fail but two boxes appear: a refused display mode makes the open fail without a
    // message of its own.
    EXPECT_EQ(boxes, (std::vector<std::string>{"DirectDraw failure!", "Could not set exclusive mode!"}));
}

}  // namespace
