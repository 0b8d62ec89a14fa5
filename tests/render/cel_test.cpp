/*
 * Checks where cels and flat quads land on the screen and which texels they show. The CelTarget
 * tests hand a guarded canvas with its own shade table straight to the templated draw functions,
 * so the texel sampled can be read back from the pixel. The CelEntries tests go through the game's
 * entries, which take canvas, fog and flash from globals that the fixture sets. Much turns on two
 * drawing paths: an upright rectangle takes one, a quad with a corner moved takes the other.
 */
#include "render/image/cel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/options.h"
#include "engine/display/canvas.h"
#include "engine/memory/heap.h"
#include "game/game_main.h"
#include "render/colour/shade.h"
#include "render/draw2d/canvas_draw.h"
#include "render/frame/render_frame.h"
#include "render/image/widetex.h"
#include "tests/support/guarded_canvas.h"
#include "tests/support/render_world.h"

namespace {

constexpr int32_t FIX = 65536;

ScreenQuad rect(int x0, int y0, int x1, int y1) {
    return {{{x0 * FIX, y0 * FIX}, {x1 * FIX, y0 * FIX}, {x1 * FIX, y1 * FIX}, {x0 * FIX, y1 * FIX}}};
}

// log_w and log_h are base-2 logarithms, so 5 and 4 mean 32 x 16 texels. The cel only borrows the
// vector's memory, so texels must outlive it and must not be resized meanwhile.
CelControlBlock cel_of(const std::vector<uint16_t>& texels, int log_w, int log_h, uint32_t flags = 0) {
    CelControlBlock cel{};
    cel.flags = flags;
    cel.pixels = texels.data();
    cel.pixel_bytes = static_cast<uint32_t>(texels.size() * 2);
    cel.width = log_w;
    cel.height = log_h;
    cel.format = CCB_FORMAT_16BIT;
    return cel;
}

// Counting starts at 1 because 0 is both the key and the colour of a cleared canvas. Texel (col,
// row) of a cel W wide holds 1 + row x W + col, which a test can turn back into its place.
std::vector<uint16_t> numbered(int count) {
    std::vector<uint16_t> t(count);
    for (int i = 0; i < count; ++i) t[i] = static_cast<uint16_t>(1 + i);
    return t;
}

class CelTarget : public ::testing::Test {
protected:
    // The target's shade pointer leads into the shade vector, which must not grow or be replaced
    // during a test. The 336 is the number of view rows: cels stop there although the canvas has
    // 480.
    CelTarget() : canvas(640, 480, 336), shade(marking_shade_table<uint16_t>()) { canvas.target.shade = shade.data(); }
    GuardedCanvas<uint16_t> canvas;
    std::vector<uint16_t> shade;
};

// The rectangle path against nearest-sample scaling: texel column
// floor(i x W / w) (or one less, where su = W / w is rounded down), the
// same for the rows.
TEST_F(CelTarget, RectanglePathIsNearestSampleScaling) {
    const auto texels = numbered(32 * 16);
    const CelControlBlock cel = cel_of(texels, 5, 4);
    for (auto [w, h] : {std::pair{32, 16}, {64, 32}, {17, 9}, {100, 40}, {7, 3}, {640, 336}}) {
        canvas.clear(0);
        canvas_draw_cel_quad<uint16_t>(canvas.target, cel, rect(0, 0, w, h));
        // Only 32 x 16 and 64 x 32 divide evenly here. For width 100 the step is 2097152 / 100 =
        // 20971, rounded down, so x = 25 gives 25 x 20971 = 524275, just short of 8 x 65536 =
        // 524288: column 7, where the true quotient is 8.
        const bool exact = (32 * FIX) % w == 0 && (16 * FIX) % h == 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int texel = canvas.at(x, y) & 0x7FFF;
                const int col = (texel - 1) % 32, row = (texel - 1) / 32;
                const int want_col = x * 32 / w, want_row = y * 16 / h;
                if (exact) {
                    ASSERT_EQ(col, want_col) << w << "x" << h << " at " << x << "," << y;
                    ASSERT_EQ(row, want_row) << w << "x" << h << " at " << x << "," << y;
                } else {
                    ASSERT_TRUE(col == want_col || col == want_col - 1) << w << "x" << h << " at " << x;
                    ASSERT_TRUE(row == want_row || row == want_row - 1) << w << "x" << h << " at " << y;
                }
            }
        }
        EXPECT_EQ(canvas.at(w < 640 ? w : 0, 0), w < 640 ? 0 : canvas.at(0, 0));
    }
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(CelTarget, RectangleLeftClipStartsAtTheSkippedColumn) {
    const auto texels = numbered(64);
    const CelControlBlock cel = cel_of(texels, 6, 0);
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, rect(-10, 5, 150, 6));
    // The step is 4194304 / 160 = 26214. Ten columns are cut off on the left, and 10 x 26214 =
    // 262140 lies just under 4 x 65536, so the first visible pixel shows column 3, value 4.
    // Starting again at column 0 would show 1.
    const int64_t su = (64 << 16) / 160;
    EXPECT_EQ(canvas.at(0, 5) & 0x7FFF, 1 + ((10 * su) >> 16));
    // Cut at the 3-D view's last row.
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, rect(0, 330, 64, 400));
    EXPECT_NE(canvas.at(3, 335), 0);
    EXPECT_EQ(canvas.at(3, 336), 0);
    EXPECT_TRUE(canvas.guards_intact());
}

