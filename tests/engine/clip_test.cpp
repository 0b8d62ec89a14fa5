/*
 * Drives the clip reader and its queue against files held in memory. A test builds a file of an
 * index and patterned 2048-byte blocks, opens it, starts a clip by number or through the queue,
 * and compares the bytes read with the pattern. Failures come from counters on the memory file,
 * from index entries that point outside it, or from cutting its bytes short. Opening has to
 * precede starting, and starting has to precede reading. The clip state is global, so the fixture
 * resets the engine around each test.
 */
#include "engine/stream/clip.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/flags/dashboard.h"
#include "engine/flags/shell_flags.h"
#include "engine/sound/sound.h"
#include "engine/stream/block_ring.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "platform/headless.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/trace_capture.h"
#include "world/player/player.h"

namespace {

constexpr char CLIP_PATH[] = "\\BL_DIRO\\MISSIONS\\TEST.STR";

// A clip file: the index, then each clip's blocks filled with its own byte
// pattern (clip k, block j, byte i: k * 64 + j * 8 + i % 7).
Bytes clip_file(const std::vector<uint32_t>& blocks_per_clip,
                std::vector<std::pair<int, ClipIndexEntry>> overrides = {}) {
    // The index fills one block: 256 entries of 8 bytes, a byte offset and then a block count.
    // Entries not written stay zero and so have no blocks. With {1, 3}, clip 0 starts at byte 2048
    // and clip 1 at 2048 + 2048 = 4096.
    Bytes file(2048, 0);
    uint32_t offset = 2048;
    for (size_t k = 0; k < blocks_per_clip.size(); ++k) {
        // Both words are stored lowest byte first, whatever the byte order of the machine that
        // runs the test.
        for (int w = 0; w < 4; ++w) {
            file[8 * k + w] = static_cast<uint8_t>(offset >> (8 * w));
            file[8 * k + 4 + w] = static_cast<uint8_t>(blocks_per_clip[k] >> (8 * w));
        }
        for (uint32_t j = 0; j < blocks_per_clip[k]; ++j) {
            for (uint32_t i = 0; i < 2048; ++i) file.push_back(static_cast<uint8_t>(k * 64 + j * 8 + i % 7));
        }
        offset += blocks_per_clip[k] * 2048;
    }
    // Overrides come last and replace index entries without adding any data, which is how an entry
    // can point outside the file. They can also fill an entry beyond the listed clips.
    for (auto& [k, e] : overrides) {
        for (int w = 0; w < 4; ++w) {
            file[8 * k + w] = static_cast<uint8_t>(e.byte_offset >> (8 * w));
            file[8 * k + 4 + w] = static_cast<uint8_t>(e.block_count >> (8 * w));
        }
    }
    return file;
}

// Has to match the pattern in clip_file. The value wraps at 256, so clips four apart look alike,
// and block 8 of one clip looks like block 0 of the next.
uint8_t expected_byte(int k, int j, int i) { return static_cast<uint8_t>(k * 64 + j * 8 + i % 7); }

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        // Set to zero here, so a test can compare the redraw count with an absolute number.
        dashboard_redraw_count = 0;
    }
    void TearDown() override { engine_fixture_teardown(); }
};

TEST_F(ClipTest, OpeningIsRetriedAndThenGivenUp) {
    struct Case {
        int opens_to_fail;
        bool quit;
        bool opens;
        int attempts;
    };
    // Three failures cost a fourth attempt that succeeds. Lasting failure stops at
    // FILE_RETRY_ATTEMPTS, and a requested quit stops after the first attempt.
    const Case cases[] = {
        {0, false, true, 1},
        {3, false, true, 4},
        {100000, false, false, FILE_RETRY_ATTEMPTS},
        {100000, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opens_to_fail);
        // A fresh engine and a fresh file for each case, so the number of opens starts again from
        // zero.
        engine_fixture_reset();
        MemFile& f = memfs_add(CLIP_PATH, clip_file({1}));
        f.opens_to_fail = c.opens_to_fail;
        quit_requested = c.quit;
        EXPECT_EQ(clip_file_open(CLIP_PATH), c.opens);
        EXPECT_EQ(clip_file_is_open(), c.opens);
        EXPECT_EQ(f.opens, c.attempts);
    }
    // Left set, it would make later tests give up after one attempt.
    quit_requested = 0;
}

