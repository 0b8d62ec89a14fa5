#include "render/draw2d/sprite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/support/guarded_canvas.h"

namespace {

void put_u32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Two frames: frame 0 three rows "L3 S5 R4", frame 1 one row "R2".
std::vector<uint8_t> two_frame_sprite() {
    std::vector<uint8_t> b;
    put_u32(b, 0);
    put_u32(b, 8);  // frame 0 at 4 + 8
    put_u32(b, 0);  // frame 1, patched below
    b.push_back(3);
    for (int row = 0; row < 3; ++row) {
        b.push_back(SPRITE_RUN_LITERAL | 2);
        for (uint16_t p : {11, 12, 13}) put_u16(b, static_cast<uint16_t>(p + 10 * row));
        b.push_back(SPRITE_RUN_SKIP | 4);
        b.push_back(SPRITE_RUN_REPEAT | 3);
        put_u16(b, 7);
        b.push_back(0);
    }
    const uint32_t frame1 = static_cast<uint32_t>(b.size()) - 4;
    for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<uint8_t>(frame1 >> (8 * i));
    b.push_back(1);
    b.push_back(SPRITE_RUN_REPEAT | 1);
    put_u16(b, 99);
    b.push_back(0);
    return b;
}

// A payload may declare very many frames sharing one large frame: each
// distinct frame is checked and converted once, so this takes moments
// (checking or comparing frame by frame took minutes).
TEST(Sprite, ManySharedFramesAreIndexedOnce) {
    constexpr uint32_t FRAMES = 100000;
    std::vector<uint8_t> b;
    put_u32(b, 0);
    for (uint32_t f = 0; f < FRAMES; ++f) put_u32(b, f % 3 == 2 ? 4 * FRAMES + 1 : 4 * FRAMES);
    // Frame A: 255 rows of 64 literal pixels; frame B, one byte on: skips.
    b.push_back(255);
    for (int row = 0; row < 255; ++row) {
        b.push_back(SPRITE_RUN_LITERAL | 63);
        for (int i = 0; i < 64; ++i) put_u16(b, static_cast<uint16_t>(row + i));
        b.push_back(0);
    }
    std::vector<uint8_t> shared = b;
    SpriteView sprite;
    const auto start = std::chrono::steady_clock::now();
    // Frame B starts inside frame A: refused, however many frames say so.
    EXPECT_EQ(sprite_view_init(&sprite, b.data(), static_cast<uint32_t>(b.size()), FRAMES), 0);
    for (uint32_t f = 0; f < FRAMES; ++f) {
        for (int i = 0; i < 4; ++i) shared[4 + 4 * f + i] = static_cast<uint8_t>((4 * FRAMES) >> (8 * i));
    }
    ASSERT_EQ(sprite_view_init(&sprite, shared.data(), static_cast<uint32_t>(shared.size()), FRAMES), 1);
    int conversions = 0;
    static int* counter;
    counter = &conversions;
    sprite_convert_pixels(&sprite, FRAMES, [](uint16_t c) {
        ++*counter;
        return static_cast<uint16_t>(c + 1);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(conversions, 255 * 64);  // the shared frame once
    EXPECT_LT(seconds, 5.0);
}

TEST(Sprite, DrawsRunsAndLeavesSkips) {
    auto bytes = two_frame_sprite();
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    GuardedCanvas<uint16_t> canvas(40, 20, 20);
    canvas.clear(1);
    canvas_blit_sprite<uint16_t>(canvas.target, 5, 2, sprite);
    const uint16_t row0[] = {11, 12, 13, 1, 1, 1, 1, 1, 7, 7, 7, 7, 1};
    for (int x = 0; x < 13; ++x) EXPECT_EQ(canvas.at(5 + x, 2), row0[x]) << x;
    EXPECT_EQ(canvas.at(5, 4), 31);
    EXPECT_EQ(canvas.at(5, 5), 1);
    sprite.current_frame = 1;
    canvas_blit_sprite<uint16_t>(canvas.target, 0, 0, sprite);
    EXPECT_EQ(canvas.at(0, 0), 99);
    EXPECT_EQ(canvas.at(1, 0), 99);
    EXPECT_EQ(canvas.at(2, 0), 1);
    sprite.current_frame = 2;  // not a frame: nothing
    canvas_blit_sprite<uint16_t>(canvas.target, 20, 10, sprite);
    EXPECT_EQ(canvas.at(20, 10), 1);
}

TEST(Sprite, BottomClipAtTheClipRectangle) {
    auto bytes = two_frame_sprite();
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    GuardedCanvas<uint16_t> canvas(40, 20, 20);
    canvas.target.clip.bottom = 10;
    canvas_blit_sprite<uint16_t>(canvas.target, 0, 9, sprite);
    EXPECT_EQ(canvas.at(0, 9), 11);
    EXPECT_EQ(canvas.at(0, 10), 21);
    EXPECT_EQ(canvas.at(0, 11), 0);
    canvas.clear(0);
    canvas_blit_sprite<uint16_t>(canvas.target, 0, 11, sprite);  // starts below it
    for (int y = 0; y < 20; ++y) EXPECT_EQ(canvas.at(0, y), 0);
}

// The sprite blit was clipped only at the bottom; a picture partly off the
// screen wrote outside it.
TEST(Sprite, ClippedOnAllFourEdges) {
    auto bytes = two_frame_sprite();
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    GuardedCanvas<uint16_t> canvas(10, 6, 6);
    canvas.target.clip.bottom = 1000;  // a clip below the screen still stops at its last row
    for (int x = -15; x <= 12; ++x)
        for (int y = -4; y <= 7; ++y) canvas_blit_sprite<uint16_t>(canvas.target, x, y, sprite);
    EXPECT_TRUE(canvas.guards_intact());
    canvas.clear(0);
    canvas_blit_sprite<uint16_t>(canvas.target, -2, -1, sprite);
    EXPECT_EQ(canvas.at(0, 0), 23);  // row 1 of the frame, its third literal pixel
    EXPECT_EQ(canvas.at(6, 0), 7);
    EXPECT_EQ(canvas.at(9, 0), 7);
}

TEST(Sprite, EightBitPixelsUseTheSameRuns) {
    // One row "L2 R3" with one-byte pixels, as the 8-bit builds convert it.
    std::vector<uint8_t> b = {
        0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, SPRITE_RUN_LITERAL | 1, 5, 6, SPRITE_RUN_REPEAT | 2, 9, 0};
    SpriteView sprite{b.data(), static_cast<uint32_t>(b.size()), 1, 0, 1};
    GuardedCanvas<uint8_t> canvas(8, 2, 2);
    canvas_blit_sprite<uint8_t>(canvas.target, 0, 0, sprite);
    const uint8_t expect[] = {5, 6, 9, 9, 9, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas.at(x, 0), expect[x]);
    // A view of the other pixel size is not drawn.
    canvas_blit_sprite<uint16_t>(GuardedCanvas<uint16_t>(8, 2, 2).target, 0, 0, sprite);
}

struct BadSprite {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t frames;
};

// Frame offsets, row counts and runs come from the file: each is checked
// against the data's size before anything is drawn.
TEST(Sprite, MalformedDataIsRejected) {
    auto good = two_frame_sprite();
    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    auto bad_offset = good;
    bad_offset[4] = 0xF0;
    bad_offset[7] = 0x7F;
    auto kind_zero = good;
    kind_zero[13] = 0x05;  // first run of frame 0
    auto endless_row = std::vector<uint8_t>{0, 0, 0, 0, 4, 0, 0, 0, 2, SPRITE_RUN_SKIP | 1};
    // Frame 1 starting inside frame 0's pixels: converting frame 0 would
    // rewrite frame 1's control bytes after they were checked.
    auto overlapping = std::vector<uint8_t>{0,    0,    0, 0, 8, 0, 0, 0, 10, 0, 0, 0, 1, SPRITE_RUN_LITERAL | 0,
                                            0x00, 0x00, 0};  // frame 1 = its pixel
    // A frame over the offset table itself.
    auto over_table = std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0};
    const BadSprite cases[] = {
        {"shorter than its head", {0, 0}, 1},
        {"frame table past the end", {0, 0, 0, 0, 0, 0}, 2},
        {"truncated runs", truncated, 2},
        {"frame offset past the end", bad_offset, 2},
        {"run of kind 0", kind_zero, 2},
        {"rows without their end", endless_row, 1},
        {"more frames than offsets", good, 1000},
        {"frames overlapping", overlapping, 2},
        {"a frame over the offset table", over_table, 1},
    };
    for (const BadSprite& c : cases) {
        auto bytes = c.bytes;
        SpriteView sprite;
        EXPECT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), c.frames), 0) << c.name;
        EXPECT_EQ(sprite.bytes, nullptr) << c.name;
    }
    SpriteView sprite;
    EXPECT_EQ(sprite_view_init(&sprite, good.data(), static_cast<uint32_t>(good.size()), 2), 1);
}

