// The movie source's RIFF side: the walk of the header and 'movi' lists on
// hand-made layouts, cut-off and damaged files, the audio block index and
// the format records.
#include "platform/movie/movie_riff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/movie/movie_format.h"
#include "tests/support/avi_writer.h"

namespace {

using namespace plat;
using test_support::AviChunk;
using test_support::AviLayout;
using test_support::AviStream;
using test_support::le32;

// The copy has no bounds check of its own: it relies on riff_movie_read asking only for ranges
// inside the size that parse hands over. It reports success each time, so a refused parse in these
// tests comes from the bytes, not from a failed read.
bool read_string(void* context, int64_t offset, void* dst, uint32_t n) {
    const auto* s = static_cast<const std::string*>(context);
    std::memcpy(dst, s->data() + offset, n);
    return true;
}

// The const_cast is needed only because the context is a plain void pointer; read_string turns it
// back to const and just copies out. Chunks come back as offsets and sizes, so a temporary will do
// as input, but a test that checks the bytes behind them must keep its own copy of the file.
bool parse(const std::string& bytes, RiffMovie* out) {
    MovieBytes b{const_cast<std::string*>(&bytes), static_cast<int64_t>(bytes.size()), read_string};
    return riff_movie_read(b, out);
}

// Reduced to sizes, one comparison checks the number of chunks, their order and their lengths,
// empty ones included.
std::vector<uint32_t> sizes(const std::vector<RiffChunk>& chunks) {
    std::vector<uint32_t> out;
    for (const RiffChunk& c : chunks) out.push_back(c.bytes);
    return out;
}

AviStream video_stream() {
    AviStream s;
    s.type = "vids";
    s.format = test_support::avi_bitmap_format(4, 2, 16);
    return s;
}

// Three streams (a second video stream is not indexed) and chunks of every
// kind: empty ones, one in a 'rec ' list, a short audio chunk, a raw frame.
AviLayout mixed_layout() {
    AviLayout l;
    l.streams = {video_stream(), test_support::avi_ima_stream(3), video_stream()};
    // The fields are stream number, chunk kind, data and, where true, a place in a 'rec ' list.
    // Stream 0 owns four chunks (10, 0, 7 and 3 bytes), stream 1 three (2048, 1024 and 100), and
    // stream 2 the one of 5 bytes that must stay out of the index. The expected lists and the
    // total of 7 further down follow from this table.
    l.chunks = {
        {0, "dc", std::string(10, 'a')},      {1, "wb", std::string(2048, 'b')},
        {2, "dc", std::string(5, 'c')},       {0, "dc", ""},
        {0, "dc", std::string(7, 'd'), true}, {1, "wb", std::string(1024, 'e'), true},
        {1, "wb", std::string(100, 'f')},     {0, "db", std::string(3, 'g')},
    };
    return l;
}

TEST(MovieRiff, IndexesTheFirstVideoAndAudioStreamsChunksInFileOrder) {
    const std::string file = avi_bytes(mixed_layout());
    RiffMovie m;
    ASSERT_TRUE(parse(file, &m));
    EXPECT_FALSE(m.truncated);
    ASSERT_EQ(m.streams.size(), 3u);
    EXPECT_EQ(m.video, 0);
    EXPECT_EQ(m.audio, 1);
    EXPECT_EQ(m.streams[1].initial_frames, 3u);
    EXPECT_EQ(m.streams[1].sample_size, 1024u);
    // The empty chunk keeps its place with size 0, because the position in this list is the frame
    // number. Both "dc" and "db" chunks count as video.
    EXPECT_EQ(sizes(m.video_chunks), (std::vector<uint32_t>{10, 0, 7, 3}));
    EXPECT_EQ(sizes(m.audio_chunks), (std::vector<uint32_t>{2048, 1024, 100}));
    // Each reference points at its chunk's own bytes.
    EXPECT_EQ(file.substr(static_cast<size_t>(m.video_chunks[2].offset), 7), std::string(7, 'd'));
    EXPECT_EQ(file.substr(static_cast<size_t>(m.audio_chunks[1].offset), 1024), std::string(1024, 'e'));
}

TEST(MovieRiff, AudioBlocksAreFoundAcrossChunksAndPartBlocksAreNeverRead) {
    RiffMovie m;
    ASSERT_TRUE(parse(avi_bytes(mixed_layout()), &m));
    // Blocks are counted chunk by chunk: 2048 bytes give two, 1024 give one, and the last 100
    // bytes give none.
    const RiffAudioIndex index = riff_audio_index(m, 1024);
    EXPECT_EQ(index.blocks, 3);
    struct Case {
        int64_t block;
        bool found;
        size_t chunk;
        uint32_t offset;
    };
    // Block 1 is the second half of chunk 0 and block 2 starts chunk 1. Block 3 would have to come
    // from the 100-byte remainder, and -1 lies below the range.
    for (const Case& c : {Case{0, true, 0, 0}, Case{1, true, 0, 1024}, Case{2, true, 1, 0}, Case{3, false, 0, 0},
                          Case{-1, false, 0, 0}}) {
        // Starting from 99 means an expected 0 must really have been written by the call.
        size_t chunk = 99;
        uint32_t offset = 99;
        EXPECT_EQ(riff_audio_locate(index, c.block, &chunk, &offset), c.found) << c.block;
        if (c.found) {
            EXPECT_EQ(chunk, c.chunk) << c.block;
            EXPECT_EQ(offset, c.offset) << c.block;
        }
    }
    // An empty chunk between full ones takes no block number.
    AviLayout l;
    l.streams = {test_support::avi_ima_stream()};
    l.chunks = {{0, "wb", std::string(1024, 'x')}, {0, "wb", ""}, {0, "wb", std::string(2048, 'y')}};
    // m still holds the mixed layout, so the results below also need the read to replace old
    // chunks rather than add to them.
    ASSERT_TRUE(parse(avi_bytes(l), &m));
    // Chunk 0 holds block 0, the empty chunk 1 none, and chunk 2 blocks 1 and 2. Block 2 is
    // therefore at offset 1024 of chunk 2: the empty chunk still counts in the chunk number.
    const RiffAudioIndex gaps = riff_audio_index(m, 1024);
    size_t chunk = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(riff_audio_locate(gaps, 2, &chunk, &offset));
    EXPECT_EQ(chunk, 2u);
    EXPECT_EQ(offset, 1024u);
    // A block size of zero must give an index without blocks, not a division by zero.
    EXPECT_FALSE(riff_audio_locate(riff_audio_index(m, 0), 0, &chunk, &offset));
}

TEST(MovieRiff, FilesThatAreNotAviFilesAreRefused) {
    const std::string avi = avi_bytes(mixed_layout());
    std::string wave = avi;
    // Bytes 8 to 11 are the form type, after "RIFF" and its size. The rest stays a good file, so
    // this word alone must bring the refusal.
    wave.replace(8, 4, "WAVE");
    AviLayout no_streams;
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a head only", avi.substr(0, 12)},
        {"a wave file", wave},
        {"a list first", "LIST" + avi.substr(4)},
        {"no streams", avi_bytes(no_streams)},
        {"a playlist", "#EXTM3U\nhttp://example.invalid/a.avi\n"},
        {"a concat script", "ffconcat version 1.0\nfile 'other.avi'\n"},
    };
    for (const auto& c : cases) {
        RiffMovie m;
        EXPECT_FALSE(parse(c.bytes, &m)) << c.label;
    }
}

