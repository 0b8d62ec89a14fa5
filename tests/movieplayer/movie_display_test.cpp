// The movie display on the headless backend: hand-made bitmaps drawn in
// every layout at 8 bits, 555 and 565 and compared with golden pictures
// (tests/golden/movie_*.png and .hash; BL_GOLDEN_UPDATE=1 rewrites them, a
// mismatch leaves NAME.new.png beside the old one), and the checks on the
// bitmap, the surface's size, the palette and surface loss.
#include "movieplayer/movie_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "movieplayer/movie_shell.h"
#include "platform/common/display/png.h"
#include "platform/common/faults.h"
#include "platform/headless.h"
#include "platform/movie.h"
#include "platform/process.h"
#include "tests/support/avi_writer.h"
#include "tests/support/golden.h"
#include "tests/support/platform_env.h"

namespace {

// Builds packed bitmaps from pixel functions, draws them on a headless screen and reads back the
// picture last presented. A test calls open(), which fills the movie_mode global and opens the
// display, then passes bitmap() through frame_of() to movie_draw_frame() and inspects shown(). The
// mode, window, faults and captured boxes are process-wide, so SetUp and TearDown reset what a
// test leaves behind. W and H are the picture's size; the screen's size comes from the mode.
constexpr int W = 320, H = 240;

// A packed bitmap as the movie source hands it out, with `colours` table
// entries (stored count `stored_count`).
std::string bitmap(int bits, const std::vector<uint32_t>& colours, const std::function<uint32_t(int, int)>& pixel,
                   uint32_t stored_count) {
    // Offset 32 of the bitmap header holds the colour count. It is overwritten apart from the
    // table itself, so a test can store 0, which at 8 bits stands for the full 256 entries, or a
    // count that matches a shorter table.
    std::string b = test_support::avi_bitmap_format(W, H, static_cast<uint16_t>(bits), 0, colours);
    b.replace(32, 4, test_support::le32(stored_count));
    if (bits == 8) {
        b += test_support::avi_pal8_frame(W, H, [&](int x, int y) { return static_cast<uint8_t>(pixel(x, y)); });
    } else {
        b += test_support::avi_rgb555_frame(W, H, [&](int x, int y) { return static_cast<uint16_t>(pixel(x, y)); });
    }
    return b;
}

// Corners that tell the picture's way up and round: white top-left block,
// red top-right, green bottom-left, blue bottom-right, bands between.
uint32_t pattern555(int x, int y) {
    // The corner blocks are tested before the bands, which would otherwise cover them. The white
    // block is wider than the other three, so it stands out by size as well as colour.
    if (x < 24 && y < 12) return 0x7FFF;
    if (x >= W - 8 && y < 8) return 0x7C00;
    if (x < 8 && y >= H - 8) return 0x03E0;
    if (x >= W - 8 && y >= H - 8) return 0x001F;
    // Each part stays within five bits without spilling into its neighbour: x / 10 reaches 31, y /
    // 8 reaches 29 and (x + y) / 20 reaches 27. At (100, 80) the parts are 10, 10 and 9, giving
    // 0x2949.
    return static_cast<uint32_t>((x / 10) << 10 | (y / 8) << 5 | ((x + y) / 20 & 31));
}

std::vector<uint32_t> cube_palette() {
    std::vector<uint32_t> p;
    // The index splits into three bits of red, three of green and two of blue, each scaled to
    // 0..255. Index 0xE0 has red 7 and nothing else, so it becomes 0xFF0000; index 0xFF becomes
    // white.
    for (uint32_t i = 0; i < 256; ++i)
        p.push_back((i >> 5) * 255 / 7 << 16 | ((i >> 2) & 7) * 255 / 7 << 8 | (i & 3) * 85);
    return p;
}

uint32_t pattern8(int x, int y) {
    // These indices are white, red, green and blue in cube_palette(), so the corners match those
    // of pattern555.
    if (x < 24 && y < 12) return 0xFF;
    if (x >= W - 8 && y < 8) return 0xE0;
    if (x < 8 && y >= H - 8) return 0x1C;
    if (x >= W - 8 && y >= H - 8) return 0x03;
    // The mask on the last part is needed: (x + y) / 60 reaches 9, which would run over into the
    // green bits. x / 40 and y / 30 both stop at 7 and fit their three bits.
    return static_cast<uint32_t>((x / 40) << 5 | (y / 30) << 2 | ((x + y) / 60 & 3));
}

// The frame points into the string and owns nothing, so the string must outlive the draw. A
// temporary passed inside the movie_draw_frame() call lives until that full expression ends.
plat::MovieFrame frame_of(const std::string& b) {
    return plat::MovieFrame{reinterpret_cast<const uint8_t*>(b.data()), static_cast<uint32_t>(b.size())};
}

// The hook is a plain function pointer and cannot carry the fixture along, so the texts are
// gathered at file level.
std::vector<std::string> boxes;
void capture_box(const char*, const char* text) { boxes.push_back(text); }

class MovieDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        plat::message_box_set_hook(capture_box);
        plat::faults_set("");
    }
    void TearDown() override {
        movie_close_display();
        plat::message_box_set_hook(nullptr);
        plat::faults_set("");
    }
    // Returns void because a fatal assertion needs it. A failed open leaves only this helper, and
    // the calling test runs on.
    void open(int bits, int32_t layout, int width, int height, const char* pixel_format = "555") {
        format_ = std::make_unique<test_support::ScopedEnv>("BL_PIXEL_FORMAT", pixel_format);
        movie_window = nullptr;
        movie_mode = ModeListEntry{320, 240, bits, layout, width, height, MODE_FLAG_MOVIE, 0};
        ASSERT_EQ(movie_open_display(), 1);
    }
    static plat::headless::CapturedFrame shown() { return plat::headless::last_frame(); }
    // Pixels are stored row by row with no padding, as 0x00RRGGBB. The caller keeps x and y inside
    // the frame.
    static uint32_t at(const plat::headless::CapturedFrame& f, int x, int y) {
        return f.xrgb[static_cast<size_t>(y) * static_cast<size_t>(f.width) + static_cast<size_t>(x)];
    }
    // A frame without any pixels passes too, so callers also check the flip count or first see a
    // picture that is not black.
    static bool all_black(const plat::headless::CapturedFrame& f) {
        for (uint32_t p : f.xrgb) {
            if (p) return false;
        }
        return true;
    }
    // Held by the fixture, so the pixel format still applies while TearDown closes the display.
    std::unique_ptr<test_support::ScopedEnv> format_;
};

