/*
 * Checks the step that turns loaded 16-bit colours into one-byte palette indices for the 8-bit
 * build. Cels, colour buffers and sprites are converted in place, with the results packed at the
 * front of the same memory, so the tests compare the packed part and in places the bytes behind
 * it. A cel that fails a check is refused with its bytes unchanged, and one test holds both builds
 * to the same answer. The sprite tests also draw the converted view, to show that the control
 * bytes and the pixel size still agree.
 */
#include "render/index8/index_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"
#include "render/colour/colour.h"
#include "render/draw2d/sprite.h"
#include "render/image/ccb.h"
#include "render/image/sprite_colour.h"
#include "render/image/widetex.h"
#include "render/index8/remap.h"
#include "tests/support/exact_palette.h"

namespace {

constexpr int BUILD_640_16 = 0;
constexpr int BUILD_640_8 = 2;

class IndexConvert : public ::testing::Test {
protected:
    void SetUp() override {
        build_select_index(BUILD_640_8);
        exact_palette_install();
    }
    void TearDown() override { build_select_index(BUILD_640_16); }
};

// Overwrites two bytes, low one first, and does not grow the vector, which must already reach past
// at + 1. The position may be odd.
void put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Width and height are in pixels here, not logarithms. The pixels are passed to the conversion
// separately, so the cel's own pointer stays null.
CelControlBlock cel_of(uint32_t format, int32_t width, int32_t height) {
    CelControlBlock cel{};
    cel.format = format;
    cel.width = width;
    cel.height = height;
    return cel;
}

TEST_F(IndexConvert, SixteenBitCelPacksItsIndicesAtTheStart) {
    // One byte of offset: payload pixels lie at any address.
    std::vector<uint8_t> bytes(1 + 8);
    // Bit 15 on the third colour must not change its index, and colour 0 must become index 0.
    const uint16_t colours[4] = {exact_palette_colour(5), exact_palette_colour(200),
                                 static_cast<uint16_t>(exact_palette_colour(77) | 0x8000), 0};
    for (int i = 0; i < 4; ++i) put16(bytes, 1 + 2 * i, colours[i]);
    const std::vector<uint8_t> before = bytes;
    // Four pixels in 8 bytes shrink to four index bytes, bytes 1 to 4 of the vector. Bytes 5 to 8
    // keep the old colours.
    ASSERT_EQ(cel_prepare_for_display(cel_of(CCB_FORMAT_16BIT, 2, 2), nullptr, 0, bytes.data() + 1, 8, nullptr), 1);
    const uint8_t expected[4] = {5, 200, 77, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[1 + i], expected[i]) << i;
    for (int i = 5; i < 9; ++i) EXPECT_EQ(bytes[i], before[i]) << "the rest stays as it was, byte " << i;
    EXPECT_EQ(widetex_slots_used(), 0);
}

TEST_F(IndexConvert, EightBitCelGoesThroughItsPalette) {
    // Entries 0 and 1 hold one colour; entry 2 another with bit 15 set.
    std::vector<uint8_t> palette(2 * 3);
    put16(palette, 0, exact_palette_colour(9));
    put16(palette, 2, exact_palette_colour(9));
    put16(palette, 4, static_cast<uint16_t>(exact_palette_colour(31) | 0x8000));
    std::vector<uint8_t> pixels = {0, 1, 2, 1};
    // The 3 counts palette entries, not bytes. Indices 0 and 1 share a colour, so both end up as
    // 9.
    ASSERT_EQ(cel_prepare_for_display(cel_of(1, 2, 2), palette.data(), 3, pixels.data(), 4, nullptr), 1);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{9, 9, 31, 9}));
}

