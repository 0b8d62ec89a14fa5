#include "engine/stream/mission.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/config/config.h"
#include "engine/script/var.h"
#include "engine/stream/clip.h"
#include "engine/stream/stream.h"
#include "engine/stream/stream_ring.h"
#include "platform/process.h"
#include "tests/support/mission_fixture.h"
#include "world/player/player.h"

namespace {

std::string last_error_text;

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
        mission_close();
        install_dir[0] = 0;
        plat::message_box_set_hook(nullptr);
        memfs_uninstall();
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
    memfs_add("C:\\BRASSLAR\\MISSION.TMP", stream_bytes({{"STRM"}, {"Cxyz", 0, 0, 0, 0, 0, "", "", "1 0 !"}}));
    memfs_add("\\BL_DIRO\\MISSIONS\\ALPHA.STR", one_clip_file());
    clip_queue.next_clip = 5;
    clip_queue_next();
    EXPECT_EQ(mission_open("alpha"), 1u);
    EXPECT_TRUE(clip_file_is_open());
    EXPECT_EQ(clip_queue_count(), 0);
    EXPECT_EQ(clip_queue.next_clip, 0);
    EXPECT_FALSE(stream_open_failed());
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
    EXPECT_TRUE(stream_exhausted());
}

TEST_F(MissionTest, PathsThatDoNotFitAreNotOpened) {
    std::memset(install_dir, 'A', 250);
    install_dir[250] = 0;
    const std::string long_folder(install_dir);
    memfs_add(long_folder + "\\MISSION.TMP", stream_bytes({}));
    const std::string long_name(250, 'N');
    memfs_add("\\BL_DIRO\\MISSIONS\\" + long_name + ".STR", one_clip_file());
    EXPECT_EQ(mission_open(long_name.c_str()), 0u);
    EXPECT_TRUE(stream_open_failed());
    EXPECT_FALSE(clip_file_is_open());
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