// (-x) x su and the corner differences overflowed 32 bits for large
// rectangles.
TEST_F(CelTarget, HugeRectanglesStayExact) {
    const auto texels = numbered(4);
    const CelControlBlock cel = cel_of(texels, 1, 1);
    const ScreenQuad huge = {{{-30000 * FIX, -30000 * FIX},
                              {30000 * FIX, -30000 * FIX},
                              {30000 * FIX, 30000 * FIX},
                              {-30000 * FIX, 30000 * FIX}}};
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, huge);
    // The screen lies in the texture's upper-left quarter near its centre.
    EXPECT_EQ(canvas.at(0, 0) & 0x7FFF, 1);
    // The step is 131072 / 60000 = 2, rounded down. Pixel 639 lies 30639 columns into the
    // rectangle, and 30639 x 2 = 61278 is still under 65536, so it stays in column 0; the rows
    // work out the same way.
    EXPECT_EQ(canvas.at(639, 335) & 0x7FFF, 1);
    const ScreenQuad wide = {{{INT32_MIN, 0}, {INT32_MAX, 0}, {INT32_MAX, 40 * FIX}, {INT32_MIN, 40 * FIX}}};
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, wide);
    EXPECT_TRUE(canvas.guards_intact());
}

TEST_F(CelTarget, TexelZeroTransparentOnTheRectanglePathOnlyForOpaqueCels) {
    const std::vector<uint16_t> texels = {0, 5, 5, 0};
    const CelControlBlock opaque = cel_of(texels, 1, 1, CCB_FLAG_OPAQUE);
    // Cleared to 1, not 0, so that a pixel left alone is easily told from texel 0 drawn, which
    // gives marked(0).
    canvas.clear(1);
    canvas_draw_cel_quad<uint16_t>(canvas.target, opaque, rect(0, 0, 20, 20));
    EXPECT_EQ(canvas.at(2, 2), 1);
    EXPECT_EQ(canvas.at(15, 2), marked<uint16_t>(5));
    // Slightly rotated: the polygon path draws texel 0 of an opaque cel.
    ScreenQuad turned = rect(100, 100, 140, 140);
    // One pixel on a single corner is enough to leave the rectangle path, and (104, 106) still
    // lies well inside the first texel's quarter.
    turned.corner[1].y += FIX;
    canvas_draw_cel_quad<uint16_t>(canvas.target, opaque, turned);
    EXPECT_EQ(canvas.at(104, 106), marked<uint16_t>(0));
    const CelControlBlock keyed = cel_of(texels, 1, 1, 0);
    canvas.clear(1);
    canvas_draw_cel_quad<uint16_t>(canvas.target, keyed, turned);
    EXPECT_EQ(canvas.at(104, 106), 1);
}

