/*
 * Checks how game paths become host paths and how files are opened, read and refused. Each test
 * gets its own temporary folder as the drive, holding one ten-byte file whose host name is in
 * mixed case. The tests reach it through game-style paths in other cases, so most of them also
 * rely on the path mapping. Expected failures come from odd host entries, from positions outside
 * the file, or from the global fault list, which is cleared before and after each test.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/common/faults.h"
#include "tests/support/platform_env.h"
#include "tests/support/trace_capture.h"

using test_support::ScopedEnv;
using test_support::write_file;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mkdir((root_ + "/Brasslar").c_str(), 0755);
        write_file(root_ + "/Brasslar/Mission.tmp", "0123456789");
        // Set once root_ is known and before any path is mapped. The pointer lets it be built here
        // and not with the fixture, and it lasts until the fixture object goes, after TearDown.
        env_ = std::make_unique<ScopedEnv>("BL_DRIVE", root_);
        plat::faults_set("");
    }
    void TearDown() override { plat::faults_set(""); }
    std::string root_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(FilesTest, GamePathsMapUnderTheDriveCaseInsensitively) {
    struct Case {
        const char* game;
        const char* host_tail;
    };
    // Both kinds of slash separate names, and the drive letter is dropped whichever it is. Names
    // found on disk take the host's spelling. The bare root maps to the folder itself, with no
    // slash at its end.
    const Case cases[] = {
        {"\\BRASSLAR\\MISSION.TMP", "/Brasslar/Mission.tmp"},
        {"C:\\brasslar\\mission.tmp", "/Brasslar/Mission.tmp"},
        {"d:/BRASSLAR/Mission.TMP", "/Brasslar/Mission.tmp"},
        {"\\..\\..\\BRASSLAR\\.\\MISSION.TMP", "/Brasslar/Mission.tmp"},  // never above the root
        {"\\NEW\\FILE.DAT", "/NEW/FILE.DAT"},                             // missing names keep their case
        {"\\", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::path_to_host(c.game), root_ + c.host_tail) << c.game;
}

TEST_F(FilesTest, ReadSeekTellAndSize) {
    plat::File* f = plat::file_open_read("\\BRASSLAR\\MISSION.TMP");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(plat::file_size(f), 10);
    char buf[8] = {};
    // Position 6 of 10 leaves four bytes, so the read of eight returns 4 and moves the position
    // only that far.
    EXPECT_TRUE(plat::file_seek(f, 6));
    EXPECT_EQ(plat::file_read(f, buf, 8), 4);  // only what is there
    EXPECT_EQ(std::string(buf, 4), "6789");
    // The end of the file is 0, which differs from the -1 of a failed read.
    EXPECT_EQ(plat::file_read(f, buf, 8), 0);  // at the end
    EXPECT_EQ(plat::file_tell(f), 10);
    EXPECT_FALSE(plat::file_seek(f, -1));
    plat::file_close(f);
    EXPECT_EQ(plat::file_open_read("\\BRASSLAR"), nullptr);  // a folder is not a file
    EXPECT_EQ(plat::file_open_read("\\NOPE.TMP"), nullptr);
}

// Opened as a file would be, a FIFO would wait for a writer for good: each
// of these is refused at once and traced as a file that does not open.
TEST_F(FilesTest, WhatIsNotARegularFileDoesNotOpen) {
    // The text in why ends the trace line, and make creates the entry on the host, returning 0
    // when it worked, as mkfifo, mkdir and symlink do.
    struct Case {
        const char* name;
        const char* why;
        int (*make)(const std::string& path);
    };
    // The last case is a link, and it is judged by what it points to: the trace calls it a device.
    const Case cases[] = {
        {"COLORS.INF", "a FIFO, not a file", [](const std::string& p) { return mkfifo(p.c_str(), 0644); }},
        {"BRASSLAR.CFG", "a folder, not a file", [](const std::string& p) { return mkdir(p.c_str(), 0755); }},
        {"DEMO.AVI", "a device, not a file", [](const std::string& p) { return symlink("/dev/zero", p.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host name is spelled exactly as in the game path, so the full host path in the trace
        // line is known beforehand.
        const std::string host = root_ + "/Brasslar/" + c.name;
        ASSERT_EQ(c.make(host), 0);
        const std::string game_path = std::string("C:\\BRASSLAR\\") + c.name;
        // Started after the entry is made, so it holds only what the two calls below trace.
        TraceCapture trace;
        EXPECT_EQ(plat::file_open_read(game_path.c_str()), nullptr);
        EXPECT_FALSE(plat::file_exists(game_path.c_str()));
        const std::string line =
            "bl-trace: file: \"" + game_path + "\" (the host file " + host + ") cannot be opened: " + c.why;
        // Exactly one line is expected for the open and the existence check together.
        EXPECT_EQ(trace.lines(), std::vector<std::string>{line});
    }
}

TEST_F(FilesTest, InjectedOpenAndReadFailures) {
    // The fault names the file in lower case and the path in upper case; they still match.
    plat::faults_set("open:mission.tmp");
    EXPECT_EQ(plat::file_open_read("\\BRASSLAR\\MISSION.TMP"), nullptr);
    // This replaces the whole list, so the open fault is gone and the file opens. Only the second
    // read then fails, with -1, and the third succeeds.
    plat::faults_set("read:MISSION.TMP@2");
    plat::File* f = plat::file_open_read("\\BRASSLAR\\MISSION.TMP");
    ASSERT_NE(f, nullptr);
    char buf[4];
    EXPECT_EQ(plat::file_read(f, buf, 2), 2);
    EXPECT_EQ(plat::file_read(f, buf, 2), -1);
    EXPECT_EQ(plat::file_read(f, buf, 2), 2);
    plat::file_close(f);
}

}  // namespace
