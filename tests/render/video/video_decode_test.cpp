// The run decoder of the monitor pictures: hand-made runs for the edges
// (exact fills, overshooting runs, chunks that end inside a run, the 565
// conversion), each chunk in a heap block of its exact size so a read past
// it is caught.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/video/video.h"

namespace {

using Bytes = std::vector<uint8_t>;

void literal(Bytes& out, const std::vector<uint16_t>& pixels) {
    out.push_back(static_cast<uint8_t>(pixels.size() - 1));
    for (uint16_t p : pixels) {
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
    }
}

// Covers n pixels (2..129): a repeat of p in a key frame, a skip in a delta.
void cover(Bytes& out, int n, int pixel = -1) {
    out.push_back(static_cast<uint8_t>(1 - n));
    if (pixel >= 0) {
        out.push_back(static_cast<uint8_t>(pixel));
        out.push_back(static_cast<uint8_t>(pixel >> 8));
    }
}

std::vector<uint16_t> ramp(int n, uint16_t from) {
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint16_t>(from + i));
    return v;
}

class VideoDecode : public ::testing::Test {
protected:
    void SetUp() override { video_reset(); }

    static uint16_t at(int i) { return video_frame()[i]; }
    static void fill(uint16_t p) {
        for (int i = 0; i < VIDEO_FRAME_PIXELS; ++i) video_frame()[i] = p;
    }
    // Decodes from a copy of exactly the chunk's bytes; returns the bytes used.
    template <class Decode>
    static size_t decode(Decode fn, const Bytes& runs) {
        auto* copy = new uint8_t[runs.size()];
        if (!runs.empty()) std::memcpy(copy, runs.data(), runs.size());
        const uint8_t* end = fn(copy, copy + runs.size());
        const size_t used = static_cast<size_t>(end - copy);
        delete[] copy;
        return used;
    }
};

TEST_F(VideoDecode, OneLiteralAnd23RepeatsFillTheFrameExactly) {
    Bytes runs;
    literal(runs, ramp(128, 0x100));
    for (int k = 0; k < 23; ++k) cover(runs, 128, 0x2000 + k);
    runs.push_back(0x55);  // the next chunk's first byte is not touched
    EXPECT_EQ(decode(video_decode_key_frame, runs), runs.size() - 1);
    EXPECT_EQ(at(0), 0x100);
    EXPECT_EQ(at(127), 0x17F);
    EXPECT_EQ(at(128), 0x2000);
    EXPECT_EQ(at(VIDEO_FRAME_PIXELS - 1), 0x2000 + 22);
}

TEST_F(VideoDecode, ADeltaFrameKeepsWhatItSkips) {
    fill(0x1111);
    Bytes skips;
    for (int k = 0; k < 24; ++k) cover(skips, 128);
    EXPECT_EQ(decode(video_decode_delta_frame, skips), skips.size());
    for (int i = 0; i < VIDEO_FRAME_PIXELS; ++i) ASSERT_EQ(at(i), 0x1111) << i;

    Bytes change;
    cover(change, 100);
    literal(change, {0x7000, 0x7001});
    for (int left = VIDEO_FRAME_PIXELS - 102; left > 0; left -= 129) cover(change, left < 129 ? left : 129);
    decode(video_decode_delta_frame, change);
    EXPECT_EQ(at(99), 0x1111);
    EXPECT_EQ(at(100), 0x7000);
    EXPECT_EQ(at(101), 0x7001);
    EXPECT_EQ(at(102), 0x1111);
}

// Runs that go past the last pixel stop there, and the decoder stops with
// them: the counter cannot miss its end and nothing after the frame is
// written.
TEST_F(VideoDecode, RunsThatOvershootStopAtTheFramesEnd) {
    struct Case {
        const char* name;
        bool key;
        Bytes runs;
        uint16_t last;
    };
    std::vector<Case> cases;
    {
        Bytes r;
        for (int k = 0; k < 23; ++k) cover(r, 129, 0x0101);  // 2967 pixels
        literal(r, ramp(128, 0x3000));                       // 23 past the end
        cases.push_back({"literal past the end", true, r, static_cast<uint16_t>(0x3000 + 104)});
    }
    {
        Bytes r;
        literal(r, ramp(1, 0x0202));
        for (int k = 0; k < 24; ++k) cover(r, 129, 0x0404);  // 3097 pixels
        cases.push_back({"repeat past the end", true, r, 0x0404});
    }
    {
        Bytes r;
        for (int k = 0; k < 24; ++k) cover(r, 129);  // skips past the end
        literal(r, {0x7777});                        // must not be drawn anywhere
        cases.push_back({"skip past the end", false, r, 0x0909});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(0x0909);
        const size_t used = decode(c.key ? video_decode_key_frame : video_decode_delta_frame, c.runs);
        EXPECT_LE(used, c.runs.size());
        EXPECT_EQ(at(VIDEO_FRAME_PIXELS - 1), c.last);
    }
}

TEST_F(VideoDecode, AChunkThatEndsInsideARunStopsAtItsLastByte) {
    fill(0x0A0A);
    Bytes runs;
    literal(runs, ramp(10, 0x500));
    runs.resize(runs.size() - 7);  // 6 pixels and half of the seventh
    EXPECT_EQ(decode(video_decode_key_frame, runs), runs.size());
    EXPECT_EQ(at(5), 0x505);
    EXPECT_EQ(at(6), 0x0A0A);
    fill(0x0A0A);
    Bytes repeat = {static_cast<uint8_t>(1 - 50), 0x34};  // its pixel is cut short
    EXPECT_EQ(decode(video_decode_key_frame, repeat), 1u);
    EXPECT_EQ(at(0), 0x0A0A);
    EXPECT_EQ(decode(video_decode_key_frame, Bytes{}), 0u);
}

TEST_F(VideoDecode, The565FormsConvertEveryPixelTheyStore) {
    Bytes runs;
    literal(runs, {0x7FFF, 0x0421});
    cover(runs, 129, 0x001F);
    video_decode_key_frame_565(runs.data(), runs.data() + runs.size());
    EXPECT_EQ(at(0), 0xFFDF);
    EXPECT_EQ(at(1), 0x0841);
    EXPECT_EQ(at(2), 0x001F);
    video_decode_key_frame(runs.data(), runs.data() + runs.size());
    EXPECT_EQ(at(0), 0x7FFF);

    fill(0x1234);
    Bytes delta;
    cover(delta, 2);
    literal(delta, {0x7C00});
    video_decode_delta_frame_565(delta.data(), delta.data() + delta.size());
    EXPECT_EQ(at(1), 0x1234);
    EXPECT_EQ(at(2), 0xF800);
}

}  // namespace
