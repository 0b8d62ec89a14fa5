/*
 * Checks the 2D drawing routines by painting into memory with known contents and then looking for
 * missing or stray writes. The templated fills, copies and plots run for 16-bit and 8-bit pixels
 * on local targets. The canvas entries work through global canvas pointers, which their fixture
 * aims at its own buffer for builds 0 and 1. The clip rectangle and the build selection are global
 * too, so tests that change them put them back.
 */
#include "render/draw2d/canvas_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "render/raster/cliprect.h"
#include "tests/support/guarded_canvas.h"

namespace {

template <class Pixel>
class FillRowTest : public ::testing::Test {};
using PixelKinds = ::testing::Types<uint16_t, uint8_t>;
TYPED_TEST_SUITE(FillRowTest, PixelKinds);

TYPED_TEST(FillRowTest, ExactlyNPixelsAtEveryAlignment) {
    using Pixel = TypeParam;
    // The fixed 16-byte alignment makes start the real misalignment in pixels. The furthest fill
    // ends at 7 + 13 = 20, so an overrun lands in the rest of the buffer, where the loop sees it.
    alignas(16) Pixel buffer[64];
    for (int start = 0; start < 8; ++start) {
        for (int n = 0; n <= 13; ++n) {
            std::fill(std::begin(buffer), std::end(buffer), Pixel{1});
            canvas_fill_row(buffer + start, Pixel{0x42}, n);
            for (int i = 0; i < 64; ++i) {
                const bool inside = i >= start && i < start + n;
                ASSERT_EQ(buffer[i], inside ? Pixel{0x42} : Pixel{1}) << start << " " << n << " " << i;
            }
        }
    }
}

TYPED_TEST(FillRowTest, RectangleFillAndCopy) {
    using Pixel = TypeParam;
    GuardedCanvas<Pixel> canvas(40, 30, 20);
    canvas_fill_rect(canvas.target, 3, 4, 7, 5, Pixel{9});
    // A height of zero must paint nothing; a stray 8 would fail the sweep below.
    canvas_fill_rect(canvas.target, 0, 0, 5, 0, Pixel{8});
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(canvas.at(x, y), (x >= 3 && x < 10 && y >= 4 && y < 9) ? Pixel{9} : Pixel{0});
    const Pixel source[6] = {1, 2, 3, 4, 5, 6};
    // Source rows are packed at the copied width, so the 2 by 2 block reads 1, 2 and then 3, 4. It
    // ends on the canvas's last pixel, (39, 29), which gets the 4.
    canvas_blit_rect(canvas.target, source, 38, 28, 2, 3 - 1);
    EXPECT_EQ(canvas.at(38, 28), 1);
    EXPECT_EQ(canvas.at(39, 29), 4);
    canvas_blit_rect(canvas.target, source, 0, 0, 3, -1);
    EXPECT_EQ(canvas.at(0, 0), 0);
    EXPECT_TRUE(canvas.guards_intact());
}

TYPED_TEST(FillRowTest, ClippedPlotRejectsOutsidePoints) {
    using Pixel = TypeParam;
    GuardedCanvas<Pixel> canvas(640, 480, 336);
    for (auto [x, y] : {std::pair{-1, 10}, {640, 10}, {10, -1}, {10, 480}, {INT32_MIN, 0}})
        canvas_plot_clipped(canvas.target, x, y, Pixel{5});
    EXPECT_TRUE(canvas.guards_intact());
    canvas_plot_clipped(canvas.target, 639, 479, Pixel{5});
    EXPECT_EQ(canvas.at(639, 479), 5);
}

// The game's entries on the real canvas globals, for each build's screen.
class CanvasEntries : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        build_select_index(GetParam());
        // Two bytes per pixel, and two extra rows that serve as guards above and below the screen.
        memory_.assign(static_cast<size_t>(build->screen_width) * (build->screen_height + 2) * 2, 0xA5);
        canvas_pixels = memory_.data() + build->screen_width * 2;  // one guard row above
        canvas_pitch = build->screen_width * 2;
        // The table holds canvas_pixels + y * canvas_pitch for each row, so both globals must be
        // set first. The clearing loop then goes through it and leaves the guard rows at 0xA5.
        canvas_build_row_table();
        for (int y = 0; y < build->screen_height; ++y) std::fill_n(canvas_rows[y], canvas_pitch, 0);
    }
    void TearDown() override {
        // The buffer dies with the fixture, so the global must not keep pointing into it.
        canvas_pixels = nullptr;
        build_select_index(0);
    }
    bool guard_rows_intact() const {
        const size_t row = build->screen_width * 2;
        // One index checks both guards, counting i forward from the start and backward from the
        // end.
        for (size_t i = 0; i < row; ++i)
            if (memory_[i] != 0xA5 || memory_[memory_.size() - 1 - i] != 0xA5) return false;
        return true;
    }
    std::vector<uint8_t> memory_;
};