// The key is the raw texel: black with the flag bit (0x8000) is drawn on
// both paths, as entry 0 of the shade table.
TEST_F(CelTarget, FlaggedBlackIsNotTheKey) {
    // The first and last texels both have zero colour bits and differ only in bit 15. If the key
    // were tested after masking with 0x7FFF, the first would vanish as well.
    const std::vector<uint16_t> texels = {0x8000, 5, 5, 0};
    const CelControlBlock keyed = cel_of(texels, 1, 1, 0);
    canvas.clear(1);
    canvas_draw_cel_quad<uint16_t>(canvas.target, keyed, rect(0, 0, 20, 20));
    EXPECT_EQ(canvas.at(2, 2), marked<uint16_t>(0));
    EXPECT_EQ(canvas.at(15, 15), 1);
    ScreenQuad turned = rect(100, 100, 140, 140);
    turned.corner[1].y += FIX;
    canvas_draw_cel_quad<uint16_t>(canvas.target, keyed, turned);
    EXPECT_EQ(canvas.at(104, 106), marked<uint16_t>(0));
    EXPECT_EQ(canvas.at(135, 135), 1);
}

TEST_F(CelTarget, ViewShakeMovesEveryCorner) {
    const auto texels = numbered(4);
    const CelControlBlock cel = cel_of(texels, 1, 1);
    canvas.target.shake_x = 3;
    canvas.target.shake_y = -2;
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, rect(10, 10, 20, 20));
    EXPECT_EQ(canvas.at(12, 8), 0);
    EXPECT_NE(canvas.at(13, 8), 0);
    canvas_draw_flat_quad<uint16_t>(canvas.target, 7, rect(50, 50, 60, 60));
    EXPECT_EQ(canvas.at(53, 48), marked<uint16_t>(7));
    EXPECT_EQ(canvas.at(52, 48), 0);
}

// A cel whose words ask for more texels than its pixels hold is not drawn.
TEST_F(CelTarget, PixelsShorterThanTheCelAreNotRead) {
    const auto texels = numbered(16);
    CelControlBlock cel = cel_of(texels, 4, 4);  // 256 texels wanted
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, rect(0, 0, 50, 50));
    ScreenQuad turned = rect(0, 0, 50, 50);
    turned.corner[2].x += FIX;
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, turned);
    EXPECT_EQ(canvas.at(1, 1), 0);
    cel.width = 10;  // 1024 columns
    cel.height = 0;
    // 1024 x 1 texels need 2048 bytes, and the byte count now claims far more, so the width and
    // not the size must stop this cel. Only 16 texels really exist, and a draw would read past
    // them.
    cel.pixel_bytes = 1u << 30;
    canvas_draw_cel_quad<uint16_t>(canvas.target, cel, turned);
    EXPECT_EQ(canvas.at(1, 1), 0);
}