// Most missions have no clip file: one that is not there is not waited
// for, while one that is there but does not open yet is tried again.
TEST_F(ClipTest, AMissingFileIsGivenUpAtOnce) {
    const uint64_t before = plat::headless::clock_ms();
    EXPECT_FALSE(clip_file_open("\\BL_DIRO\\MISSIONS\\NONE.STR"));
    // The headless clock has not moved, so there was no wait between attempts.
    EXPECT_EQ(plat::headless::clock_ms(), before);
    MemFile& f = memfs_add(CLIP_PATH, clip_file({1}));
    f.opens_to_fail = 2;
    EXPECT_TRUE(clip_file_open(CLIP_PATH));
    // Two failed opens wait 40 ms each, 80 ms in all, before the third succeeds.
    EXPECT_EQ(plat::headless::clock_ms(), before + 2 * 40);
}

TEST_F(ClipTest, AClipOfNoBlocksIsPassedOver) {
    memfs_add(CLIP_PATH, clip_file({1, 0, 1}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    EXPECT_FALSE(clip_start(1));
    // Uses up number 0, so the two calls below queue clips 1 and 2.
    clip_skip_next();
    clip_queue_next();  // 1: no blocks
    clip_queue_next();  // 2
    // One call passes over the empty clip 1 and starts clip 2, which leaves the queue empty.
    EXPECT_EQ(clip_start_queued(), 1);
    EXPECT_EQ(clip_queue_count(), 0);
    uint8_t b = 0;
    clip_read(&b, 1);
    EXPECT_EQ(b, expected_byte(2, 0, 0));
}

TEST_F(ClipTest, TheIndexReadIsRetriedAndAShortIndexIsNoFile) {
    MemFile& f = memfs_add(CLIP_PATH, clip_file({2}));
    // Opening reads the index, so these two failures fall on that read and not on clip data.
    f.reads_to_fail = 2;
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    ASSERT_TRUE(clip_start(0));

    engine_fixture_reset();
    // 1000 bytes cannot hold the 2048-byte index, so the open fails and no clip can be started
    // afterwards.
    memfs_add(CLIP_PATH, Bytes(1000, 0));
    EXPECT_FALSE(clip_file_open(CLIP_PATH));
    EXPECT_FALSE(clip_start(0));
}

TEST_F(ClipTest, ClipBytesComeFromTheirBlocksOnDemand) {
    memfs_add(CLIP_PATH, clip_file({1, 3}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    ASSERT_TRUE(clip_start(1));
    EXPECT_TRUE(clip_is_reading());
    Bytes out(3 * 2048);
    // No block was read ahead by the pump, so clip_read has to fetch all three itself.
    EXPECT_EQ(clip_read(out.data(), static_cast<uint32_t>(out.size())), 3u * 2048);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 2048; i += 511) ASSERT_EQ(out[j * 2048 + i], expected_byte(1, j, i));
    }
    // Past the clip's blocks: zeros, not the ring's old bytes.
    Bytes more(100, 0xEE);
    // The return value counts clip bytes and is 0 here, yet the buffer is still filled.
    EXPECT_EQ(clip_read(more.data(), 100), 0u);
    for (uint8_t b : more) ASSERT_EQ(b, 0);
}

TEST_F(ClipTest, TheSoundPumpReadsAheadAtMostFourBlocks) {
    memfs_add(CLIP_PATH, clip_file({6}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    ASSERT_TRUE(clip_start(0));
    MemFile* f = memfs_find(CLIP_PATH);
    // Taken after the start, so the index read is not counted.
    const int before = f->reads;
    for (int i = 0; i < 6; ++i) clip_read_block();
    // Six calls cause four reads: the fifth and sixth find four blocks waiting and do nothing. The
    // clip_read below takes those four and fetches the last two on demand.
    EXPECT_EQ(f->reads - before, 4);
    Bytes out(2048 * 6);
    EXPECT_EQ(clip_read(out.data(), static_cast<uint32_t>(out.size())), 6u * 2048);
    EXPECT_EQ(out[5 * 2048 + 3], expected_byte(0, 5, 3));
}

TEST_F(ClipTest, ClipsWithoutAnEntryInTheFileAreNotStarted) {
    // The file is 4 * 2048 = 8192 bytes. A clip is refused when its last block begins at or past
    // that end: clip 3 begins at 6144, so its second block would begin at 8192.
    const std::vector<std::pair<int, ClipIndexEntry>> bad = {
        {1, {2048, 1000}},                // runs past the file's end
        {2, {0xFFFFF800u, 0xFFFFFFFFu}},  // far outside
        {3, {3 * 2048, 2}},               // its last block begins at the file's end
    };
    memfs_add(CLIP_PATH, clip_file({1, 1, 1}, bad));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    EXPECT_FALSE(clip_start(1));
    EXPECT_FALSE(clip_start(2));
    EXPECT_FALSE(clip_start(3));
    // The index holds entries 0 to 255, so 256 and -1 are the nearest numbers outside it.
    EXPECT_FALSE(clip_start(256));
    EXPECT_FALSE(clip_start(-1));
    EXPECT_FALSE(clip_is_reading());
    // The refusals leave the file open and a good clip still starts.
    EXPECT_TRUE(clip_start(0));
}

TEST_F(ClipTest, AFileOrAClipThatCannotPlayIsTracedEachTime) {
    const std::string file = std::string("\"") + CLIP_PATH + "\"";
    const std::string no_clips = ": the mission plays without its clips";
    const struct {
        const char* label;
        Bytes bytes;
        std::string line;
    } files[] = {
        {"empty", {}, "the clip file " + file + " holds 0 bytes, less than its 2048-byte index" + no_clips},
        {"shorter than its index", Bytes(1000, 0),
         "the clip file " + file + " holds 1000 bytes, less than its 2048-byte index" + no_clips},
        {"missing", {}, "the clip file \"\\BL_DIRO\\MISSIONS\\NONE.STR\" does not open" + no_clips},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.label);
        engine_fixture_reset();
        // In the missing case the file is still added under CLIP_PATH, but another path is opened.
        const bool missing = c.line.find("NONE.STR") != std::string::npos;
        memfs_add(CLIP_PATH, c.bytes);
        // Capturing starts after the setup, so the lines compared are those of the open alone.
        TraceCapture trace;
        EXPECT_FALSE(clip_file_open(missing ? "\\BL_DIRO\\MISSIONS\\NONE.STR" : CLIP_PATH));
        EXPECT_EQ(trace.lines(), std::vector<std::string>{"bl-trace: clip: " + c.line});
    }
    // The first two entries exist but reach past byte 8192. Entry 4 was left zero, and 256 is
    // outside the index, so each way of failing has its own line.
    const struct {
        int32_t clip;
        const char* line;
    } clips[] = {
        {1, "clip 1 (1000 blocks from byte 2048) lies past the end of the clip file (8192 bytes): passed over"},
        {3, "clip 3 (2 blocks from byte 6144) lies past the end of the clip file (8192 bytes): passed over"},
        {4, "clip 4 has no blocks in the index: passed over"},
        {256, "clip 256 has no entry in the index (0 to 255): passed over"},
    };
    engine_fixture_reset();
    memfs_add(CLIP_PATH, clip_file({1, 1, 1}, {{1, {2048, 1000}}, {3, {3 * 2048, 2}}}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    for (const auto& c : clips) {
        TraceCapture trace;
        EXPECT_FALSE(clip_start(c.clip));
        EXPECT_EQ(trace.lines(), std::vector<std::string>{std::string("bl-trace: clip: ") + c.line});
    }
}

// The file's last block ends short of the clip's: the clip still plays,
// the bytes that are there and then silence, and the short block is traced.
TEST_F(ClipTest, AClipWhoseLastBlockIsCutShortPlaysWithSilenceForTheMissingBytes) {
    Bytes file = clip_file({3});
    // Cut before the open, to 6244 bytes. Block 2 begins at 6144, still inside the file, so the
    // clip is accepted with 100 bytes of its last block.
    file.resize(2048 + 2 * 2048 + 100);
    memfs_add(CLIP_PATH, file);
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    TraceCapture trace;
    ASSERT_TRUE(clip_start(0));
    Bytes out(3 * 2048, 0xEE);
    // The count includes the silence: a block cut short is delivered at full length.
    EXPECT_EQ(clip_read(out.data(), static_cast<uint32_t>(out.size())), 3u * 2048);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 2048; ++i) {
            const uint8_t want = j < 2 || i < 100 ? expected_byte(0, j, i) : SOUND_SILENCE;
            ASSERT_EQ(out[j * 2048 + i], want) << j << " " << i;
        }
    }
    EXPECT_EQ(trace.lines(), std::vector<std::string>{
                                 "bl-trace: clip: clip 0 block 2 cut short: 100 of 2048 bytes read, the rest silence"});
    EXPECT_EQ(dashboard_redraw_count.load(), 0);  // the read itself succeeded
}

TEST_F(ClipTest, AReadPastTheEndCountsAsReadWithSilenceAndRedrawsTheDashboard) {
    MemFile& f = memfs_add(CLIP_PATH, clip_file({3}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    ASSERT_TRUE(clip_start(0));
    // Cut after the start, so the check made there saw the full size. Block 1 begins at 4096 and
    // keeps 10 bytes of the 4106.
    f.bytes.resize(2048 + 2048 + 10);  // the file shrank: block 1 is cut short, block 2 gone
    Bytes out(3 * 2048, 0xEE);
    EXPECT_EQ(clip_read(out.data(), static_cast<uint32_t>(out.size())), 3u * 2048);
    EXPECT_EQ(out[2048 + 9], expected_byte(0, 1, 9));
    for (size_t i = 2048 + 10; i < out.size(); ++i) ASSERT_EQ(out[i], SOUND_SILENCE) << i;
    // One redraw for block 1 and one for block 2. In the test before, the short block was known
    // from the file's size and caused none.
    EXPECT_EQ(dashboard_redraw_count.load(), 2);
}

TEST_F(ClipTest, AFailedReadIsRetriedAndOneThatKeepsFailingEndsTheClips) {
    MemFile& f = memfs_add(CLIP_PATH, clip_file({2, 1}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    ASSERT_TRUE(clip_start(0));
    // Fewer failures than the retry limit are absorbed within one clip_read, and the data arrives
    // whole.
    f.reads_to_fail = 2;
    Bytes out(2048);
    EXPECT_EQ(clip_read(out.data(), 2048), 2048u);
    EXPECT_EQ(out[100], expected_byte(0, 0, 100));

    // From here the reads fail for good. Once the attempts are used up the file is closed, which
    // ends the current clip and refuses later ones.
    f.fail_reads_from = 0;
    const int before = f.reads;
    EXPECT_EQ(clip_read(out.data(), 2048), 0u);
    EXPECT_EQ(f.reads - before, FILE_RETRY_ATTEMPTS);
    EXPECT_FALSE(clip_file_is_open());
    EXPECT_FALSE(clip_is_reading());  // the record ring is topped up again
    EXPECT_FALSE(clip_start(1));      // the mission goes on without clips
}

TEST_F(ClipTest, TheQueueHoldsEightAndDropsANinth) {
    // Needs no file, because queueing stores just the clip's number.
    for (int i = 0; i < 9; ++i) clip_queue_next();
    EXPECT_EQ(clip_queue_count(), 8);
    // The ninth clip, number 8, is dropped but its number is used up, so later clips keep their
    // places in the file's index.
    EXPECT_EQ(clip_queue.next_clip, 9);
    EXPECT_EQ(clip_queue.entries[0], 0);  // the oldest is not written over
    clip_skip_next();
    EXPECT_EQ(clip_queue.next_clip, 10);
}

TEST_F(ClipTest, QueuedClipsStartInOrderOnceTheClipBeforeIsRead) {
    memfs_add(CLIP_PATH, clip_file({1, 1, 1}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    clip_skip_next();   // clip 0 skipped
    clip_queue_next();  // 1
    clip_queue_next();  // 2
    ASSERT_EQ(clip_start_queued(), 1);
    uint8_t b = 0;
    clip_read(&b, 1);
    EXPECT_EQ(b, expected_byte(1, 0, 0));
    // One byte of clip 1 has been taken and it is still the current clip, so clip 2 has to wait
    // until reading stops.
    EXPECT_EQ(clip_start_queued(), 0);  // clip 1 is still being read
    clip_stop_reading();
    ASSERT_EQ(clip_start_queued(), 1);
    clip_read(&b, 1);
    EXPECT_EQ(b, expected_byte(2, 0, 0));
    clip_stop_reading();
    EXPECT_EQ(clip_start_queued(), 0);
    EXPECT_EQ(clip_queue_count(), 0);
}

TEST_F(ClipTest, AQueuedClipThatCannotStartIsPassedOver) {
    memfs_add(CLIP_PATH, clip_file({1, 1}, {{1, {2048, 50}}}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    clip_skip_next();
    clip_queue_next();  // 1: outside the file
    // Set by hand to queue numbers out of order; the queue takes whatever next_clip holds.
    clip_queue.next_clip = 300;
    clip_queue_next();  // 300: no entry
    clip_queue.next_clip = 0;
    clip_queue_next();  // 0: fine
    // A single call passes over both bad clips and starts the third, so a bad entry does not block
    // those behind it.
    EXPECT_EQ(clip_start_queued(), 1);
    EXPECT_EQ(clip_queue_count(), 0);
    uint8_t b = 0xEE;
    clip_read(&b, 1);
    EXPECT_EQ(b, expected_byte(0, 0, 0));
}

TEST_F(ClipTest, WithoutAClipFileTheQueueDrainsAndNothingStarts) {
    clip_queue_next();
    clip_queue_next();
    // Nothing can start, but the queue is emptied, so waiting clips do not pile up in a mission
    // without a clip file.
    EXPECT_EQ(clip_start_queued(), 0);
    EXPECT_EQ(clip_queue_count(), 0);
    uint8_t out[16];
    EXPECT_EQ(clip_read(out, 16), 0u);
}

TEST_F(ClipTest, CancelEmptiesTheQueueAndKeepsTheNumbering) {
    memfs_add(CLIP_PATH, clip_file({1, 1, 1}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    clip_queue_next();
    clip_queue_next();
    clip_queue_next();
    ASSERT_EQ(clip_start_queued(), 1);
    clip_cancel_all();
    EXPECT_EQ(clip_queue_count(), 0);
    // Both indexes return to 0 while next_clip stays at 3. Clips queued after a cancel therefore
    // go on with the next number and do not repeat old ones.
    EXPECT_EQ(clip_queue.read_index, 0);
    EXPECT_EQ(clip_queue.write_index, 0);
    EXPECT_EQ(clip_queue.next_clip, 3);
    EXPECT_FALSE(clip_is_reading());
}

TEST_F(ClipTest, NoClipMeansSilence) {
    uint8_t block[1470] = {};
    // With no clip started there is no audio to fill in and no picture to show; callers have to
    // expect the null.
    EXPECT_EQ(clip_fill_audio(block), 0);
    EXPECT_EQ(clip_current_picture(), nullptr);
}

TEST_F(ClipTest, QueuedClipsDoNotHoldTheRecordStreamBack) {
    memfs_add(CLIP_PATH, clip_file({1, 1}));
    ASSERT_TRUE(clip_file_open(CLIP_PATH));
    memfs_add("\\M.TMP", stream_bytes({{"STRM"}, {"STRM"}, {"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"}}));
    stream_open("\\M.TMP");
    stream_reset(true);
    // The limit of 50 turns makes a stalled stream fail the check below instead of hanging the
    // test.
    for (int i = 0; i < 50 && !stream_exhausted(); ++i) stream_dispatch(player_course_position());
    EXPECT_TRUE(stream_exhausted());
    EXPECT_EQ(clip_queue_count(), 0);
    // Two clip numbers were used up on the way, yet the queue is empty and nothing is being read,
    // so the stream could run to its end.
    EXPECT_EQ(clip_queue.next_clip, 2);
    EXPECT_FALSE(clip_is_reading());
}

}  // namespace
