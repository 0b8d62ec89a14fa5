// The movie source with its decoders: frames as 320 x 240 bottom-up
// bitmaps at 8 and 16 bits from raw and palettised pictures, the audio read
// by block and converted to 22050 Hz 16-bit stereo, and the file opened by
// its game path only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/faults.h"
#include "platform/movie.h"
#include "tests/support/avi_writer.h"
#include "tests/support/platform_env.h"

namespace {

using namespace plat;
using test_support::AviChunk;
using test_support::AviLayout;
using test_support::AviStream;

constexpr int W = 320, H = 240;

// Red steps every 10 columns and with the frame number, green every 8 rows, blue with each pixel
// along x + y. A shifted, flipped or wrong frame therefore shows up in the value. At (100, 10)
// frame 0 gives red 10, green 1, blue 14, which is 0x282E, and frame 1 gives 0x2C2E.
uint16_t pattern555(int x, int y, int frame) {
    return static_cast<uint16_t>(((x / 10 + frame) & 31) << 10 | (y / 8 & 31) << 5 | ((x + y) & 31));
}

// Compression 0 means plain pixels. A negative height stands for a picture stored top row first.
AviStream raw_video(int width, int height, uint16_t bits, const std::vector<uint32_t>& palette = {}) {
    AviStream s;
    s.type = "vids";
    s.format = test_support::avi_bitmap_format(width, height, bits, 0, palette);
    return s;
}

AviStream audio(const std::string& format) {
    AviStream s;
    s.type = "auds";
    s.format = format;
    return s;
}

// The bytes are a member set before the file is opened on them, and the destructor closes the file
// before they are released, so they outlive it. Frames and audio opened from the file have to be
// closed before this object goes out of scope.
struct Memory {
    std::string bytes;
    MovieFile* file = nullptr;
    explicit Memory(const AviLayout& layout) : bytes(avi_bytes(layout)) {
        file =
            movie_file_open_memory(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    }
    ~Memory() { movie_file_close(file); }
};

// Rows are stored bottom first, so picture row y is memory row H - 1 - y: (0, 0) is pixel 239 *
// 320 = 76480 after the header. The copy avoids reading a 16-bit value through a byte pointer that
// may not be aligned.
uint16_t dib16(const MovieFrame& f, int x, int y) {
    uint16_t p;
    std::memcpy(&p, f.dib + MOVIE_DIB_HEADER_BYTES + 2 * ((H - 1 - y) * W + x), 2);
    return p;
}

// The 1024 bytes skipped are the colour table, 256 entries of four bytes. A row of 320 bytes is
// already a multiple of four, so rows have no padding.
uint8_t dib8(const MovieFrame& f, int x, int y) { return f.dib[MOVIE_DIB_HEADER_BYTES + 1024 + (H - 1 - y) * W + x]; }

// Table entries are stored blue, green, red, spare; the result is put together as 0xRRGGBB.
uint32_t dib8_colour(const MovieFrame& f, int x, int y) {
    const uint8_t* e = f.dib + MOVIE_DIB_HEADER_BYTES + 4 * dib8(f, x, y);
    return uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
}

// Each byte is widened before the shift, so a top byte of 0x80 or more never shifts into the sign
// of an int.
uint32_t le32_at(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

AviLayout three_rgb555_frames() {
    AviLayout l;
    l.streams = {raw_video(W, H, 16)};
    for (int k = 0; k < 2; ++k) {
        l.chunks.push_back(
            {0, "db", test_support::avi_rgb555_frame(W, H, [k](int x, int y) { return pattern555(x, y, k); })});
    }
    l.chunks.push_back({0, "db", ""});  // an empty chunk: the picture stays
    return l;
}

TEST(MovieSource, RawFramesComeOutAsUprightBottomUpBitmapsAtSixteenBits) {
    Memory m(three_rgb555_frames());
    ASSERT_NE(m.file, nullptr);
    MovieStreamInfo info;
    ASSERT_TRUE(movie_file_video_info(m.file, &info));
    // The length counts the empty chunk as a frame of its own.
    EXPECT_EQ(info.length, 3u);
    EXPECT_FALSE(movie_file_audio_info(m.file, &info));
    MovieFrames* frames = movie_frames_open(m.file, 16);
    ASSERT_NE(frames, nullptr);
    MovieFrame f;
    // Going back to 0 at the end checks that an earlier frame can be had again after later ones.
    for (int k : {0, 1, 2, 0}) {
        ASSERT_TRUE(movie_frames_get(frames, k, &f)) << k;
        ASSERT_EQ(f.bytes, MOVIE_DIB_HEADER_BYTES + W * H * 2u);
        // These are the header's size, width, height and, at byte 14, bits per pixel. The positive
        // height is what tells a reader that the rows run bottom to top.
        EXPECT_EQ(le32_at(f.dib), 40u);
        EXPECT_EQ(le32_at(f.dib + 4), 320u);
        EXPECT_EQ(le32_at(f.dib + 8), 240u);
        EXPECT_EQ(f.dib[14], 16);
        const int shown = k == 2 ? 1 : k;  // frame 2 is the empty chunk
        for (int y : {0, 1, 119, 239}) {
            for (int x : {0, 5, 160, 319})
                EXPECT_EQ(dib16(f, x, y), pattern555(x, y, shown)) << k << " " << x << "," << y;
        }
    }
    // Valid frames are 0 to 2; a number outside them fails instead of being moved to the nearest
    // frame.
    EXPECT_FALSE(movie_frames_get(frames, 3, &f));
    EXPECT_FALSE(movie_frames_get(frames, -1, &f));
    movie_frames_close(frames);
    EXPECT_EQ(movie_frames_open(m.file, 24), nullptr);
}

TEST(MovieSource, PalettisedFramesKeepTheirColourTableAtEightBits) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    AviLayout l;
    l.streams = {raw_video(W, H, 8, palette)};
    // The index grows by one every 80 columns and every 60 rows, modulo 4: (85, 70) gives 1 + 1 =
    // 2, green.
    l.chunks = {{0, "db", test_support::avi_pal8_frame(W, H, [](int x, int y) {
                     return static_cast<uint8_t>((x / 80 + y / 60) % 4);
                 })}};
    Memory m(l);
    ASSERT_NE(m.file, nullptr);
    MovieFrames* eight = movie_frames_open(m.file, 8);
    ASSERT_NE(eight, nullptr);
    MovieFrame f;
    ASSERT_TRUE(movie_frames_get(eight, 0, &f));
    // The output declares a full table of 256 colours though the file brings four, so the pixels
    // begin at the same offset whatever the file's palette.
    EXPECT_EQ(le32_at(f.dib + 32), 256u);
    EXPECT_EQ(f.bytes, MOVIE_DIB_HEADER_BYTES + 1024 + W * H);
    // Read low byte first, an entry of blue, green, red, 0 equals the palette's 0xRRGGBB, so this
    // also checks that the spare byte is zero.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(le32_at(f.dib + 40 + 4 * i), palette[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(dib8(f, 0, 0), 0);
    EXPECT_EQ(dib8(f, 85, 0), 1);
    EXPECT_EQ(dib8(f, 85, 70), 2);
    EXPECT_EQ(dib8(f, 319, 239), (3 + 3) % 4);
    movie_frames_close(eight);
    // At 16 bits the same picture is in RGB555.
    MovieFrames* sixteen = movie_frames_open(m.file, 16);
    ASSERT_NE(sixteen, nullptr);
    ASSERT_TRUE(movie_frames_get(sixteen, 0, &f));
    EXPECT_EQ(dib16(f, 85, 0), 0x7C00);
    EXPECT_EQ(dib16(f, 85, 70), 0x03E0);
    EXPECT_EQ(dib16(f, 165, 70), 0x001F);
    movie_frames_close(sixteen);
}

TEST(MovieSource, OtherSizesAndTopDownPicturesAreScaledUpright) {
    // 160 x 120, stored top-down: quarters of pure colours.
    const auto quarter = [](int x, int y) -> uint16_t {
        static const uint16_t colours[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
        return colours[(x >= 80 ? 1 : 0) + (y >= 60 ? 2 : 0)];
    };
    std::string picture = test_support::avi_rgb555_frame(160, 120, quarter);
    std::string top_down;
    // The helper's rows are bottom first; taking them from last to first gives the top-down order
    // that the height of -120 declares. A row is 160 pixels of two bytes, 320 in all.
    for (int row = 119; row >= 0; --row) top_down += picture.substr(static_cast<size_t>(row) * 320, 320);
    AviLayout l;
    l.streams = {raw_video(160, -120, 16)};
    l.chunks = {{0, "db", top_down}};
    Memory m(l);
    MovieFrames* frames = movie_frames_open(m.file, 16);
    ASSERT_NE(frames, nullptr);
    MovieFrame f;
    ASSERT_TRUE(movie_frames_get(frames, 0, &f));
    // The picture is doubled each way, so the quarters meet at (160, 120), and (60, 50) comes from
    // source pixel (30, 25), red. If the row order were misread, red would change places with blue
    // and green with white.
    EXPECT_EQ(dib16(f, 60, 50), 0x7C00);
    EXPECT_EQ(dib16(f, 260, 50), 0x03E0);
    EXPECT_EQ(dib16(f, 60, 200), 0x001F);
    EXPECT_EQ(dib16(f, 260, 200), 0x7FFF);
    movie_frames_close(frames);
    // A 16-bit picture wanted at 8 bits goes through the fixed 3-3-2
    // palette, dithered: the colours come out right on average.
    frames = movie_frames_open(m.file, 8);
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(movie_frames_get(frames, 0, &f));
    const struct {
        int x, y;
        int r, g, b;
    } areas[] = {{60, 50, 255, 0, 0}, {260, 50, 0, 255, 0}, {60, 200, 0, 0, 255}, {260, 200, 255, 255, 255}};
    for (const auto& a : areas) {
        // Each area is 16 x 16 pixels, hence the division by 256. Single dithered pixels may be
        // off, so only the mean is compared, within 12.
        int sum[3] = {};
        for (int y = a.y - 8; y < a.y + 8; ++y) {
            for (int x = a.x - 8; x < a.x + 8; ++x) {
                const uint32_t c = dib8_colour(f, x, y);
                sum[0] += static_cast<int>(c >> 16);
                sum[1] += static_cast<int>(c >> 8 & 0xFF);
                sum[2] += static_cast<int>(c & 0xFF);
            }
        }
        EXPECT_NEAR(sum[0] / 256, a.r, 12) << a.x << "," << a.y;
        EXPECT_NEAR(sum[1] / 256, a.g, 12) << a.x << "," << a.y;
        EXPECT_NEAR(sum[2] / 256, a.b, 12) << a.x << "," << a.y;
    }
    movie_frames_close(frames);
}

TEST(MovieSource, AudioIsReadByBlockToTheEndOfEachChunk) {
    AviLayout l;
    l.streams = {audio(test_support::avi_ima_format())};
    l.streams[0].initial_frames = 2;
    l.chunks = {{0, "wb", test_support::avi_ima_silent_block(2048)}, {0, "wb", test_support::avi_ima_silent_block()}};
    Memory m(l);
    ASSERT_NE(m.file, nullptr);
    MovieStreamInfo info;
    ASSERT_TRUE(movie_file_audio_info(m.file, &info));
    EXPECT_EQ(info.length, 3u);
    EXPECT_EQ(info.initial_frames, 2u);
    MovieAudio* a = movie_audio_open(m.file);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(movie_audio_block_bytes(a), 1024u);
    uint8_t buf[2048];
    int32_t blocks = 0;
    // A read returns whole blocks and stops at the end of a chunk. From block 1 only 1024 bytes
    // come although two blocks would fit, and room for 1500 bytes is used for one block. Block 3
    // is past the end: 0 bytes, no error. Each stereo block decodes to 1017 sample frames of four
    // bytes, 4068.
    struct Case {
        int64_t first;
        uint32_t max;
        int64_t bytes;
        int32_t blocks;
        uint32_t pcm;
    };
    // A 2048-byte chunk is two ADPCM blocks: two ring slots of PCM.
    for (const Case& c : {Case{0, 2048, 2048, 2, 8136}, Case{1, 2048, 1024, 1, 4068}, Case{0, 1500, 1024, 1, 4068},
                          Case{2, 2048, 1024, 1, 4068}, Case{3, 2048, 0, 0, 0}}) {
        const int64_t n = movie_audio_read(a, c.first, buf, c.max, &blocks);
        EXPECT_EQ(n, c.bytes) << c.first;
        EXPECT_EQ(blocks, c.blocks) << c.first;
        if (n > 0) {
            EXPECT_EQ(movie_audio_convert(a, buf, static_cast<uint32_t>(n)), c.pcm) << c.first;
        }
    }
    // Too small a buffer gives -1, so it can be told from the 0 that marks the end.
    EXPECT_EQ(movie_audio_read(a, 0, buf, 1000, &blocks), -1);  // cannot hold a block
    std::vector<uint8_t> out(65536);
    EXPECT_EQ(movie_audio_take(a, out.data(), 6), 4u);  // whole sample frames
    // Converted sound piles up until it is taken: the four reads that returned data made 8136 + 3
    // * 4068 = 20340 bytes, and four of them are gone.
    EXPECT_EQ(movie_audio_held(a), 8136u + 4068 * 3 - 4);
    movie_audio_close(a);
}

// Runs a whole stream through read and convert, moving on by the number of blocks each read
// reports. The loop ends at the end of the stream and on an error alike, so a block larger than
// the 4096-byte buffer would give an empty result.
std::vector<int16_t> convert_all(MovieAudio* a) {
    std::vector<uint8_t> buf(4096);
    std::vector<int16_t> pcm;
    int32_t blocks = 0;
    for (int64_t block = 0;;) {
        const int64_t n = movie_audio_read(a, block, buf.data(), static_cast<uint32_t>(buf.size()), &blocks);
        if (n <= 0) break;
        block += blocks;
        movie_audio_convert(a, buf.data(), static_cast<uint32_t>(n));
    }
    // This must come before the held bytes are counted, so that whatever finishing adds is in the
    // buffer's size.
    movie_audio_finish(a);
    std::vector<uint8_t> bytes(movie_audio_held(a));
    movie_audio_take(a, bytes.data(), static_cast<uint32_t>(bytes.size()));
    pcm.resize(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), bytes.size());
    return pcm;
}

// Positions are in sample frames, and 2 * i picks the left channel. Only steps from below zero to
// zero or above count, so a clean tone gives one per period.
int rising_zero_crossings(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to && 2 * i < stereo.size(); ++i) n += stereo[2 * (i - 1)] < 0 && stereo[2 * i] >= 0;
    return n;
}

TEST(MovieSource, EightBitMonoAtAnotherRateBecomesStereoAt22050WithItsPitch) {
    // One second of a 1000 Hz tone, 11025 Hz unsigned 8-bit mono, in chunks
    // of 1000 bytes (not a multiple of anything the player uses).
    std::string tone;
    // Unsigned 8-bit sound has its silence at 128, so the samples run from 28 to 228.
    for (int i = 0; i < 11025; ++i) {
        tone.push_back(
            static_cast<char>(128 + static_cast<int>(std::lround(100 * std::sin(2 * M_PI * 1000 * i / 11025.0)))));
    }
    AviLayout l;
    l.streams = {audio(test_support::avi_wave_format(1, 1, 11025, 1, 8))};
    for (size_t at = 0; at < tone.size(); at += 1000) l.chunks.push_back({0, "wb", tone.substr(at, 1000)});
    Memory m(l);
    MovieAudio* a = movie_audio_open(m.file);
    ASSERT_NE(a, nullptr);
    const std::vector<int16_t> pcm = convert_all(a);
    movie_audio_close(a);
    EXPECT_NEAR(static_cast<double>(pcm.size() / 2), 22050.0, 2.0);
    // The window skips the first tenth of a second and covers the next half second, in which 1000
    // Hz has 500 periods. Samples played at the wrong rate would change this count.
    EXPECT_NEAR(rising_zero_crossings(pcm, 2205, 2205 + 22050 / 2), 500, 2);
    for (size_t i = 0; i < pcm.size(); i += 2) ASSERT_EQ(pcm[i], pcm[i + 1]) << i;  // both channels
}

// The two channels differ, so swapped or mixed channels would be noticed, and i * 7 goes beyond
// 32767 to cover negative samples. The split at 6000 bytes falls after 1500 whole sample frames.
TEST(MovieSource, PcmInThePlayersOwnFormatPassesUnchanged) {
    std::string pcm;
    for (int i = 0; i < 5000; ++i)
        pcm += test_support::le16(static_cast<uint16_t>(i * 7)) + test_support::le16(static_cast<uint16_t>(-i));
    AviLayout l;
    l.streams = {audio(test_support::avi_wave_format(1, 2, 22050, 4, 16))};
    l.chunks = {{0, "wb", pcm.substr(0, 6000)}, {0, "wb", pcm.substr(6000)}};
    Memory m(l);
    MovieAudio* a = movie_audio_open(m.file);
    ASSERT_NE(a, nullptr);
    const std::vector<int16_t> out = convert_all(a);
    movie_audio_close(a);
    // Equal sizes are asserted first, which keeps the comparison below inside both buffers.
    ASSERT_EQ(out.size() * 2, pcm.size());
    EXPECT_EQ(std::memcmp(out.data(), pcm.data(), pcm.size()), 0);
}

TEST(MovieSource, TheCodecsOfThePeriodHaveTheirDecoders) {
    const struct {
        const char* label;
        uint32_t fourcc;
        uint16_t bits;
    } video[] = {{"Cinepak", 0x64697663 /* cvid */, 24}, {"Video 1", 0x4D415243 /* CRAM */, 16},
                 {"Video 1", 0x6376736D /* msvc */, 8},  {"RLE8", 1, 8},
                 {"Indeo 2", 0x31325452 /* RT21 */, 24}, {"Indeo 3", 0x32335649 /* IV32 */, 24},
                 {"Indeo 3", 0x31335649 /* IV31 */, 24}, {"Indeo 4", 0x31345649 /* IV41 */, 24},
                 {"Indeo 5", 0x30355649 /* IV50 */, 24}, {"raw", 0, 16}};
    for (const auto& v : video) {
        AviLayout l;
        l.streams = {raw_video(W, H, v.bits)};
        l.streams[0].format = test_support::avi_bitmap_format(W, H, v.bits, v.fourcc);
        // One empty chunk is enough, since only the opening of the decoder is tested and no
        // picture is asked for.
        l.chunks = {{0, "dc", ""}};
        Memory m(l);
        MovieFrames* frames = movie_frames_open(m.file, 16);
        EXPECT_NE(frames, nullptr) << v.label;
        movie_frames_close(frames);
    }
    const struct {
        const char* label;
        std::string format;
    } sound[] = {{"IMA ADPCM", test_support::avi_ima_format()},
                 {"MS ADPCM", test_support::avi_wave_format(2, 1, 22050, 512, 4, std::string(32, '\0'))},
                 {"PCM 8", test_support::avi_wave_format(1, 1, 11025, 1, 8)},
                 {"PCM 16", test_support::avi_wave_format(1, 2, 44100, 4, 16)}};
    for (const auto& a : sound) {
        AviLayout l;
        l.streams = {audio(a.format)};
        l.chunks = {{0, "wb", ""}};
        Memory m(l);
        MovieAudio* converter = movie_audio_open(m.file);
        EXPECT_NE(converter, nullptr) << a.label;
        movie_audio_close(converter);
    }
}

TEST(MovieSource, StreamsNoDecoderKnowsDoNotOpen) {
    AviLayout l;
    l.streams = {raw_video(W, H, 16), audio(test_support::avi_wave_format(0x7777, 2, 22050, 4, 16))};
    l.streams[0].format = test_support::avi_bitmap_format(W, H, 16, 0x21435A58 /* "XZC!" */);
    l.chunks = {{0, "dc", "abc"}, {1, "wb", "abcd"}};
    Memory m(l);
    // The file itself must open: the container is readable, and only the step that looks for a
    // decoder refuses.
    ASSERT_NE(m.file, nullptr);
    EXPECT_EQ(movie_frames_open(m.file, 16), nullptr);
    EXPECT_EQ(movie_audio_open(m.file), nullptr);
}

class MovieFileOnDrive : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir("movie_drive");
        mkdir((dir_ + "/MOVIES").c_str(), 0755);
        // The variable is held through a pointer because its value, the temporary directory, is
        // known only here; it stays set until the fixture is destroyed, after the test body.
        drive_ = std::make_unique<test_support::ScopedEnv>("BL_DRIVE", dir_);
        test_support::write_file(dir_ + "/MOVIES/A.AVI", avi_bytes(three_rgb555_frames()));
        faults_set("");
    }
    // GoogleTest calls TearDown even when a failed ASSERT has left the test body early, where a
    // call at the body's end would be skipped.
    void TearDown() override { faults_set(""); }
    std::string dir_;
    std::unique_ptr<test_support::ScopedEnv> drive_;
};