// 16-bit texels are drawn where they lie: a cel whose pixels begin at an
// odd address (as most payloads put them) draws exactly what the same
// texels draw from an aligned block, on both paths, keyed and opaque.
TEST_F(CelTarget, SixteenBitTexelsAtAnOddAddressDrawAsAlignedOnes) {
    auto texels = numbered(16 * 8);
    texels[5] = 0;  // the key, where keyed
    std::vector<uint8_t> bytes(texels.size() * 2 + 1);
    std::memcpy(bytes.data() + 1, texels.data(), texels.size() * 2);
    ScreenQuad turned = rect(3, 2, 70, 40);
    turned.corner[2].x += 5 * FIX;
    const struct {
        const char* path;
        ScreenQuad quad;
    } paths[] = {{"rectangle", rect(3, 2, 70, 40)}, {"polygon", turned}};
    for (const auto& path : paths) {
        for (uint32_t flags : {0u, CCB_FLAG_OPAQUE}) {
            SCOPED_TRACE(testing::Message() << path.path << (flags ? " opaque" : " keyed"));
            canvas.clear(1);
            canvas_draw_cel_quad<uint16_t>(canvas.target, cel_of(texels, 4, 3, flags), path.quad);
            std::vector<uint16_t> aligned;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 80; ++x) aligned.push_back(canvas.at(x, y));
            CelControlBlock odd = cel_of(texels, 4, 3, flags);
            odd.pixels = bytes.data() + 1;
            canvas.clear(1);
            canvas_draw_cel_quad<uint16_t>(canvas.target, odd, path.quad);
            int differ = 0, drawn = 0;
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 80; ++x) {
                    differ += canvas.at(x, y) != aligned[y * 80 + x];
                    drawn += canvas.at(x, y) != 1;
                }
            }
            EXPECT_EQ(differ, 0);
            // The rectangle covers 67 x 38 = 2546 pixels. Asking for more than 1800 keeps two
            // blank pictures from passing as equal, with room for keyed texels.
            EXPECT_GT(drawn, 60 * 30);
        }
    }
    EXPECT_TRUE(canvas.guards_intact());
}

// The expected levels fit a column level plus three times a row level. The cel is 64 x 64: 160
// pixels are 2.5 times that, level 1, and 320 are 5 times, level 2. So 320 x 320 gives 2 + 3 x 2 =
// 8, and 64 x 160 gives 0 + 3 x 1 = 3.
TEST(CelMap, MagnificationLevels) {
    CelControlBlock cel{};
    cel.width = 6;
    cel.height = 6;
    EXPECT_EQ(cel_map_quad(&cel, rect(0, 0, 64, 64)), 0);
    EXPECT_EQ(cel_map_quad(&cel, rect(0, 0, 160, 64)), 1);
    EXPECT_EQ(cel_map_quad(&cel, rect(0, 0, 320, 320)), 8);
    EXPECT_EQ(cel_map_quad(&cel, rect(0, 0, 64, 160)), 3);
    EXPECT_EQ(cel.x, 0x8000);
    // (x1 - x0) << (4 - Wl) overflowed 32 bits for large quads.
    cel.width = 0;
    cel.height = 0;
    const ScreenQuad huge = {
        {{-30000 * FIX, 0}, {30000 * FIX, 0}, {30000 * FIX, 30000 * FIX}, {-30000 * FIX, 30000 * FIX}}};
    EXPECT_EQ(cel_map_quad(&cel, huge), 8);
    // For a 1 x 1 cel the shift is the full 4 bits: 3932160000 x 16 is far past 32 bits, so the
    // step is held at the largest value and does not wrap.
    EXPECT_EQ(cel.column_step_x, INT32_MAX);
}

TEST(CelAccessors, FlagsRowsColumns) {
    EXPECT_EQ(ccb_flags_absolute(1), 0x38000001u);
    EXPECT_EQ(ccb_flags_standard(0xFFFFFFFF), 0xFFFFFFFFu & ~(0x40000000u | 0x00100000u | 0x00010000u | 0x8000u));
    EXPECT_EQ(ccb_flags_standard(0), 0x00080000u | 0x00020000u | 0x4000u | 0x20u | 0x10u);
    CelControlBlock cel{};
    // Both counts are stored less one: 63 from bit 6 up gives 64 rows, and the low 0xF of columns
    // gives 16. The higher bits set in columns must not leak into the count.
    cel.format = (63u << 6) | 6;
    cel.columns = 0x16000F;
    EXPECT_EQ(ccb_rows(cel), 64);
    EXPECT_EQ(ccb_columns(cel), 16);
}

// The game's entries on a real canvas: shade choice, fog resets, the
// wrappers' bounds.
class CelEntries : public ::testing::Test {
protected:
    // The display format is set ahead of the world reset, so that anything the reset prepares for
    // the display is in 555. The pixel pointer and the pitch, 640 x 2 = 1280 bytes, are in place
    // before the row table is built.
    void SetUp() override {
        display_rgb565 = 0;
        render_world_reset(0);
        memory_.assign(640 * 480, 0);
        canvas_pixels = reinterpret_cast<uint8_t*>(memory_.data());
        canvas_pitch = 1280;
        canvas_build_row_table();
    }
    void TearDown() override {
        canvas_pixels = nullptr;
        render_world_teardown();
    }
    uint16_t at(int x, int y) const { return memory_[y * 640 + x]; }
    std::vector<uint16_t> memory_;
};