TEST(Sprite, ConversionTouchesOnlyPixels) {
    auto bytes = two_frame_sprite();
    const auto before = bytes;
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    sprite_convert_pixels(&sprite, 2, [](uint16_t c) { return static_cast<uint16_t>(c + 1000); });
    GuardedCanvas<uint16_t> canvas(40, 20, 20);
    canvas_blit_sprite<uint16_t>(canvas.target, 0, 0, sprite);
    EXPECT_EQ(canvas.at(0, 0), 1011);
    EXPECT_EQ(canvas.at(8, 0), 1007);
    EXPECT_EQ(canvas.at(3, 0), 0);  // skipped
    size_t changed = 0;
    for (size_t i = 0; i < bytes.size(); ++i) changed += bytes[i] != before[i];
    EXPECT_LE(changed, 2u * (3 * 4 + 1));  // 13 pixels of 2 bytes at most
}

TEST(Sprite, FramesSharingTheirDataAreConvertedOnce) {
    auto bytes = two_frame_sprite();
    for (int i = 0; i < 4; ++i) bytes[8 + i] = bytes[4 + i];  // frame 1 = frame 0
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    sprite_convert_pixels(&sprite, 2, [](uint16_t c) { return static_cast<uint16_t>(c + 1000); });
    sprite.current_frame = 1;
    GuardedCanvas<uint16_t> canvas(40, 20, 20);
    canvas_blit_sprite<uint16_t>(canvas.target, 0, 0, sprite);
    EXPECT_EQ(canvas.at(0, 0), 1011);  // not 2011
}

}  // namespace