TEST(MovieRiff, AFileCutAnywhereKeepsTheChunksBeforeTheCut) {
    const std::string file = avi_bytes(mixed_layout());
    size_t last_count = 0;
    bool opened_before = false;
    // Trying every length puts the cut inside each id, size and data run in turn, and the last
    // pass is the whole file.
    for (size_t cut = 0; cut <= file.size(); ++cut) {
        RiffMovie m;
        const bool ok = parse(file.substr(0, cut), &m);
        // Once the header list is whole, every longer prefix opens too.
        EXPECT_TRUE(ok || !opened_before) << cut;
        opened_before = opened_before || ok;
        // The count is taken for refused prefixes too, so a longer prefix may never index fewer
        // chunks than a shorter one.
        const size_t count = m.video_chunks.size() + m.audio_chunks.size();
        EXPECT_GE(count, last_count) << cut;
        last_count = count;
        // A chunk whose data crosses the cut must not be listed at its full size, or a later read
        // of it would run past the end.
        for (const RiffChunk& c : m.video_chunks) EXPECT_LE(c.offset + c.bytes, static_cast<int64_t>(cut)) << cut;
        for (const RiffChunk& c : m.audio_chunks) EXPECT_LE(c.offset + c.bytes, static_cast<int64_t>(cut)) << cut;
        if (cut < file.size() && ok) {
            EXPECT_TRUE(m.truncated) << cut;
        }
    }
    EXPECT_TRUE(opened_before);
    EXPECT_EQ(last_count, 7u);
}