// The name serves both as the golden picture's name and as the test's suffix, so it must be unique
// and made of letters, digits and underscores. Width and height are the screen's, not the
// picture's.
struct GoldenCase {
    const char* name;
    int bits;
    int32_t layout;
    int width, height;
    const char* pixel_format;
};

class MovieGolden : public MovieDisplay, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(MovieGolden, FrameIsPlacedByLayout) {
    const GoldenCase& c = GetParam();
    open(c.bits, c.layout, c.width, c.height, c.pixel_format);
    const std::string b = c.bits == 8 ? bitmap(8, cube_palette(), pattern8, 0) : bitmap(16, {}, pattern555, 0);
    movie_draw_frame(frame_of(b));
    const plat::headless::CapturedFrame f = shown();
    ASSERT_EQ(f.width, c.width);
    ASSERT_EQ(f.height, c.height);
    // Sixteen hex digits and the terminator; the zero padding keeps the text the same length for
    // small hashes.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(plat::frame_hash_xrgb(f.xrgb.data(), f.width, f.height)));
    EXPECT_EQ(golden_compare_xrgb(c.name, hash, f.xrgb.data(), f.width, f.height), "");
}

// At 16 bits each layout runs under both 555 and 565. The bitmap's pixels are 555 in either case,
// so the 565 cases also cover a screen whose format differs from the picture's.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MovieGolden,
    ::testing::Values(GoldenCase{"movie_8_top_left_320x240", 8, LAYOUT_TOP_LEFT, 320, 240, "565"},
                      GoldenCase{"movie_8_centred_640x480", 8, LAYOUT_CENTRED, 640, 480, "565"},
                      GoldenCase{"movie_8_doubled_640x480", 8, LAYOUT_STRETCHED, 640, 480, "565"},
                      GoldenCase{"movie_555_top_left_320x240", 16, LAYOUT_TOP_LEFT, 320, 240, "555"},
                      GoldenCase{"movie_565_top_left_640x480", 16, LAYOUT_TOP_LEFT, 640, 480, "565"},
                      GoldenCase{"movie_555_centred_640x480", 16, LAYOUT_CENTRED, 640, 480, "555"},
                      GoldenCase{"movie_565_centred_640x480", 16, LAYOUT_CENTRED, 640, 480, "565"},
                      GoldenCase{"movie_555_doubled_640x480", 16, LAYOUT_STRETCHED, 640, 480, "555"},
                      GoldenCase{"movie_565_doubled_640x480", 16, LAYOUT_STRETCHED, 640, 480, "565"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST_F(MovieDisplay, SixteenBitsAtTheTopLeftAreDrawnOneToOne) {
    open(16, LAYOUT_TOP_LEFT, 640, 480);
    movie_draw_frame(frame_of(bitmap(16, {}, pattern555, 0)));
    const plat::headless::CapturedFrame f = shown();
    // A picture upside down or mirrored would swap these colours. A full five-bit channel reads
    // back as 255, so 0x7C00 shows as 0xFF0000.
    EXPECT_EQ(at(f, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(f, 319, 0), 0xFF0000u);
    EXPECT_EQ(at(f, 0, 239), 0x00FF00u);
    EXPECT_EQ(at(f, 319, 239), 0x0000FFu);
    // The first column to the right of the picture and the first row below it stay black, which
    // rules out scaling.
    EXPECT_EQ(at(f, 320, 0), 0u);
    EXPECT_EQ(at(f, 0, 240), 0u);
}

TEST_F(MovieDisplay, AModeInWhichNoFrameCouldBeSeenIsRefusedWithTheBox) {
    const struct {
        const char* label;
        int bits;
        int32_t layout;
        int width, height;
    } cases[] = {{"centred on 320x240", 16, LAYOUT_CENTRED, 320, 240},
                 {"doubled on 320x240", 8, LAYOUT_STRETCHED, 320, 240},
                 {"top-left on 320x200", 8, LAYOUT_TOP_LEFT, 320, 200},
                 {"an unknown layout", 16, 3, 640, 480},
                 {"a negative layout", 8, -1, 640, 480},
                 {"24 bits", 24, LAYOUT_TOP_LEFT, 640, 480}};
    for (const auto& c : cases) {
        boxes.clear();
        movie_window = nullptr;
        movie_mode = ModeListEntry{320, 240, c.bits, c.layout, c.width, c.height, MODE_FLAG_MOVIE, 0};
        EXPECT_NE(movie_mode_unfit_reason(movie_mode), nullptr) << c.label;
        // A refused open must not present anything, so the count is taken just before it.
        const uint64_t flips = plat::headless::frames_presented();
        EXPECT_EQ(movie_open_display(), 0) << c.label;
        EXPECT_EQ(plat::headless::frames_presented(), flips) << c.label;
        EXPECT_EQ(boxes, std::vector<std::string>{"The chosen display mode cannot be used by movieplayer."}) << c.label;
        // Closing has to cope with an open that returned 0, and with the further close in
        // TearDown.
        movie_close_display();
    }
    for (int32_t layout : {LAYOUT_TOP_LEFT, LAYOUT_CENTRED, LAYOUT_STRETCHED}) {
        EXPECT_EQ(movie_mode_unfit_reason({320, 240, 16, layout, 640, 480, MODE_FLAG_MOVIE, 0}), nullptr) << layout;
    }
}

TEST_F(MovieDisplay, APictureTheSurfaceCannotHoldIsNotDrawnButStillFlipped) {
    // Such modes are refused at the open; the copy still checks the
    // surface it locked.
    const struct {
        const char* label;
        int bits;
        int32_t layout;
    } cases[] = {{"centred on 320x240", 16, LAYOUT_CENTRED},
                 {"doubled on 320x240", 8, LAYOUT_STRETCHED},
                 {"an unknown layout", 16, 3},
                 {"a negative layout", 8, -1}};
    for (const auto& c : cases) {
        open(c.bits, LAYOUT_TOP_LEFT, 320, 240);
        // The layout is changed only after the open has accepted the mode, so the unfit value
        // reaches the draw.
        movie_mode.layout = c.layout;
        const uint64_t flips = plat::headless::frames_presented();
        const std::string b = c.bits == 8 ? bitmap(8, cube_palette(), pattern8, 0) : bitmap(16, {}, pattern555, 0);
        movie_draw_frame(frame_of(b));
        EXPECT_EQ(plat::headless::frames_presented(), flips + 1) << c.label;
        EXPECT_TRUE(all_black(shown())) << c.label;
        movie_close_display();
    }
}

TEST_F(MovieDisplay, BitmapsThatDoNotHoldAWholePictureAreNotDrawn) {
    open(16, LAYOUT_TOP_LEFT, 320, 240);
    const std::string good = bitmap(16, {}, pattern555, 0);
    // The copies are altered at the header's own offsets: 0 is its size, 4 the width, 14 the bit
    // depth and 32 the colour count. Two values are picked to overflow 32-bit sums: 0x40000000
    // colours of four bytes make 2^32, which wraps to 0, and 0xFFFFFF00 plus the 153600 pixel
    // bytes wraps to 153344, less than the bitmap's length.
    std::string narrow = good, header = good, colours = good, deep = good;
    narrow.replace(4, 4, test_support::le32(160));
    header.replace(0, 4, test_support::le32(0xFFFFFF00u));
    colours.replace(32, 4, test_support::le32(0x40000000u));
    deep.replace(14, 2, test_support::le16(8));
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {{"cut short", good.substr(0, good.size() - 1)},
                 {"a narrow picture", narrow},
                 {"a header past its end", header},
                 {"a colour table past its end", colours},
                 {"another depth", deep},
                 {"no header", good.substr(0, 39)}};
    for (const auto& c : cases) {
        const uint64_t flips = plat::headless::frames_presented();
        movie_draw_frame(frame_of(c.bytes));
        EXPECT_EQ(plat::headless::frames_presented(), flips + 1) << c.label;
        EXPECT_TRUE(all_black(shown())) << c.label;
    }
    // The whole bitmap comes last. Drawn earlier, its picture could stay in a buffer that a
    // skipped copy leaves alone, and the black checks would fail.
    movie_draw_frame(frame_of(good));
    EXPECT_EQ(at(shown(), 0, 0), 0xFFFFFFu);
}

TEST_F(MovieDisplay, ThePaletteComesFromTheFirstFrameOnlyWithTheEntriesItHas) {
    open(8, LAYOUT_TOP_LEFT, 320, 240);
    // Two colours: pixels start after two table entries; entries 2..255 are black.
    const auto two = [](int x, int) { return x < 100 ? 1u : x < 200 ? 0u : 5u; };
    movie_draw_frame(frame_of(bitmap(8, {0x0A141E, 0xFF0000}, two, 2)));
    plat::headless::CapturedFrame f = shown();
    // x = 50 holds index 1, x = 150 index 0 and x = 250 index 5, which lies beyond the two stored
    // entries.
    EXPECT_EQ(at(f, 50, 100), 0xFF0000u);
    EXPECT_EQ(at(f, 150, 100), 0x0A141Eu);
    EXPECT_EQ(at(f, 250, 100), 0u);
    EXPECT_EQ(movie_palette_set, 1);
    // A later frame's colour table does not change the palette.
    movie_draw_frame(frame_of(bitmap(8, {0x00FF00, 0x0000FF}, two, 2)));
    f = shown();
    // Had the second table been taken, x = 50 would now show 0x0000FF.
    EXPECT_EQ(at(f, 50, 100), 0xFF0000u);
    EXPECT_EQ(at(f, 150, 100), 0x0A141Eu);
}

TEST_F(MovieDisplay, ALostSurfaceIsClearedAndTheNextFrameDrawsAgain) {
    open(16, LAYOUT_CENTRED, 640, 480);
    const std::string b = bitmap(16, {}, pattern555, 0);
    movie_draw_frame(frame_of(b));
    // The centred picture starts at (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120, so this is
    // its white corner.
    EXPECT_EQ(at(shown(), 160, 120), 0xFFFFFFu);
    plat::display_mark_all_lost();
    movie_draw_frame(frame_of(b));
    // The draw that meets the loss gives up its picture and shows the cleared surface; drawing
    // resumes with the following call.
    EXPECT_TRUE(all_black(shown()));
    movie_draw_frame(frame_of(b));
    EXPECT_EQ(at(shown(), 160, 120), 0xFFFFFFu);
    // A failed lock skips the copy but flips: the back buffer's old picture.
    plat::faults_set("lock");
    const uint64_t flips = plat::headless::frames_presented();
    movie_draw_frame(frame_of(b));
    EXPECT_EQ(plat::headless::frames_presented(), flips + 1);
}

TEST_F(MovieDisplay, ClosingLeavesTheScreenBlack) {
    open(8, LAYOUT_STRETCHED, 640, 480);
    movie_draw_frame(frame_of(bitmap(8, cube_palette(), pattern8, 0)));
    // Without this check the black screen after the close would prove nothing.
    EXPECT_FALSE(all_black(shown()));
    movie_close_display();
    EXPECT_TRUE(all_black(shown()));
    EXPECT_EQ(movie_primary, nullptr);
    EXPECT_EQ(movie_palette, nullptr);
}

TEST_F(MovieDisplay, DisplayFailuresAreReported) {
    for (const char* fault : {"dd_create", "display_mode", "primary", "back_buffer"}) {
        plat::faults_set(fault);
        movie_mode = ModeListEntry{320, 240, 16, 0, 640, 480, MODE_FLAG_MOVIE, 0};
        EXPECT_EQ(movie_open_display(), 0) << fault;
        // Releases whatever the open had made before the failing step, so the next fault starts
        // afresh.
        movie_close_display();
    }
    plat::faults_set("");
    movie_mode = ModeListEntry{320, 240, 24, 0, 640, 480, MODE_FLAG_MOVIE, 0};
    EXPECT_EQ(movie_open_display(), 0);
}

}  // namespace
