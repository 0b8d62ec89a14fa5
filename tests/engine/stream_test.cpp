/*
 * Tests the mission stream through its public calls: blocks read into a ring, records framed out
 * of those bytes, and records handed on once the course position reaches their dispatch time. A
 * test builds a file as bytes in memory, opens it, drives passes of the dispatcher and then looks
 * at script variables, the pending list, the clip queue or the count of allocated blocks. The
 * engine keeps its state in globals, so order matters: reset, open the stream, set the game state
 * and course position, then run passes. Tests that loop over cases reset again inside the loop,
 * because the fixture does so just once per test.
 */
#include "engine/stream/stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/flags/shell_flags.h"
#include "engine/frame/frame.h"
#include "engine/hooks/engine_hooks.h"
#include "engine/memory/heap.h"
#include "engine/memory/mem.h"
#include "engine/script/var.h"
#include "engine/stream/block_ring.h"
#include "engine/stream/clip.h"
#include "engine/stream/record.h"
#include "engine/stream/resident.h"
#include "engine/stream/stream_ring.h"
#include "game/game_hooks.h"
#include "game/game_main.h"
#include "game/tag_table.h"
#include "render/image/horizon.h"
#include "render/model/model_load.h"
#include "tests/support/mission_fixture.h"
#include "world/cockpit/hud.h"
#include "world/cockpit/text.h"
#include "world/course/course.h"
#include "world/effects/effects.h"
#include "world/player/player.h"

namespace {

// Resets the engine before each test and tears it down afterwards, so variables, clip numbers and
// the game state set by one test do not reach the next.
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { engine_fixture_reset(); }
    void TearDown() override { engine_fixture_teardown(); }

    // The file comes back by reference so that a test can go on changing it after the open: make
    // reads fail, shorten its bytes, or look at its read counter.
    static MemFile& open_stream(Bytes bytes) { return fixture_open_stream(std::move(bytes)); }

    // Runs exactly n dispatcher passes, asking for the course position before each one. Use it
    // where the number of passes matters; run_to_end suits tests that only need the outcome.
    static void passes(int n) {
        for (int i = 0; i < n; ++i) stream_dispatch(player_course_position());
    }

    // Counts the records that are read but not yet handed on, by walking the list from its head.
    // An empty list gives 0.
    static int pending_count() {
        int n = 0;
        for (StreamRecord* r = stream_pending_head(); r; r = r->next) ++n;
        return n;
    }

    // Returns how many passes were run. The limit keeps a stream that never ends from hanging the
    // test, and tests of bad input compare the count with a much smaller bound.
    static int run_to_end(int limit = 1000) { return fixture_run_stream(limit); }

    // The period 251 does not divide the block size of 2048, so equal offsets in neighbouring
    // blocks hold different bytes (they differ by 40 modulo 251). A block read twice, skipped or
    // left over from an earlier lap of the ring therefore shows up in a comparison.
    static Bytes pattern(size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
        return b;
    }
};

// --- the record ring --------------------------------------------------------

TEST_F(StreamTest, OnlyWholeBlocksAreRead) {
    // 5000 bytes are two whole blocks of 2048 and a remainder of 904, and the remainder is not
    // counted as a block.
    open_stream(pattern(5000));
    EXPECT_EQ(stream_blocks_left(), 2u);
    stream_fill();
    EXPECT_EQ(stream_bytes_held(), 4096u);
    EXPECT_EQ(stream_blocks_left(), 0u);
    // The filler 0xEE shows where the short read stopped: byte 4095 is stream data, byte 4096 is
    // still filler.
    Bytes out(5000, 0xEE);
    EXPECT_EQ(stream_read(out.data(), 5000), 4096u);  // the last 904 bytes never come
    EXPECT_EQ(out[4095], pattern(4096)[4095]);
    EXPECT_EQ(out[4096], 0xEE);
}

