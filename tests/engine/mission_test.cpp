/*
 * Opens missions against in-memory files and checks what the stream reader, the clip file and the
 * clip queue are left holding. The fixture sets the install folder and hooks the message box, so
 * error texts land in last_error_text. A typical test adds its files, calls mission_open, calls
 * stream_dispatch until stream_exhausted is true, then reads script variable 0 or the captured
 * text. The cases cover a whole stream, a missing or cut short one, long paths and an absent clip
 * file.
 */
#include "engine/stream/mission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/config/config.h"
#include "engine/script/var.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "platform/process.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/trace_capture.h"
#include "world/player/player.h"

namespace {

std::string last_error_text;

// Keeps only the latest text, so a test that looks for a fresh message, or for none, has to clear
// the string first.
void capture_message(const char*, const char* text) { last_error_text = text; }

class MissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        std::strcpy(install_dir, "C:\\BRASSLAR");
        last_error_text.clear();
        plat::message_box_set_hook(capture_message);
    }
    void TearDown() override {
        // Runs after tests that closed the mission themselves and after failed opens too, so
        // mission_close has to accept being called with nothing open.
        mission_close();
        install_dir[0] = 0;
        plat::message_box_set_hook(nullptr);
        engine_fixture_teardown();
    }
};

Bytes one_clip_file() {
    Bytes f(2048, 0);
    f[1] = 0x08;  // clip 0 at 2048, one block
    f[4] = 1;
    f.resize(4096, 0x5A);
    return f;
}

TEST_F(MissionTest, OpensTheStreamInTheInstallFolderAndTheClipFileByName) {
    // The script "1 0 !" stores 1 in variable 0, which is how the test sees that the record was
    // dispatched.
    memfs_add("C:\\BRASSLAR\\MISSION.TMP", stream_bytes({{"STRM"}, {"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"}}));
    memfs_add("\\BL_DIRO\\MISSIONS\\ALPHA.STR", one_clip_file());
    // Disturbs the clip queue before the open, so the zeros checked below show that mission_open
    // resets it.
    clip_queue.next_clip = 5;
    clip_queue_next();
    EXPECT_EQ(mission_open("alpha"), 1u);
    EXPECT_TRUE(clip_file_is_open());
    EXPECT_EQ(clip_queue_count(), 0);
    EXPECT_EQ(clip_queue.next_clip, 0);
    EXPECT_FALSE(stream_open_failed());
    // The bound of 20 makes a reader that never finishes fail the checks instead of hanging the
    // test.
    for (int i = 0; i < 20 && !stream_exhausted(); ++i) stream_dispatch(player_course_position());
    EXPECT_EQ(var_get(0), 1);
    EXPECT_EQ(clip_queue.next_clip, 1);
    EXPECT_TRUE(last_error_text.empty());
    mission_close();
    EXPECT_FALSE(stream_is_open());
    EXPECT_FALSE(clip_file_is_open());
}

TEST_F(MissionTest, AMissingStreamIsReportedAndEndsTheReader) {
    memfs_add("\\BL_DIRO\\MISSIONS\\ALPHA.STR", one_clip_file());
    EXPECT_EQ(mission_open("alpha"), 0u);
    EXPECT_EQ(last_error_text, "Cannot open 'C:\\BRASSLAR\\MISSION.TMP'");
    EXPECT_TRUE(stream_open_failed());
    // A failed open counts as exhausted, so a loop that waits for the end of the stream stops at
    // once.
    EXPECT_TRUE(stream_exhausted());
}