TEST_F(CelEntries, FlashOverridesFogAndCelDrawResetsFog) {
    const std::vector<uint16_t> white(4, 0x7FFF);
    const CelControlBlock cel = cel_of(white, 1, 1);
    const auto fog = [](int level) { return static_cast<const uint16_t*>(shade_table_for(0, level))[0x7FFF]; };
    render_frame.flash_level = 3;
    fog_level = 5;
    // The cast binds the temporary quad to a const reference so its address can be taken. The quad
    // dies at the end of the statement, so the pointer must not be kept.
    cel_draw_keep_shade(&cel, &(const ScreenQuad&)rect(0, 0, 4, 4));
    EXPECT_EQ(at(1, 1), static_cast<const uint16_t*>(shade_table_for(3, 0))[0x7FFF]);
    render_frame.flash_level = 0;
    cel_draw_keep_shade(&cel, &(const ScreenQuad&)rect(0, 0, 4, 4));
    EXPECT_EQ(at(1, 1), fog(5));
    // cel_draw_keep_shade has left fog level 5 in force; cel_draw sets it to 0 before drawing, so
    // white comes out unshaded.
    cel_draw(&cel, &(const ScreenQuad&)rect(0, 0, 4, 4));
    EXPECT_EQ(fog_level, 0);
    EXPECT_EQ(at(1, 1), 0x7FFF);
    fog_level = 5;
    const ScreenQuad q = rect(10, 10, 14, 14);
    canvas_draw_flat_quad(0x7FFF | 0x8000, &q);
    EXPECT_EQ(at(11, 11), fog(5));
}

TEST_F(CelEntries, ColourStripUsesSixteenColoursFromTheEvenIndex) {
    std::vector<uint16_t> colours(40);
    for (int i = 0; i < 40; ++i) colours[i] = static_cast<uint16_t>(100 + i);
    const MixPair mix{0, 0};
    ScreenQuad q = rect(0, 0, 160, 10);
    q.corner[2].x += FIX;  // not a rectangle: the polygon path, opaque
    // Index 7 is rounded down to 6, so the strip shows colours 6 to 21, whose values are 106 to
    // 121. Each covers 10 of the 160 columns, and x = 155 falls in the sixteenth.
    cel_draw_colour_strip(&q, &mix, colours.data(), 40, 7);
    EXPECT_EQ(at(0, 2), 106);
    EXPECT_EQ(at(155, 2), 121);
    std::fill(memory_.begin(), memory_.end(), 0);
    cel_draw_colour_strip(&q, &mix, colours.data(), 40, 26);  // 26 + 16 > 40: past the colours
    cel_draw_colour_strip(&q, &mix, colours.data(), 40, -1);
    EXPECT_EQ(at(0, 2), 0);
}

TEST_F(CelEntries, LevelsBeyondTheVersionsGivenDrawTheLast) {
    const std::vector<uint16_t> a(64 * 64, 11), b(32 * 32, 22);
    const CelControlBlock big = cel_of(a, 6, 6), small = cel_of(b, 5, 5);
    const CelControlBlock* versions[2] = {&big, &small};
    const MixPair mix{0, 0};
    const ScreenQuad q = rect(0, 0, 320, 320);  // level 8
    cel_draw_lod(versions, 2, &q, &mix);
    EXPECT_EQ(at(100, 100), 22);  // drawn at its own size, never past its end
    // Level 8 now ends at a null version: nothing is drawn, and big does not stand in for it. The
    // 64 x 64 quad further down is level 0 and finds big.
    const CelControlBlock* holes[3] = {&big, nullptr, nullptr};
    std::fill(memory_.begin(), memory_.end(), 0);
    cel_draw_lod_own_mix(holes, 3, &q);
    EXPECT_EQ(at(100, 100), 0);
    const ScreenQuad small_quad = rect(0, 0, 64, 64);
    cel_draw_lod_own_mix(holes, 3, &small_quad);
    EXPECT_EQ(at(10, 10), 11);
}