TEST_F(IndexConvert, MalformedCelsAreRefusedUntouched) {
    std::vector<uint8_t> palette(2 * 2);
    put16(palette, 0, exact_palette_colour(3));
    put16(palette, 2, exact_palette_colour(4));
    struct Case {
        const char* what;
        uint32_t format;
        bool with_palette;
        std::vector<uint8_t> pixels;
        uint32_t readable;
    };
    // The bad indices stand third and last, behind valid ones. The whole cel has to be checked
    // before the first write, or the leading 0 and 1 would already have become 3 and 4.
    const Case cases[] = {
        {"no palette", 1, false, {0, 1, 0, 1}, 4},
        {"an index past the entries", 1, true, {0, 1, 2, 1}, 4},
        {"the last index past the entries", 1, true, {0, 1, 1, 255}, 4},
        {"8-bit pixels short of the cel", 1, true, {0, 1, 0}, 3},
        {"16-bit pixels short of the cel", CCB_FORMAT_16BIT, false, {1, 2, 3, 4, 5, 6, 7}, 7},
    };
    for (const Case& c : cases) {
        // Exactly the readable bytes on the heap, so a read past them is seen.
        std::vector<uint8_t> pixels(c.pixels);
        const std::vector<uint8_t> before = pixels;
        EXPECT_EQ(cel_prepare_for_display(cel_of(c.format, 2, 2), c.with_palette ? palette.data() : nullptr,
                                          c.with_palette ? 2 : 0, pixels.data(), c.readable, nullptr),
                  0)
            << c.what;
        EXPECT_EQ(pixels, before) << c.what;
    }
}

TEST_F(IndexConvert, BothBuildsRefuseTheSameCels) {
    std::vector<uint8_t> palette(2 * 2);
    put16(palette, 0, exact_palette_colour(3));
    put16(palette, 2, exact_palette_colour(4));
    // With two entries the first variant is valid and the second is not, because of its index 2.
    // Each is tried with and without the palette, and only the agreement of the builds is checked.
    const std::vector<uint8_t> variants[] = {{0, 1, 1, 0}, {0, 2, 1, 0}};
    for (const auto& variant : variants) {
        for (const bool with_palette : {true, false}) {
            int answers[2];
            int k = 0;
            for (const int b : {BUILD_640_16, BUILD_640_8}) {
                build_select_index(b);
                // In the 16-bit build an accepted cel leaves a wide copy behind, so the heap and
                // the table are cleared before each run.
                heap_reset();
                widetex_reset();
                // A fresh copy each time, because the 8-bit build overwrites the pixels it
                // accepts.
                std::vector<uint8_t> pixels = variant;
                answers[k++] = cel_prepare_for_display(cel_of(1, 2, 2), with_palette ? palette.data() : nullptr,
                                                       with_palette ? 2 : 0, pixels.data(), 4, nullptr);
            }
            EXPECT_EQ(answers[0], answers[1]) << "palette " << with_palette << " index " << int{variant[1]};
        }
    }
}

TEST_F(IndexConvert, BufferPacksIndexBytes) {
    uint16_t buffer[4] = {exact_palette_colour(250), exact_palette_colour(1), 0x8000, exact_palette_colour(128)};
    // The count is in colours: 4 colours fill 8 bytes, and the indices take the first 4.
    colour_convert_buffer(buffer, 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    EXPECT_EQ(bytes[0], 250);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 128);
    EXPECT_EQ(bytes[5], 0x80) << "bytes past n are left as they were (the high byte of 0x8000)";
}

// Head, one offset a frame (all frames at the same data when shared), then
// one frame: a row of a literal run of 3, a skip run of 5, a repeat run of
// 4 and the end byte.
std::vector<uint8_t> sprite_bytes(int frames) {
    std::vector<uint8_t> b(4 + 4 * frames, 0);
    // Offsets are relative to the table at byte 4. One frame stores 4 and has its data at byte 8;
    // three store 12 and share the data at byte 16. Only the low byte is set, enough while 4 *
    // frames stays below 256.
    for (int f = 0; f < frames; ++f) b[4 + 4 * f] = static_cast<uint8_t>(4 * frames);
    // The leading 1 is the row count. In a control byte the top two bits give the kind and the
    // rest the length less one: 0x42 is 3 literal pixels, 0x84 skips 5, 0xC3 repeats 4 times. The
    // zeros between them are places for colours, except the last, which ends the row.
    const uint8_t row[] = {1, 0x42, 0, 0, 0, 0, 0, 0, 0x84, 0xC3, 0, 0, 0};
    b.insert(b.end(), row, row + sizeof row);
    const size_t at = 4 + 4 * frames;
    put16(b, at + 2, exact_palette_colour(10));
    put16(b, at + 4, exact_palette_colour(20));
    put16(b, at + 6, static_cast<uint16_t>(exact_palette_colour(30) | 0x8000));
    put16(b, at + 10, exact_palette_colour(40));
    return b;
}