namespace {

// The kit's encoder wrote tests/render/data/kit_sprite.bin from this
// picture (tests/tools/test_images.py keeps the file its output).
int kit_pixel(int frame, int x, int y) {
    if ((x + 2 * y + frame) % 9 == 0) return -1;
    if (y % 4 == 0) return 0x03E0;
    return ((x * 31 + y * 17 + frame) & 0x7FFF) | 1;
}

TEST(Sprite, DrawsWhatTheKitEncoded) {
    FILE* f = std::fopen(BL_SOURCE_DIR "/tests/render/data/kit_sprite.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(1 << 16);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    SpriteView sprite;
    ASSERT_EQ(sprite_view_init(&sprite, bytes.data(), static_cast<uint32_t>(bytes.size()), 2), 1);
    EXPECT_EQ(sprite.current_frame, 1u);
    for (uint32_t frame = 0; frame < 2; ++frame) {
        sprite.current_frame = frame;
        GuardedCanvas<uint16_t> canvas(48, 24, 24);
        canvas.clear(0xFFFF);
        canvas_blit_sprite<uint16_t>(canvas.target, 3, 2, sprite);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const int want = kit_pixel(static_cast<int>(frame), x, y);
                ASSERT_EQ(canvas.at(3 + x, 2 + y), want < 0 ? 0xFFFF : want) << frame << " " << x << "," << y;
            }
        EXPECT_TRUE(canvas.guards_intact());
    }
}

}  // namespace