TEST_F(StreamTest, AHeaderStraddlesTwoBlocks) {
    open_stream(pattern(3 * 2048));
    stream_fill();
    // Skipping to 2040 leaves 8 bytes in the first slot, so the 16 byte header takes 8 from there
    // and 8 from the second slot, ending at offset 2056.
    ASSERT_EQ(stream_skip(2040), 2040u);
    uint8_t header[16];
    ASSERT_EQ(stream_read(header, 16), 16u);
    const Bytes want = pattern(3 * 2048);
    EXPECT_EQ(0, std::memcmp(header, want.data() + 2040, 16));
    // The read goes on 8 bytes into the next slot.
    uint8_t next = 0;
    stream_read(&next, 1);
    EXPECT_EQ(next, want[2056]);
    // 2040 skipped, 16 and 1 read make 2057 bytes consumed out of the 6144 held.
    EXPECT_EQ(stream_bytes_held(), 3u * 2048 - 2057);
}

TEST_F(StreamTest, TheRingWrapsAroundItsEightSlots) {
    const Bytes want = pattern(20 * 2048);
    open_stream(want);
    Bytes got;
    // 700 does not divide 2048, so reads cross slot borders at changing offsets, including the
    // border from the last slot back to the first.
    uint8_t buf[700];
    // 20 blocks are 40960 bytes, 59 reads of 700 at best. The bound of 200 ends the loop if the
    // ring stops delivering.
    for (int i = 0; i < 200 && got.size() < want.size(); ++i) {
        stream_fill();
        const uint32_t n = stream_read(buf, sizeof buf);
        got.insert(got.end(), buf, buf + n);
        EXPECT_LE(stream_bytes_held(), 8u * 2048);
    }
    EXPECT_EQ(got, want);
}

TEST_F(StreamTest, TheRingIsNotToppedUpWhileAClipIsRead) {
    // The clip file starts with an index block. Its first entry is the little-endian offset
    // 0x0800, which is 2048, followed by a length of 1 block.
    Bytes index(2048, 0);
    index[0] = 0x00;
    index[1] = 0x08;  // clip 0 at 2048, one block
    index[4] = 1;
    Bytes clipfile = index;
    clipfile.resize(4096, 0x11);
    memfs_add("\\C.STR", clipfile);
    ASSERT_TRUE(clip_file_open("\\C.STR"));
    ASSERT_TRUE(clip_start(0));
    // The clip has to be started before the fill, since it is the clip being read that holds the
    // stream back. Once the clip's reading stops, the same call fills all eight slots and leaves 2
    // of the 10 blocks in the file.
    open_stream(pattern(10 * 2048));
    stream_fill();
    EXPECT_EQ(stream_bytes_held(), 0u);
    clip_stop_reading();
    stream_fill();
    EXPECT_EQ(stream_bytes_held(), 8u * 2048);
    EXPECT_EQ(stream_blocks_left(), 2u);
}

TEST_F(StreamTest, AFailedReadIsRetriedFromTheSamePosition) {
    MemFile& f = open_stream(pattern(2 * 2048));
    f.reads_to_fail = 3;
    stream_fill();
    // Three failed reads and two good ones. The comparison of the bytes below shows that a failure
    // neither moved the file position nor left a gap.
    EXPECT_EQ(f.reads, 5);
    Bytes out(4096);
    ASSERT_EQ(stream_read(out.data(), 4096), 4096u);
    EXPECT_EQ(out, pattern(4096));
}

TEST_F(StreamTest, AReadThatKeepsFailingEndsTheStreamInBoundedTime) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        // Each round needs a fresh engine, because the first round has already ended its stream
        // and the read counter has to start from a new file.
        engine_fixture_reset();
        MemFile& f = open_stream(stream_bytes({{"Cobj"}}));
        f.fail_reads_from = 0;
        quit_requested = quit ? 1 : 0;
        EXPECT_LT(run_to_end(), 10);
        EXPECT_TRUE(stream_exhausted());
        // With a quit requested the first failure is final; otherwise the read is tried
        // FILE_RETRY_ATTEMPTS times before the stream is given up.
        EXPECT_EQ(f.reads, quit ? 1 : FILE_RETRY_ATTEMPTS);
    }
}