TEST(MovieRiff, AnUnfinishedRecordingIsReadToTheEndOfTheFile) {
    std::string file = avi_bytes(mixed_layout());
    file.replace(4, 4, le32(0));  // the RIFF size
    const size_t movi = file.find("movi");
    ASSERT_NE(movi, std::string::npos);
    // A list is laid out as "LIST", size, type, so its size is the four bytes just before "movi".
    file.replace(movi - 4, 4, le32(0));  // the list's size
    RiffMovie m;
    ASSERT_TRUE(parse(file, &m));
    EXPECT_EQ(m.video_chunks.size(), 4u);
    EXPECT_EQ(m.audio_chunks.size(), 3u);
}

TEST(MovieRiff, ContinuationFormsAddTheirChunks) {
    std::string file = avi_bytes(mixed_layout());
    const std::string more = "00dc" + le32(2) + "zz" + "01wb" + le32(4) + "wxyz";
    // A size covers the type word and the contents, but not the id and size fields themselves.
    // Here the two chunks take 10 + 12 = 22 bytes, the list says 26, and the form around its 34
    // bytes says 38. Both data lengths are even, so no pad byte is needed.
    const std::string movi = "LIST" + le32(static_cast<uint32_t>(4 + more.size())) + "movi" + more;
    file += "RIFF" + le32(static_cast<uint32_t>(4 + movi.size())) + "AVIX" + movi;
    RiffMovie m;
    ASSERT_TRUE(parse(file, &m));
    EXPECT_EQ(sizes(m.video_chunks), (std::vector<uint32_t>{10, 0, 7, 3, 2}));
    EXPECT_EQ(sizes(m.audio_chunks), (std::vector<uint32_t>{2048, 1024, 100, 4}));
    // Anything but a continuation form after the first ends the file.
    file.replace(file.rfind("AVIX"), 4, "WAVE");
    ASSERT_TRUE(parse(file, &m));
    EXPECT_EQ(m.video_chunks.size(), 4u);
}

TEST(MovieRiff, ABadChunkEndsTheWalkAndKeepsWhatCameBefore) {
    const std::string file = avi_bytes(mixed_layout());
    // "02dc" heads the third chunk, so exactly one video and one audio chunk come before the
    // damage.
    const size_t third = file.find("02dc");
    ASSERT_NE(third, std::string::npos);
    // The false size is close to the top of 32 bits: added to the offset in 32-bit arithmetic it
    // would wrap round and look as if it fitted.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"a size past the list", file.substr(0, third + 4) + le32(0xFFFFFFF0u) + file.substr(third + 8)},
        {"an id that is not text", file.substr(0, third) + std::string("\x01\x02\x03\x04", 4) + file.substr(third + 4)},
    };
    for (const auto& c : cases) {
        RiffMovie m;
        ASSERT_TRUE(parse(c.bytes, &m)) << c.label;
        EXPECT_TRUE(m.truncated) << c.label;
        EXPECT_EQ(sizes(m.video_chunks), (std::vector<uint32_t>{10})) << c.label;
        EXPECT_EQ(sizes(m.audio_chunks), (std::vector<uint32_t>{2048})) << c.label;
    }
}

RiffStream with_format(const std::string& bytes) {
    RiffStream s;
    s.format.assign(bytes.begin(), bytes.end());
    return s;
}