TEST_F(IndexConvert, SpriteRowKeepsItsControlBytesWithOneBytePixels) {
    // Converting shared data a second time would read finished indices as colours.
    for (const int frames : {1, 3}) {  // three frames sharing one frame's data convert it once
        std::vector<uint8_t> bytes = sprite_bytes(frames);
        SpriteView view;
        ASSERT_EQ(sprite_view_init(&view, bytes.data(), static_cast<uint32_t>(bytes.size()), frames), 1);
        CelControlBlock cel{};
        cel.sprite = &view;
        colour_convert_sprite(&cel, frames);
        EXPECT_EQ(view.pixel_bytes, 1u);
        const size_t at = 4 + 4 * frames;
        // The 13 bytes shrink to 9, one for each of the four stored colours; the control bytes
        // move up behind the shorter pixels.
        const std::vector<uint8_t> frame(bytes.begin() + at, bytes.begin() + at + 9);
        EXPECT_EQ(frame, (std::vector<uint8_t>{1, 0x42, 10, 20, 30, 0x84, 0xC3, 40, 0})) << frames << " frames";

        // Drawn as bytes: 3 literal pixels, 5 left alone, 4 repeated.
        std::vector<uint8_t> row(16, 7);
        uint8_t* rows[1] = {row.data()};
        DrawTarget target{rows, 16, 16, 1, 1, {0, 15, 0, 0}, nullptr, 0, 0};
        // Drawn at x = 1: the literals fill 1 to 3, the skip leaves 4 to 8, and the repeat fills 9
        // to 12.
        canvas_blit_sprite<uint8_t>(target, 1, 0, view);
        EXPECT_EQ(row, (std::vector<uint8_t>{7, 10, 20, 30, 7, 7, 7, 7, 7, 40, 40, 40, 40, 7, 7, 7}));
    }
}

TEST_F(IndexConvert, SpriteFramesPastTheConvertedOnesAreNotDrawn) {
    // Two frames with data of their own; only the first is converted.
    std::vector<uint8_t> one = sprite_bytes(1);
    std::vector<uint8_t> bytes(4 + 8, 0);
    bytes[4] = 8;
    // Each frame takes 13 bytes and the table 8, so the offsets are 8 and 21, and the data starts
    // at bytes 12 and 25.
    bytes[8] = static_cast<uint8_t>(8 + 13);
    // Skips the head and the single offset of the one-frame sprite and takes just its row data.
    bytes.insert(bytes.end(), one.begin() + 8, one.end());
    bytes.insert(bytes.end(), one.begin() + 8, one.end());
    SpriteView view;
    ASSERT_EQ(sprite_view_init(&view, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    CelControlBlock cel{};
    cel.sprite = &view;
    colour_convert_sprite(&cel, 1);
    // The count drops from 2 to 1, because the second frame still has two-byte colours while the
    // view now says one byte a pixel.
    EXPECT_EQ(view.frame_count, 1u);
    // Set past the count on purpose: the blit must notice and leave all 16 pixels at 7.
    view.current_frame = 1;
    std::vector<uint8_t> row(16, 7);
    uint8_t* rows[1] = {row.data()};
    DrawTarget target{rows, 16, 16, 1, 1, {0, 15, 0, 0}, nullptr, 0, 0};
    canvas_blit_sprite<uint8_t>(target, 0, 0, view);
    EXPECT_EQ(row, std::vector<uint8_t>(16, 7));
}

}  // namespace