TEST_F(MissionTest, AStreamThatEndsBeforeItsEndRecordIsTracedAndBlamedForTheUnplayedMission) {
    const Bytes whole =
        stream_bytes({{"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"}, {"Cobj", 0, 0, 0, 0, 0, "", "", "", Bytes(3000, 1)}});
    // The 3000-byte body cannot fit in one 2048-byte block, so this cut falls inside the second
    // record and before the end record.
    const Bytes half(whole.begin(), whole.begin() + 2048);
    const struct {
        const char* label;
        Bytes bytes;
        bool failing_reads;
        const char* trace;
    } cases[] = {
        {"empty", {}, false, "the record stream holds 0 bytes, not one whole 2048-byte block: it has no records"},
        {"16 bytes", Bytes(whole.begin(), whole.begin() + 16), false,
         "the record stream holds 16 bytes, not one whole 2048-byte block: it has no records"},
        {"half its blocks", half, false, "the record stream ends without its end record after 1 of its 1 whole blocks"},
        {"unreadable", whole, true, "the record stream ends without its end record after 0 of its 2 whole blocks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole test, so each case resets the engine and the in-memory
        // files itself. The install folder has to survive this reset, since the expected message
        // still names it.
        engine_fixture_reset();
        last_error_text.clear();
        // 0 makes reads fail from the start, hence "0 of its 2 whole blocks"; -1 lets them all
        // succeed.
        memfs_add("C:\\BRASSLAR\\MISSION.TMP", c.bytes).fail_reads_from = c.failing_reads ? 0 : -1;
        TraceCapture trace;
        mission_open("alpha");
        for (int i = 0; i < 20 && !stream_exhausted(); ++i) stream_dispatch(player_course_position());
        EXPECT_TRUE(stream_exhausted());
        EXPECT_TRUE(stream_cut_short());
        const std::vector<std::string> lines = trace.lines();
        ASSERT_FALSE(lines.empty());
        // Only the last line is compared, so other trace lines may come before it.
        EXPECT_EQ(lines.back(), std::string("bl-trace: stream: ") + c.trace);
        EXPECT_TRUE(mission_report_unplayed());
        EXPECT_EQ(last_error_text, "The mission stream 'C:\\BRASSLAR\\MISSION.TMP' ends before the mission starts.");
        mission_close();
    }
}

TEST_F(MissionTest, AWholeStreamOrAMissingOneIsNotTakenForACutShortOne) {
    memfs_add("C:\\BRASSLAR\\MISSION.TMP", stream_bytes({{"Cxyz"}}));
    mission_open("alpha");
    for (int i = 0; i < 20 && !stream_exhausted(); ++i) stream_dispatch(player_course_position());
    EXPECT_FALSE(stream_cut_short());
    EXPECT_FALSE(mission_report_unplayed());
    EXPECT_TRUE(last_error_text.empty());
    mission_close();
    // Takes the stream file away, so the second open fails for want of a file rather than for a
    // short one.
    memfs_reset();
    TraceCapture trace;
    mission_open("alpha");
    EXPECT_EQ(
        trace.lines().back(),
        "bl-trace: stream: the record stream \"C:\\BRASSLAR\\MISSION.TMP\" does not open: the mission cannot start");
    EXPECT_FALSE(stream_cut_short());
    // Cleared so that the empty text below proves mission_report_unplayed returns true without
    // showing a second message.
    last_error_text.clear();
    EXPECT_TRUE(mission_report_unplayed());  // the open's box said so
    EXPECT_TRUE(last_error_text.empty());
}

TEST_F(MissionTest, PathsThatDoNotFitAreNotOpened) {
    std::memset(install_dir, 'A', 250);
    install_dir[250] = 0;
    const std::string long_folder(install_dir);
    // Both files exist under their long names, so a failed open comes from the path length and not
    // from a missing file. The stream path has 250 + 12 = 262 characters.
    memfs_add(long_folder + "\\MISSION.TMP", stream_bytes({}));
    const std::string long_name(250, 'N');
    memfs_add("\\BL_DIRO\\MISSIONS\\" + long_name + ".STR", one_clip_file());
    EXPECT_EQ(mission_open(long_name.c_str()), 0u);
    EXPECT_TRUE(stream_open_failed());
    EXPECT_FALSE(clip_file_is_open());
    // rfind from position 0 is a starts-with test; the path that follows the quote is not
    // compared.
    EXPECT_EQ(last_error_text.rfind("Cannot open '", 0), 0u);
}

TEST_F(MissionTest, WithoutAClipFileTheMissionStillRuns) {
    memfs_add("C:\\BRASSLAR\\MISSION.TMP", stream_bytes({{"STRM"}, {"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"}}));
    EXPECT_EQ(mission_open("nothing"), 1u);
    EXPECT_FALSE(clip_file_is_open());
    for (int i = 0; i < 20 && !stream_exhausted(); ++i) stream_dispatch(player_course_position());
    EXPECT_TRUE(stream_exhausted());
    EXPECT_EQ(var_get(0), 1);
    EXPECT_EQ(clip_queue_count(), 0);
}

}  // namespace