TEST(MovieFormat, BitmapRecordsAreCheckedAndTheirColourTablesBounded) {
    VideoFormat v;
    // A negative height marks a picture stored top row first; the reader returns it as 240 with
    // bottom_up false.
    ASSERT_TRUE(
        movie_video_format(with_format(test_support::avi_bitmap_format(320, -240, 8, 0, {0x112233, 0x445566})), &v));
    EXPECT_EQ(v.height, 240);
    EXPECT_FALSE(v.bottom_up);
    EXPECT_EQ(v.palette, (std::vector<uint32_t>{0x112233, 0x445566}));
    // A count larger than the table there is takes what is there.
    std::string more = test_support::avi_bitmap_format(8, 8, 8, 0, {0xFF0000});
    // Offset 32 of the bitmap header is the number of colours used: 300 claimed, one present.
    more.replace(32, 4, le32(300));
    ASSERT_TRUE(movie_video_format(with_format(more), &v));
    EXPECT_EQ(v.palette, (std::vector<uint32_t>{0xFF0000}));
    const std::string good = test_support::avi_bitmap_format(8, 8, 16);
    std::string big_header = good;
    // The header's own size field now claims one byte more than the 40 there are.
    big_header.replace(0, 4, le32(41));
    const struct {
        const char* label;
        std::string bytes;
    } bad[] = {
        {"short", good.substr(0, 39)},
        {"header past the record", big_header},
        {"no width", test_support::avi_bitmap_format(0, 8, 16)},
        {"no height", test_support::avi_bitmap_format(8, 0, 16)},
        {"too wide", test_support::avi_bitmap_format(5000, 8, 16)},
        {"no bits", test_support::avi_bitmap_format(8, 8, 0)},
    };
    for (const auto& c : bad) EXPECT_FALSE(movie_video_format(with_format(c.bytes), &v)) << c.label;
}

TEST(MovieFormat, WaveRecordsAreCheckedAndPcmIsReadInWholeSampleFrames) {
    AudioFormat a;
    ASSERT_TRUE(movie_audio_format(with_format(test_support::avi_ima_format()), &a));
    EXPECT_EQ(a.tag, 0x11u);
    EXPECT_EQ(a.block_bytes, 1024u);
    // The two extra bytes are the samples per block, low byte first: 0x03F9 is 1017.
    EXPECT_EQ(a.extra, (std::vector<uint8_t>{0xF9, 0x03}));
    // PCM with a wrong alignment: frames of channels x bytes per sample.
    ASSERT_TRUE(movie_audio_format(with_format(test_support::avi_wave_format(1, 2, 11025, 1, 16)), &a));
    EXPECT_EQ(a.block_bytes, 4u);
    // An extensible record names its real format in its sub-format.
    const std::string ext = test_support::le16(16) + le32(3) + test_support::le16(1) + std::string(14, '\0');
    ASSERT_TRUE(movie_audio_format(with_format(test_support::avi_wave_format(0xFFFE, 1, 8000, 2, 16, ext)), &a));
    EXPECT_EQ(a.tag, 1u);
    // cbSize larger than the record: only what is there.
    std::string clipped = test_support::avi_wave_format(2, 1, 22050, 512, 4, "abcd");
    // Offset 16 holds cbSize, the length of the extra data; only the four bytes "abcd" follow it.
    clipped.replace(16, 2, test_support::le16(60000));
    ASSERT_TRUE(movie_audio_format(with_format(clipped), &a));
    EXPECT_EQ(a.extra.size(), 4u);
    const struct {
        const char* label;
        std::string bytes;
    } bad[] = {
        {"short", test_support::avi_ima_format().substr(0, 13)},
        {"no channels", test_support::avi_wave_format(0x11, 0, 22050, 1024, 4)},
        {"nine channels", test_support::avi_wave_format(0x11, 9, 22050, 1024, 4)},
        {"no rate", test_support::avi_wave_format(0x11, 2, 0, 1024, 4)},
        {"no block", test_support::avi_wave_format(0x11, 2, 22050, 0, 4)},
    };
    for (const auto& c : bad) EXPECT_FALSE(movie_audio_format(with_format(c.bytes), &a)) << c.label;
}

}  // namespace