TEST_F(CelEntries, TileFramesBeyondTheBlockAreNotDrawn) {
    std::vector<uint16_t> frames(3 * 16 * 16);
    // Each frame is one flat colour, its number plus 1. A frame is 256 texels or 512 bytes, hence
    // frame_shift 9; frame 2 begins at byte 1024 and shows 3.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint16_t>(1 + i / 256);
    const CelControlBlock tile_cel = cel_of(frames, 4, 4);
    const TileCel tile{.cel = &tile_cel,
                       .pixels = frames.data(),
                       .pixel_bytes = static_cast<uint32_t>(frames.size() * 2),
                       .shift = 4,
                       .frame_shift = 9};
    // Corners around the projection centre (320, 160), y upward.
    const QuadCorner p0{-10 * FIX, 10 * FIX}, p1{10 * FIX, 10 * FIX}, p2{10 * FIX, -10 * FIX}, p3{-10 * FIX, -10 * FIX};
    cel_draw_frame(&tile, p0, p1, p2, p3, 2);
    EXPECT_EQ(at(320, 160), 3);
    std::fill(memory_.begin(), memory_.end(), 0);
    // Frame 3 would begin at byte 1536, exactly the end of the block. 1 << 30 shifted by 9 more
    // leaves zero in 32 bits, and would pass for frame 0 if the offset were allowed to wrap.
    for (int frame : {3, 100, -1, 1 << 30}) cel_draw_frame(&tile, p0, p1, p2, p3, frame);
    EXPECT_EQ(at(320, 160), 0);
    const TileCel no_cel{.cel = nullptr, .pixels = frames.data(), .pixel_bytes = 0, .shift = 4, .frame_shift = 9};
    cel_draw_frame(&no_cel, p0, p1, p2, p3, 0);
    EXPECT_EQ(at(320, 160), 0);
    // Offsets past the block likewise.
    const QuadCorner s0{0, 0}, s1{16 * FIX, 0}, s2{16 * FIX, 16 * FIX}, s3{0, 16 * FIX};
    cel_draw_offset(&tile_cel, s0, s1, s2, s3, frames.data(), static_cast<uint32_t>(frames.size() * 2), 2 * 512);
    EXPECT_EQ(at(5, 5), 3);
    std::fill(memory_.begin(), memory_.end(), 0);
    cel_draw_offset(&tile_cel, s0, s1, s2, s3, frames.data(), static_cast<uint32_t>(frames.size() * 2), 3 * 512);
    EXPECT_EQ(at(5, 5), 0);
}

// An 8-bit cel without a wide copy is not drawn from its 8-bit pixels.
TEST_F(CelEntries, EightBitCelWithoutAWideCopyIsNotDrawn) {
    std::vector<uint8_t> indices(16, 1);
    CelControlBlock cel{};
    cel.pixels = indices.data();
    cel.pixel_bytes = 16;
    cel.width = 2;
    cel.height = 2;
    cel.format = 1;
    const ScreenQuad q = rect(0, 0, 8, 8);
    cel_draw(&cel, &q);
    EXPECT_EQ(at(1, 1), 0);
    const std::vector<uint8_t> palette = {0, 0, 0x1F, 0};
    CelControlBlock sized = cel;
    // widetex_create wants the size in texels, 4 x 4, while the draw wants logarithms, 2 and 2,
    // hence the second cel. The cel that is drawn is not handed over, so its wide copy is found
    // without any change to it.
    sized.width = 4;
    sized.height = 4;
    ASSERT_EQ(widetex_create(sized, palette.data(), 2, indices.data(), 16, nullptr), 1);
    cel_draw(&cel, &q);
    EXPECT_EQ(at(1, 1), 0x1F);
}

}  // namespace
