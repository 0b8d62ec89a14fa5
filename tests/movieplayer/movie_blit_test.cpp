// The six blitters on hand-made pictures: upright rows, the 2 x 2 doubling,
// the 555 to 565 conversion, and nothing written outside the picture.
#include "movieplayer/movie_blit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int W = MOVIE_SOURCE_COLUMNS, H = MOVIE_SOURCE_ROWS;
// Bytes of padding after each row, which make the pitch differ from the row length. A blitter that
// steps by the row length instead of the pitch puts its rows in the wrong place.
constexpr int GUARD = 16;
constexpr uint8_t GUARD_BYTE = 0xA5;

// A stored (bottom-up) picture: pixel (x, y) of the upright picture is at
// stored row H - 1 - y.
std::vector<uint8_t> stored8() {
    std::vector<uint8_t> s(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        // Neighbours differ by 7 across and 3 down, so a shifted or flipped picture does not
        // match. Values wrap at 256: x = 40, y = 0 gives 280, stored as 24.
        for (int x = 0; x < W; ++x) s[static_cast<size_t>(H - 1 - y) * W + x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
    return s;
}

// Red follows x, green follows y and blue their exclusive or, so swapped channels or axes show.
// Pixel (1, 2) is 1 << 10 | 2 << 5 | 3 = 0x0443. Bit 15 stays clear.
uint16_t colour555(int x, int y) { return static_cast<uint16_t>((x & 31) << 10 | (y & 31) << 5 | ((x ^ y) & 31)); }

std::vector<uint8_t> stored16() {
    std::vector<uint8_t> s(static_cast<size_t>(W) * H * 2);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint16_t p = colour555(x, y);
            std::memcpy(&s[2 * (static_cast<size_t>(H - 1 - y) * W + x)], &p, 2);
        }
    }
    return s;
}

// Red and green move up one bit and blue stays, which leaves the lowest of the six green bits 0.
// White 0x7FFF therefore becomes 0xFFDF, not 0xFFFF.
uint16_t to565(uint16_t p) { return static_cast<uint16_t>((p & 0x7FE0) << 1 | (p & 0x1F)); }

// A target of rows x (bytes + guard) with guard bytes after each row and
// after the last one.
struct Target {
    int pitch;
    int rows;
    std::vector<uint8_t> bytes;
    Target(int row_bytes, int rows_) : pitch(row_bytes + GUARD), rows(rows_) {
        // Everything starts as guard bytes, so a pixel the blitter misses keeps 0xA5 instead of a
        // plausible zero.
        bytes.assign(static_cast<size_t>(pitch) * rows + GUARD, GUARD_BYTE);
    }
    uint8_t* data() { return bytes.data(); }
    uint8_t at8(int x, int y) const { return bytes[static_cast<size_t>(y) * pitch + x]; }
    // x counts pixels, hence 2 * x bytes. The copy avoids reading a 16-bit value through a byte
    // pointer.
    uint16_t at16(int x, int y) const {
        uint16_t p;
        std::memcpy(&p, &bytes[static_cast<size_t>(y) * pitch + 2 * x], 2);
        return p;
    }
    // row_bytes must be the length given to the constructor: a smaller one would take picture
    // bytes for guards, a larger one would skip some.
    bool guards_intact(int row_bytes) const {
        for (int y = 0; y < rows; ++y) {
            for (int i = row_bytes; i < pitch; ++i) {
                if (bytes[static_cast<size_t>(y) * pitch + i] != GUARD_BYTE) return false;
            }
        }
        for (int i = 0; i < GUARD; ++i) {
            if (bytes[static_cast<size_t>(rows) * pitch + i] != GUARD_BYTE) return false;
        }
        return true;
    }
};

TEST(MovieBlit, PairsOf555PixelsBecome565) {
    const struct {
        uint16_t in, out;
    } cases[] = {{0x7C00, 0xF800}, {0x03E0, 0x07C0}, {0x001F, 0x001F},
                 {0x7FFF, 0xFFDF}, {0x0000, 0x0000}, {0x8000, 0x0000}};
    for (const auto& c : cases) {
        EXPECT_EQ(movie_555_pair_to_565(c.in), c.out) << std::hex << c.in;
        // The case goes in the upper half with pure red below it. Each half must convert by
        // itself, with no bit crossing from one pixel to the other.
        EXPECT_EQ(movie_555_pair_to_565(uint32_t{c.in} << 16 | 0x7C00u), uint32_t{c.out} << 16 | 0xF800u) << c.in;
    }
}

TEST(MovieBlit, OneToOneCopiesAreUpright) {
    const std::vector<uint8_t> s8 = stored8();
    Target t8(W, H);
    movie_blit_8bpp_1x(s8.data(), t8.data(), t8.pitch);
    const std::vector<uint8_t> s16 = stored16();
    Target t16(2 * W, H), t565(2 * W, H);
    movie_blit_16bpp_1x(s16.data(), t16.data(), t16.pitch);
    movie_blit_16bpp_1x_to_565(s16.data(), t565.data(), t565.pitch);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The sources are stored bottom row first, so matching the upright formula proves the
            // flip. ASSERT stops at the first wrong pixel instead of reporting thousands.
            ASSERT_EQ(t8.at8(x, y), static_cast<uint8_t>(x * 7 + y * 3)) << x << "," << y;
            ASSERT_EQ(t16.at16(x, y), colour555(x, y)) << x << "," << y;
            ASSERT_EQ(t565.at16(x, y), to565(colour555(x, y))) << x << "," << y;
        }
    }
    EXPECT_TRUE(t8.guards_intact(W));
    EXPECT_TRUE(t16.guards_intact(2 * W));
    EXPECT_TRUE(t565.guards_intact(2 * W));
}

TEST(MovieBlit, DoublersMakeEachPixelATwoByTwoBlock) {
    const std::vector<uint8_t> s8 = stored8();
    Target t8(2 * W, 2 * H);
    movie_blit_8bpp_2x(s8.data(), t8.data(), t8.pitch);
    const std::vector<uint8_t> s16 = stored16();
    // Twice the pixels at two bytes each make a row of 4 * W bytes.
    Target t16(4 * W, 2 * H), t565(4 * W, 2 * H);
    movie_blit_16bpp_2x(s16.data(), t16.data(), t16.pitch);
    movie_blit_16bpp_2x_to_565(s16.data(), t565.data(), t565.pitch);
    for (int y = 0; y < 2 * H; ++y) {
        for (int x = 0; x < 2 * W; ++x) {
            // Integer division maps a 2 x 2 block to one source pixel: x 2 and 3 with y 0 and 1
            // all expect pixel (1, 0), which is 7.
            ASSERT_EQ(t8.at8(x, y), static_cast<uint8_t>(x / 2 * 7 + y / 2 * 3)) << x << "," << y;
            ASSERT_EQ(t16.at16(x, y), colour555(x / 2, y / 2)) << x << "," << y;
            ASSERT_EQ(t565.at16(x, y), to565(colour555(x / 2, y / 2))) << x << "," << y;
        }
    }
    // Doubling writes two rows for each source row, so this also catches a second row that runs
    // past its end or below the picture.
    EXPECT_TRUE(t8.guards_intact(2 * W));
    EXPECT_TRUE(t16.guards_intact(4 * W));
    EXPECT_TRUE(t565.guards_intact(4 * W));
}

}  // namespace