TEST_F(StreamTest, AFileThatShrankGivesZerosNotStaleBytes) {
    MemFile& f = open_stream(pattern(10 * 2048));
    stream_fill();
    // Using up the first eight blocks frees the slots that the last two blocks will go into, and
    // those slots still hold old pattern bytes.
    ASSERT_EQ(stream_skip(8 * 2048), 8u * 2048);
    // The block count was taken at the open, so the fill still delivers two blocks although only
    // 100 bytes are left. Those 100 must arrive and the other 3996 must read as zero, not as the
    // earlier contents of the slots.
    f.bytes.resize(8 * 2048 + 100);
    stream_fill();
    ASSERT_EQ(stream_bytes_held(), 2u * 2048);
    Bytes out(2 * 2048);
    stream_read(out.data(), 2 * 2048);
    EXPECT_EQ(out[99], pattern(8 * 2048 + 100)[8 * 2048 + 99]);
    for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

// --- framing and the reader --------------------------------------------------

TEST_F(StreamTest, AZeroTagEndsTheReaderAtOnce) {
    open_stream(stream_bytes({}, true));
    stream_dispatch(player_course_position());
    EXPECT_TRUE(stream_exhausted());
    // A pass after the end must do nothing: no record is listed, and the end is not mistaken for a
    // failed open.
    stream_dispatch(player_course_position());
    EXPECT_EQ(stream_pending_head(), nullptr);
    EXPECT_FALSE(stream_open_failed());
}

TEST_F(StreamTest, AStreamThatDidNotOpenHasEndedAndSaysSo) {
    stream_open("\\NOWHERE\\MISSION.TMP");
    // The reset is told whether the open worked. That is how a missing file becomes a stream that
    // is both failed and exhausted, so a caller waiting for the end does not wait for ever.
    stream_reset(stream_is_open());
    EXPECT_TRUE(stream_open_failed());
    EXPECT_TRUE(stream_exhausted());
    stream_dispatch(player_course_position());
    EXPECT_TRUE(stream_exhausted());
}

TEST_F(StreamTest, OneRecordCompletesPerPass) {
    open_stream(stream_bytes({{"Cxyz"}, {"Cxyz"}, {"Cxyz"}}));
    game_state = GAME_STATE_PLAYING;  // due test: all at dispatch time 0, pos 0
    int passes_run = run_to_end();
    // A pass completes one record and reads the next header: the first
    // header, then three records (the last pass meets the zero tag).
    EXPECT_EQ(passes_run, 4);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(StreamTest, RecordHeadFieldsComeFromTheHeaderAndBody) {
    // The fields in order are tag, parameter, read time, dispatch time, expiry, size word, unload
    // script, load condition, load action and payload. The shorter lists in the other tests leave
    // off the tail.
    TestRecord record{"Cobj", 42, 0, 300, 900, 77, "1 2 +", "", "", {1, 2, 3, 4, 5}};
    open_stream(stream_bytes({record}));
    game_state = GAME_STATE_PLAYING;
    // The first pass reads the header and the second completes the body. The dispatch time of 300
    // then keeps the record in the list at position 0, where it can be looked at.
    passes(2);
    StreamRecord* r = stream_pending_head();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, chunk_tag("Cobj"));
    EXPECT_EQ(r->parameter, 42);
    EXPECT_EQ(r->dispatch_time, 300);
    EXPECT_EQ(r->expiry, 900);
    EXPECT_EQ(r->size_word, 77);
    EXPECT_STREQ(r->unload_script, "1 2 +");
    EXPECT_EQ(r->payload_length, 5u);
    EXPECT_EQ(r->payload[4], 5);
    EXPECT_EQ(r->unload_argument, 1);
    EXPECT_EQ(r->use_count, 0u);
    EXPECT_EQ(r->user_word, 0);
    EXPECT_EQ(r->free_callback, nullptr);
    EXPECT_EQ(r->release_callback, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 8, 0u);
}

TEST_F(StreamTest, LoadConditionAndActionRunWithArgumentZero) {
    // The question mark pushes the argument, here 0. The first condition inverts it and so holds,
    // and its action stores 0 + 100 in variable 0. In an action the value comes first and the
    // variable number second, so 5 1 ! would put 5 into variable 1.
    open_stream(stream_bytes({{"Cxyz", 0, 0, 0, 0, 0, "", "? ~", "? 100 + 0 !"},
                              {"Cxyz", 0, 0, 0, 0, 0, "", "0", "5 1 !"},
                              {"Cxyz", 0, 0, 0, 0, 0, "", "", "1 6 !"}}));
    run_to_end();
    EXPECT_EQ(var_get(0), 100);
    EXPECT_EQ(var_get(1), 0);  // failed condition: no action
    EXPECT_EQ(var_get(6), 1);  // an empty condition holds
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(StreamTest, StrmRecordsNumberTheClipsEvenWhenSkipped) {
    open_stream(stream_bytes({{"STRM"}, {"STRM", 0, 0, 0, 0, 0, "", "0", ""}, {"STRM"}}));
    run_to_end();
    // The three STRM records take numbers 0, 1 and 2. The middle one fails its condition and is
    // not queued but still uses up number 1, which keeps later numbers in step with the clips in
    // the file.
    EXPECT_EQ(clip_queue.next_clip, 3);
    EXPECT_EQ(clip_queue.write_index, 2);
    EXPECT_EQ(clip_queue.entries[0], 0);
    EXPECT_EQ(clip_queue.entries[1], 2);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(StreamTest, TheRestartRuleDropsWhatLiesBeforeTheRestartPosition) {
    var_set(VAR_RESTART_POSITION, 5000);
    // Each load action that runs adds its own bit to variable 0.
    open_stream(stream_bytes({
        {"Cobj", 0, 0, 0, 4000, 0, "", "", "1 0 @ + 0 !"},
        {"Cobj", 0, 0, 0, 6000, 0, "", "", "2 0 @ + 0 !"},
        {"Cctr", 5, 0, 0, 0, 0, "", "", "4 0 @ + 0 !"},
        {"STRM", 0, 4000, 0, 9000, 0, "", "", "8 0 @ + 0 !"},
        {"STRM", 0, 5000, 0, 0, 0, "", "", "16 0 @ + 0 !"},
        {"Cptc", 0, 0, 0, 10, 0, "", "", "32 0 @ + 0 !"},
        {"Cobj", 0, 0, 0, 5000, 0, "", "", "64 0 @ + 0 !"},
    }));
    // Cobj is judged by its expiry: 4000 is dropped, 5000 and 6000 stay, so a value equal to the
    // restart position counts as not yet past. STRM is judged by its read time instead: 4000 is
    // dropped in spite of the expiry 9000, and 5000 stays in spite of the expiry 0. Cctr with
    // expiry 0 and Cptc with expiry 10 both run.
    run_to_end();
    EXPECT_EQ(var_get(0), 2 + 4 + 16 + 32 + 64);
    // The dropped STRM record still took clip number 0, so the one that was kept is queued as
    // number 1.
    EXPECT_EQ(clip_queue.next_clip, 2);
    EXPECT_EQ(clip_queue.write_index, 1);
    EXPECT_EQ(clip_queue.entries[0], 1);
    resident_list_free_all();  // the models stay resident
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(StreamTest, ReadingWaitsForTheReadTimeDuringPlay) {
    open_stream(stream_bytes({{"Cxyz", 0, 500, 0, 0, 0, "", "", "1 0 !"}}));
    game_state = GAME_STATE_PLAYING;
    fixture_set_course_position(100);
    passes(5);
    EXPECT_EQ(var_get(0), 0);  // the header is read, the body waits
    fixture_set_course_position(500);
    passes(1);
    EXPECT_EQ(var_get(0), 1);
    EXPECT_EQ(stream_pending_head(), nullptr);  // dispatched in the same pass (due at 0)
}

// A read time of 500 holds the body back neither in the clip wait at position 100 nor in play at
// position 0, which is the position seen without a player. Two passes, header and body, are then
// enough.
TEST_F(StreamTest, ReadTimesDoNotHoldWhileWaitingForClipsOrWithoutAPlayer) {
    for (int state : {GAME_STATE_WAIT_CLIPS, GAME_STATE_PLAYING}) {
        engine_fixture_reset();
        open_stream(stream_bytes({{"Cxyz", 0, 500, 0, 0, 0, "", "", "1 0 !"}}));
        game_state = state;
        fixture_set_course_position(state == GAME_STATE_WAIT_CLIPS ? 100 : 0);
        passes(2);
        EXPECT_EQ(var_get(0), 1) << state;
    }
}

// --- the dispatcher ----------------------------------------------------------

TEST_F(StreamTest, TheDueTestHoldsRecordsOnlyDuringPlay) {
    struct Case {
        int state;
        bool held;
    };
    const Case cases[] = {{GAME_STATE_PLAYING, true}, {GAME_STATE_PAUSED, true},      {GAME_STATE_LOADING, false},
                          {GAME_STATE_IDLE, false},   {GAME_STATE_WAIT_CLIPS, false}, {GAME_STATE_OVER, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        engine_fixture_reset();
        open_stream(stream_bytes({{"Cxyz", 0, 0, 300}, {"Cxyz", 0, 0, 100}}));
        game_state = c.state;
        // Position 200 lies between the two dispatch times, so the order of the list and the due
        // test can be told apart: a record that is not due must not block a due one behind it.
        fixture_set_course_position(200);
        passes(4);
        // The first (due at 300) stays in PLAYING and PAUSED; the one behind
        // it (due at 100) goes in the same pass.
        ASSERT_EQ(pending_count(), c.held ? 1 : 0);
        if (c.held) {
            EXPECT_EQ(stream_pending_head()->dispatch_time, 300);
        }
    }
}

TEST_F(StreamTest, TheBudgetEndsAPassAfterTwoMilliseconds) {
    std::vector<TestRecord> records(5, TestRecord{"Cxyz", 0, 0, 10});
    open_stream(stream_bytes(records));
    game_state = GAME_STATE_PLAYING;
    passes(10);
    // All five records must be listed before the fake clock goes in, so that the passes below
    // spend their time on handing records on and not on reading.
    ASSERT_EQ(pending_count(), 5);
    fake_clock_install(1000, 1);  // every reading is 1 ms later
    fixture_set_course_position(10);
    stream_dispatch(player_course_position());
    // With 1 ms per reading the elapsed time is 1 after the first record and 2 after the second,
    // which ends the pass. The list shrinks from 5 to 3, then to 1.
    EXPECT_EQ(pending_count(), 3);
    stream_dispatch(player_course_position());
    EXPECT_EQ(pending_count(), 1);
    stream_dispatch(player_course_position());  // the last record: no next one, no budget test
    EXPECT_EQ(pending_count(), 0);
    EXPECT_TRUE(stream_exhausted());
}

TEST_F(StreamTest, PlayStartsAtTheFirstRecordAtOrAfterTheRestartPosition) {
    var_set(VAR_RESTART_POSITION, 1000);
    open_stream(stream_bytes({{"Cctr", 0, 0, 0, 0}, {"Cxyz", 0, 0, 500, 2000}, {"Cxyz", 0, 0, 1000, 2000}}));
    game_state = GAME_STATE_LOADING;
    // Three passes read the first header, complete Cctr and complete the record at 500. The fourth
    // completes the record at 1000, which equals the restart position and so starts play.
    passes(3);
    EXPECT_EQ(play_armed, 1);
    EXPECT_EQ(game_state, GAME_STATE_LOADING);  // dispatch time 500 is below 1000
    passes(1);
    EXPECT_EQ(game_state, GAME_STATE_PLAYING);
    EXPECT_EQ(play_started, 1);
    game_state = GAME_STATE_LOADING;
    passes(2);
    EXPECT_EQ(game_state, GAME_STATE_LOADING);  // only once per process
}

// The engine on its own hands every due record to nobody: it is freed.
TEST_F(StreamTest, WithoutTheGamesHooksEveryRecordIsFreed) {
    engine_hooks_reset();
    open_stream(stream_bytes({{"Cobj", 3}, {"Cend"}, {"Ctrg"}, {"Cxyz"}}));
    run_to_end();
    EXPECT_EQ(end_fade_ticks, 0);  // the end record reached no handler
    EXPECT_EQ(resident_list_head(), nullptr);
    EXPECT_EQ(allocated_blocks(), 0);
    // The hooks were taken out for this test only. The checks above are EXPECTs, which let the
    // test run on after a failure, so this line is reached.
    game_register_hooks();
}

// --- malformed framing ---------------------------------------------------------

Bytes raw_header(const char* tag, uint32_t length) {
    Bytes b(tag, tag + 4);
    append_le32(b, length);
    append_le32(b, 0);
    append_le32(b, 0);
    return b;
}

// A good record after the bad bytes tells whether the reader kept its place.
Bytes then_good(Bytes bad) {
    const Bytes good = record_bytes({"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"});
    bad.insert(bad.end(), good.begin(), good.end());
    // Sixteen zero bytes read as a header with a zero tag, which ends the reader after the good
    // record.
    bad.insert(bad.end(), 16, 0);
    return pad_to_blocks(bad);
}

// The default fill is a non-zero character, so a script made of fill bytes has no terminating
// zero.
Bytes body_words(std::initializer_list<uint32_t> words, size_t extra = 0, uint8_t fill = 'x') {
    Bytes b;
    for (uint32_t w : words) append_le32(b, w);
    b.insert(b.end(), extra, fill);
    return b;
}

// The length in the header counts the header itself, hence the 16 added to the body size.
Bytes framed(const char* tag, Bytes body) {
    Bytes b = raw_header(tag, static_cast<uint32_t>(body.size() + 16));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Script A of 9 bytes, then only 2 bytes where script B's count belongs.
Bytes script_then_short_count() {
    Bytes b = body_words({0, 0, 0, 9});
    const char text[] = "12345678";
    b.insert(b.end(), text, text + 9);
    b.push_back(1);
    b.push_back(0);
    return b;
}

TEST_F(StreamTest, MalformedFramingIsSkippedOrEndsTheStream) {
    struct Case {
        const char* what;
        Bytes stream;
        bool good_follows;  // the good record after it is read
    };
    // This length is so close to 2^32 that adding as little as 8 bytes of bookkeeping would wrap
    // to 0 and make a tiny allocation look sufficient.
    Bytes huge = raw_header("Cobj", 0xFFFFFFF8u);
    Bytes over_arena = raw_header("Cobj", 64u << 20);
    // A body starts with three words, then come the scripts, each led by a count. The smallest one
    // is therefore 24 bytes, six zero words, and makes a record of 40; the case of length 39 is
    // one byte short of that. Where the length can be trusted to find the next record only the bad
    // one is lost, while a length below 16 or far beyond the file ends the stream.
    const Case cases[] = {
        {"length below 16", then_good(raw_header("Cobj", 8)), false},
        {"length 16", then_good(raw_header("Cobj", 16)), true},
        {"length 39", then_good(framed("Cobj", Bytes(23, 1))), true},
        {"allocation size wraps", then_good(huge), false},
        {"longer than the arena", then_good(over_arena), false},
        {"script A runs past the body", then_good(framed("Cobj", body_words({0, 0, 0, 100, 1, 0, 1, 0}))), true},
        {"script C count past the body", then_good(framed("Cobj", body_words({0, 0, 0, 1, 0, 1, 0, 0xFFFFFFFF}))),
         true},
        {"script count word missing", then_good(framed("Cobj", script_then_short_count())), true},
        {"script without its zero", then_good(framed("Cobj", body_words({0, 0, 0, 4}, 4))), true},
        {"count 0 scripts are empty", then_good(framed("Cobj", body_words({0, 0, 0, 0, 0, 0}))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_fixture_reset();
        open_stream(c.stream);
        EXPECT_LT(run_to_end(), 200);
        EXPECT_TRUE(stream_exhausted());
        EXPECT_EQ(var_get(0), c.good_follows ? 1 : 0);
        resident_list_free_all();  // a model record that was whole stays resident
        EXPECT_EQ(allocated_blocks(), 0);
    }
}

// Two broken STRM records, one with an unterminated script and one with a body of 10 bytes, use up
// numbers 0 and 1. The good one behind them must be clip 2, or it would play the wrong sound.
TEST_F(StreamTest, AMalformedStrmStillUsesItsClipNumber) {
    Bytes bad = framed("STRM", body_words({0, 0, 0, 4}, 4));
    Bytes short_one = framed("STRM", Bytes(10, 0));
    bad.insert(bad.end(), short_one.begin(), short_one.end());
    const Bytes good = record_bytes({"STRM"});
    bad.insert(bad.end(), good.begin(), good.end());
    open_stream(pad_to_blocks(bad));
    run_to_end();
    EXPECT_EQ(clip_queue.next_clip, 3);
    EXPECT_EQ(clip_queue.entries[0], 2);
}

TEST_F(StreamTest, ARecordTheArenaCannotHoldIsSkipped) {
    Bytes big = record_bytes({"Cobj", 0, 0, 0, 0, 0, "", "", "1 1 !", Bytes(6000, 9)});
    const Bytes good = record_bytes({"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"});
    big.insert(big.end(), good.begin(), good.end());
    open_stream(pad_to_blocks(big));
    // Leave the arena with less than the big record needs.
    void* hog = heap_alloc(heap_arena_bytes() - 4096);
    ASSERT_NE(hog, nullptr);
    run_to_end();
    EXPECT_EQ(var_get(1), 0);
    EXPECT_EQ(var_get(0), 1);
    // Has to be released before the count, which would otherwise include this block.
    heap_free(hog);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(StreamTest, AStreamEndingInsideABodyOrWithoutAZeroTagEndsTheReader) {
    // Records filling the file exactly, no zero tag.
    Bytes exact = record_bytes({"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !", Bytes(2048 - 48, 0)});
    ASSERT_EQ(exact.size(), 2048u);
    // A record whose body runs past the end of the file's data.
    Bytes cut = raw_header("Cobj", 5000);
    cut = pad_to_blocks(cut);
    const Bytes* streams[] = {&exact, &cut};
    for (const Bytes* s : streams) {
        engine_fixture_reset();
        open_stream(*s);
        EXPECT_LT(run_to_end(), 20);
        EXPECT_TRUE(stream_exhausted());
        EXPECT_EQ(var_get(0), s == &exact ? 1 : 0);
        EXPECT_EQ(allocated_blocks(), 0);
    }
}

// What the game asks when play has no player: whether every listed record
// waits for a later course position, and how many there are.
TEST_F(StreamTest, PendingAheadCountsOnlyAListThatWaitsAsAWhole) {
    struct Case {
        const char* label;
        std::vector<TestRecord> records;
        int32_t position;
        uint32_t ahead;
    };
    // The last column is 0 as soon as one record is due. With dispatch times 300 and 100, position
    // 100 already gives 0 although the record at 300 still waits.
    const Case cases[] = {
        {"nothing listed", {{"Cxyz"}}, 0, 0},
        {"two waiting", {{"Cxyz", 0, 0, 300}, {"Cxyz", 0, 0, 100}}, 0, 2},
        {"one due at the position", {{"Cxyz", 0, 0, 300}, {"Cxyz", 0, 0, 100}}, 100, 0},
        {"both passed", {{"Cxyz", 0, 0, 300}, {"Cxyz", 0, 0, 100}}, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine_fixture_reset();
        open_stream(stream_bytes(c.records));
        game_state = GAME_STATE_PLAYING;
        passes(10);  // at a course position of 0: nothing due later goes
        EXPECT_TRUE(stream_reader_ended());
        EXPECT_EQ(stream_pending_ahead(c.position), c.ahead);
    }
}

TEST_F(StreamTest, ExhaustedWaitsForThePendingList) {
    open_stream(stream_bytes({{"Cxyz", 0, 0, 50}}));
    game_state = GAME_STATE_PLAYING;
    passes(10);
    // The reader is finished, but the record due at 50 is still listed. Treating the stream as
    // ended here would lose it.
    EXPECT_FALSE(stream_exhausted());
    fixture_set_course_position(50);
    stream_dispatch(player_course_position());
    EXPECT_TRUE(stream_exhausted());
}

}  // namespace
