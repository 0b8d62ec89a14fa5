#include "render/raster/span.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/guarded_canvas.h"

namespace {

template <class Pixel>
class SpanTest : public ::testing::Test {};

using PixelKinds = ::testing::Types<uint16_t, uint8_t>;
TYPED_TEST_SUITE(SpanTest, PixelKinds);

// Texel (row r, column c) of a 512 x 4 texture: distinct, never 0 except
// where a test puts one.
template <class Pixel>
std::vector<Pixel> numbered_texels(int width, int rows) {
    std::vector<Pixel> texels(static_cast<size_t>(width) * rows);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<Pixel>(1 + i % (sizeof(Pixel) == 2 ? 30000 : 250));
    return texels;
}

TYPED_TEST(SpanTest, EveryWidthReadsItsOwnRowStride) {
    using Pixel = TypeParam;
    const auto shade = marking_shade_table<Pixel>();
    for (int log = 0; log <= SPAN_MAX_LOG_WIDTH; ++log) {
        const int width = 1 << log;
        const auto texels = numbered_texels<Pixel>(width, 4);
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (keyed ? " keyed" : " opaque"));
            std::vector<Pixel> row(8, 0);
            // Start at column 0 of row 1, u steps half a texel, v a quarter row.
            const uint32_t u = 0, v = 1u << 16;
            const int32_t du = 0x8000, dv = 0x4000;
            span_drawer<Pixel>(keyed, log)(row.data(), 8, u, v, texels.data(), du, dv, shade.data());
            for (int i = 0; i < 8; ++i) {
                const uint32_t ui = width == 1 ? u : u + i * du;
                const uint32_t vi = v + i * dv;
                const uint32_t texel = texels[((vi >> 16) << log) + (ui >> 16)];
                EXPECT_EQ(row[i], marked<Pixel>(texel)) << "pixel " << i;
            }
        }
    }
}

// Texels are read where they lie: from an odd address every drawer draws
// what it draws from an aligned copy of the same texels.
TYPED_TEST(SpanTest, TexelsAtAnOddAddressReadAsAligned) {
    using Pixel = TypeParam;
    const auto shade = marking_shade_table<Pixel>();
    for (int log = 0; log <= SPAN_MAX_LOG_WIDTH; ++log) {
        auto texels = numbered_texels<Pixel>(1 << log, 4);
        texels[texels.size() / 2] = 0;
        std::vector<uint8_t> bytes(texels.size() * sizeof(Pixel) + 1);
        std::memcpy(bytes.data() + 1, texels.data(), texels.size() * sizeof(Pixel));
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "width " << (1 << log) << (keyed ? " keyed" : " opaque"));
            std::vector<Pixel> aligned(16, 3), odd(16, 3);
            const uint32_t u = 0, v = 1u << 16;
            const int32_t du = (1 << (16 + log)) / 16, dv = 0x2000;
            span_drawer<Pixel>(keyed, log)(aligned.data(), 16, u, v, texels.data(), du, dv, shade.data());
            span_drawer<Pixel>(keyed, log)(odd.data(), 16, u, v, bytes.data() + 1, du, dv, shade.data());
            EXPECT_EQ(odd, aligned);
        }
    }
}

TYPED_TEST(SpanTest, WidthOneNeverStepsUButAddsItsWholePart) {
    using Pixel = TypeParam;
    const auto shade = marking_shade_table<Pixel>();
    const std::vector<Pixel> texels = {5, 6, 7, 8};
    std::vector<Pixel> row(3, 0);
    // u = 1.0 stays: every pixel reads texel (v >> 16) + 1.
    span_drawer<Pixel>(false, 0)(row.data(), 3, 1u << 16, 0, texels.data(), 0x7FFFFFFF, 1 << 16, shade.data());
    EXPECT_EQ(row[0], marked<Pixel>(6));
    EXPECT_EQ(row[1], marked<Pixel>(7));
    EXPECT_EQ(row[2], marked<Pixel>(8));
}

TYPED_TEST(SpanTest, KeyedLeavesTexelZeroOpaqueDrawsIt) {
    using Pixel = TypeParam;
    const auto shade = marking_shade_table<Pixel>();
    const std::vector<Pixel> texels = {0, 9, 0, 9};
    for (bool keyed : {false, true}) {
        std::vector<Pixel> row(4, 77);
        span_drawer<Pixel>(keyed, 2)(row.data(), 4, 0, 0, texels.data(), 1 << 16, 0, shade.data());
        EXPECT_EQ(row[0], keyed ? Pixel{77} : marked<Pixel>(0));
        EXPECT_EQ(row[1], marked<Pixel>(9));
        EXPECT_EQ(row[2], keyed ? Pixel{77} : marked<Pixel>(0));
    }
}

// Only a raw 0 is the key: 0x8000 is black with the flag bit and is
// drawn (as entry 0); every index stays inside the shade table.
TEST(Span16, TexelBit15StaysInsideTheShadeTableAndIsNotTheKey) {
    const auto shade = marking_shade_table<uint16_t>();
    const std::vector<uint16_t> texels = {0x8000, 0xFFFF, 0, 0x8001};
    std::vector<uint16_t> row(4, 1);
    span_drawer<uint16_t>(true, 2)(row.data(), 4, 0, 0, texels.data(), 1 << 16, 0, shade.data());
    EXPECT_EQ(row[0], marked<uint16_t>(0));
    EXPECT_EQ(row[1], marked<uint16_t>(0x7FFF));
    EXPECT_EQ(row[2], 1);
    EXPECT_EQ(row[3], marked<uint16_t>(1));
}

TEST(SpanChoice, NoDrawerOutsideOneTo512) {
    EXPECT_EQ(span_drawer<uint16_t>(false, -1), nullptr);
    EXPECT_EQ(span_drawer<uint16_t>(true, 10), nullptr);
    EXPECT_NE(span_drawer<uint8_t>(true, 9), nullptr);
}

}  // namespace