TEST_P(CanvasEntries, RowTableAndClippedPlots) {
    for (int y = 0; y < build->screen_height; ++y) ASSERT_EQ(canvas_rows[y], canvas_pixels + y * canvas_pitch);
    // pixel_plot is clipped in every build now, the 320-wide ones included.
    pixel_plot(build->screen_width, 3, 0x7FFF);
    pixel_plot(-1, 3, 0x7FFF);
    pixel_plot(3, build->screen_height, 0x7FFF);
    pixel_plot(3, -1, 0x7FFF);
    canvas_plot_pixel(build->screen_width, 0, 0x7FFF);
    EXPECT_TRUE(guard_rows_intact());
    // The guards alone would miss sideways errors: an unclipped plot at x = screen_width on row 3
    // lands on the first pixel of row 4, inside the canvas.
    for (int y = 0; y < build->screen_height; ++y)
        for (int x = 0; x < canvas_pitch; ++x) ASSERT_EQ(canvas_rows[y][x], 0);
    pixel_plot(2, 1, 0x001F);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(canvas_rows[1])[2], 0x001F);
}

TEST_P(CanvasEntries, PlotAboveBottomUsesTheClipBottom) {
    // The clip bottom is inclusive: with 9, row 9 is painted and row 10 refused, although row 10
    // is still on the screen.
    canvas_set_clip(0, 0, build->screen_width - 1, 9);
    pixel_plot_above_bottom(1, 10, 0x1F);
    pixel_plot_above_bottom(1, 9, 0x1F);
    pixel_plot_above_bottom(1, -1, 0x1F);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(canvas_rows[10])[1], 0);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(canvas_rows[9])[1], 0x1F);
    canvas_set_clip(0, 0, build->screen_width - 1, build->screen_height - 1);
}

INSTANTIATE_TEST_SUITE_P(Builds16, CanvasEntries, ::testing::Values(0, 1));

TEST(ClipRect, SettersAndDefault) {
    build_select_index(1);
    canvas_set_clip(0, 0, 319, 239);
    EXPECT_EQ(cliprect_current().bottom, 239);
    // The edges are inclusive, so width 100 from left 10 gives right 10 + 100 - 1 = 109, and
    // height 50 from top 20 gives bottom 69.
    cliprect_set_origin(10, 20);
    cliprect_set_width(100);
    cliprect_set_height(50);
    const ClipRect clip = cliprect_current();
    EXPECT_EQ(clip.left, 10);
    EXPECT_EQ(clip.right, 109);
    EXPECT_EQ(clip.top, 20);
    EXPECT_EQ(clip.bottom, 69);
    // Nonzero starting values show that the call really writes both zeros.
    int32_t x = 5, y = 5;
    EXPECT_EQ(view_centre_offset(&x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    build_select_index(0);
    canvas_set_clip(0, 0, 639, 479);
}

TEST(Doubler, EveryPixelTwiceAcrossAndDown) {
    std::vector<uint16_t> source(320 * 240);
    // Multiplying by 7 gives neighbouring pixels different values, so a shifted or skipped pixel
    // shows; the cast wraps large values to 16 bits.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint16_t>(i * 7);
    // The 16 bytes of padding make the pitch 1296 against 1280 bytes of pixels. Stepping by width
    // instead of pitch would misplace rows, and byte 1280 of each row shows whether a write ran
    // past the end.
    const int destination_pitch = 640 * 2 + 16;
    std::vector<uint8_t> destination(static_cast<size_t>(destination_pitch) * 480, 0xA5);
    canvas_double_320x240(reinterpret_cast<const uint8_t*>(source.data()), 640, destination.data(), destination_pitch);
    for (int y = 0; y < 480; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(destination.data() + y * destination_pitch);
        for (int x = 0; x < 640; ++x) ASSERT_EQ(row[x], source[(y / 2) * 320 + x / 2]) << x << " " << y;
        ASSERT_EQ(destination[y * destination_pitch + 1280], 0xA5);
    }
}

}  // namespace