TEST_F(MovieFileOnDrive, TheGamePathNamesOneFileAndNothingElse) {
    // The lower-case path with a drive letter finds MOVIES/A.AVI under the directory in BL_DRIVE,
    // so case does not matter.
    MovieFile* f = movie_file_open("C:\\movies\\a.avi");
    ASSERT_NE(f, nullptr);
    movie_file_close(f);
    // This file exists under a proper name, so its refusal below has to come from its contents.
    test_support::write_file(dir_ + "/MOVIES/LIST.AVI", "ffconcat version 1.0\nfile 'A.AVI'\n");
    for (const char* path : {"concat:C:\\MOVIES\\A.AVI|C:\\MOVIES\\A.AVI", "file:C:\\MOVIES\\A.AVI",
                             "C:\\MOVIES\\LIST.AVI", "C:\\MOVIES", "C:\\MOVIES\\NONE.AVI", ""}) {
        EXPECT_EQ(movie_file_open(path), nullptr) << path;
    }
}

TEST_F(MovieFileOnDrive, ReadFailuresAreFailuresNotCrashes) {
    faults_set("open:A.AVI");
    EXPECT_EQ(movie_file_open("\\MOVIES\\A.AVI"), nullptr);
    // Opening already reads the file's headers, so a read fault shows here and not only at the
    // first frame.
    faults_set("read:A.AVI");
    EXPECT_EQ(movie_file_open("\\MOVIES\\A.AVI"), nullptr);
    // A frame whose chunk cannot be read keeps the picture before it.
    faults_set("");
    MovieFile* f = movie_file_open("\\MOVIES\\A.AVI");
    ASSERT_NE(f, nullptr);
    MovieFrames* frames = movie_frames_open(f, 16);
    ASSERT_NE(frames, nullptr);
    MovieFrame frame;
    // Frame 0 is fetched before the fault is set, so there is a picture to keep. The next call
    // still succeeds, and the pixel checked has frame 0's red, 10, not frame 1's 11.
    ASSERT_TRUE(movie_frames_get(frames, 0, &frame));
    faults_set("read:A.AVI");
    ASSERT_TRUE(movie_frames_get(frames, 1, &frame));
    EXPECT_EQ(dib16(frame, 100, 10), pattern555(100, 10, 0));
    movie_frames_close(frames);
    movie_file_close(f);
}

}  // namespace
