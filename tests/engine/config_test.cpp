// Configuration from the registry store, "BRASSLAR.CFG" and "COLORS.INF".
#include "engine/config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/config/colors.h"
#include "engine/display/canvas.h"
#include "platform/common/faults.h"
#include "platform/process.h"
#include "tests/support/platform_env.h"
#include "tests/support/trace_capture.h"

using test_support::ScopedEnv;
using test_support::write_file;

namespace {

constexpr const char* INSTALL = "Brasslark Vellicor must be installed\nbefore you can play the game.";
// Texts of the message boxes shown since the last clear; a test that compares the whole list also
// proves how many boxes appeared.
std::vector<std::string> boxes;
void capture_box(const char*, const char* text) { boxes.push_back(text); }

// Renders raw memory as the comma-separated digits of a .reg "hex:" value, so bytes 1 and 0 become
// "01,00". The four-byte buffer just holds a comma, two digits and the closing zero.
std::string hex(const void* data, size_t n) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", static_cast<const uint8_t*>(data)[i]);
        out += b;
    }
    return out;
}

// The registry values of one scenario. The defaults make a registry that config_load accepts, so a
// test changes one field and knows that field caused the result.
struct Install {
    std::string install_dir = "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n";
    int32_t mode_num = 0;
    size_t mode_list_bytes = 320;
    size_t player_vars_bytes = 144;
    int32_t config_record = 1;
};

// Gives each test a temporary drive with both data files, and points the platform layer at it
// through two environment variables. SetUp leaves the registry unwritten: a test calls
// write_registry before config_load.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        mkdir((root_ + "/drive").c_str(), 0755);
        mkdir((root_ + "/drive/BRASSLAR").c_str(), 0755);
        drive_ = std::make_unique<ScopedEnv>("BL_DRIVE", root_ + "/drive");
        reg_ = std::make_unique<ScopedEnv>("BL_REGISTRY", root_ + "/registry.reg");
        // A 24-byte header and three 96-byte records, numbered from 1. Record 3 therefore starts
        // at 24 + 2 * 96 = 216, and the zero fill ends the strings copied in.
        std::string cfg(24 + 96 * 3, '\0');
        std::memcpy(&cfg[24], "first demo", 10);
        std::memcpy(&cfg[216], "-stars 8 third", 14);
        write_file(root_ + "/drive/BRASSLAR/BRASSLAR.CFG", cfg);
        // Three records of 0x8300 bytes: 768 palette bytes, then the inverse colour map, which is
        // why offset 768 + 5 is read back as InverseColourMap[5]. Record 2 stays zero, and the
        // all-black test depends on that.
        std::string colors(3 * 0x8300, '\0');
        colors[0] = 11;
        colors[2 * 0x8300] = 33;
        colors[2 * 0x8300 + 768 + 5] = 44;
        write_file(root_ + "/drive/BRASSLAR/COLORS.INF", colors);
        boxes.clear();
        plat::message_box_set_hook(capture_box);
        plat::faults_set("");
    }
    // The hook and the fault setting are not members of the fixture, so they are taken back here
    // before another test runs.
    void TearDown() override {
        plat::message_box_set_hook(nullptr);
        plat::faults_set("");
    }
    void write_registry(const Install& in) {
        std::vector<uint8_t> modes(in.mode_list_bytes, 0);
        // The spare element keeps index 10 and the requested byte count inside the vector, also
        // for a count that is not a multiple of four: 148 bytes get 38 elements.
        std::vector<int32_t> vars(in.player_vars_bytes / 4 + 1, 0);
        // Variable 10 carries the record number that picks both the option string and the palette.
        vars[10] = in.config_record;
        vars[9] = 0;
        write_file(
            root_ + "/registry.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n" +
                                         in.install_dir + "\"ModeNum\"=dword:" +
                                         [&] {
                                             char b[16];
                                             // The cast writes a negative mode as its 32-bit
                                             // pattern, so -1 becomes ffffffff.
                                             std::snprintf(b, sizeof b, "%08x", static_cast<uint32_t>(in.mode_num));
                                             return std::string(b);
                                         }() +
                                         "\n\"ModeList\"=hex:" + hex(modes.data(), modes.size()) +
                                         "\n\"PlayerVars\"=hex:" + hex(vars.data(), in.player_vars_bytes) + "\n");
    }
    std::string root_;
    std::unique_ptr<ScopedEnv> drive_, reg_;
};

// Loads record 1 and then record 3 in the same process, so the second load must replace what the
// first left in the option string and the palette.
TEST_F(ConfigTest, RecordOneAndThreeOfBothFiles) {
    Install in;
    write_registry(in);
    ASSERT_EQ(config_load(), 1);
    EXPECT_STREQ(option_string, "first demo");
    EXPECT_STREQ(install_dir, "C:\\BRASSLAR");
    colors_load();
    EXPECT_EQ(palette_bytes[0], 11);
    in.config_record = 3;
    write_registry(in);
    ASSERT_EQ(config_load(), 1);
    EXPECT_STREQ(option_string, "-stars 8 third");
    colors_load();
    EXPECT_EQ(palette_bytes[0], 33);
    EXPECT_EQ(InverseColourMap[5], 44);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigTest, BadRegistryValuesGiveTheInstallMessage) {
    struct Case {
        const char* what;
        Install in;
        const char* faults;
    };
    Install ten, negative, short_list, long_vars, no_nul, too_long;
    ten.mode_num = 10;
    negative.mode_num = -1;
    short_list.mode_list_bytes = 288;
    long_vars.player_vars_bytes = 148;
    // Raw bytes are used here because the quoted form could not express a string that lacks its
    // closing zero.
    no_nul.install_dir = "\"InstallDir\"=hex:43,3a,5c,42\n";
    too_long.install_dir = "\"InstallDir\"=\"" + std::string(250, 'x') + "\"\n";
    const Case cases[] = {
        {"mode 10", ten, ""},
        {"mode -1", negative, ""},
        {"short mode list", short_list, ""},
        {"long player vars", long_vars, ""},
        {"install dir without its zero", no_nul, ""},
        {"install dir too long for a path", too_long, ""},
        {"player vars missing", Install{}, "reg_missing:PlayerVars"},
        {"mode list one byte short", Install{}, "reg_short:ModeList"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // The last two cases pair a default Install with an injected fault, so their refusal comes
        // from the failed read and not from the stored values.
        plat::faults_set(c.faults);
        write_registry(c.in);
        EXPECT_EQ(config_load(), 0) << c.what;
        // Comparing with a one-element list fails on a second box as well as on a wrong text.
        EXPECT_EQ(boxes, std::vector<std::string>{INSTALL}) << c.what;
    }
}

TEST_F(ConfigTest, MissingInstallDirLooksAtTheDriveRoot) {
    Install in;
    // An empty string drops the whole InstallDir line from the file. The value is then absent,
    // which does not give the install message: the path is built from an empty directory and
    // becomes '\BRASSLAR.CFG', which the test drive does not hold.
    in.install_dir = "";
    write_registry(in);
    EXPECT_EQ(config_load(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot open '\\BRASSLAR.CFG'");
}

TEST_F(ConfigTest, ARecordOutsideTheFileIsReportedNotUsed) {
    // The file has records 1 to 3, so 0 and 4 are the nearest misses. The huge values would
    // overflow a 32-bit offset if multiplied by the record size before the range check.
    for (int32_t record : {0, -2, 4, 1000000000, INT32_MIN}) {
        boxes.clear();
        Install in;
        in.config_record = record;
        write_registry(in);
        std::strcpy(option_string, "stale");
        EXPECT_EQ(config_load(), 0) << record;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("option record"), std::string::npos);
    }
}

// Only the 8-bit builds draw with the palette record: they say why they
// cannot start; the 16-bit ones trace the bad record and go on.
TEST_F(ConfigTest, ABadPaletteRecordIsToldOnlyWhereItIsNeeded) {
    Install in;
    write_registry(in);
    ASSERT_EQ(config_load(), 1);
    // A good load first puts 11 in the palette, the value that must survive the refused loads
    // below.
    colors_load();
    ASSERT_EQ(palette_bytes[0], 11);
    const std::string path = "C:\\BRASSLAR\\COLORS.INF";
    for (int32_t record : {0, -2, 4, 1000000000, INT32_MIN}) {
        // The number goes straight into the loaded variables, because config_load refuses such a
        // record and would end the test before the palette is tried.
        player_vars[PLAYER_VAR_SCRIPT_FIRST + 5] = record;
        const std::string text = "record " + std::to_string(record) + " of '" + path + "'";
        for (const int b : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(record) + " in build " + std::to_string(b));
            build_select_index(b);
            boxes.clear();
            TraceCapture trace;
            EXPECT_FALSE(colors_load());
            const std::vector<std::string> lines = trace.lines();
            if (build->pixel_bytes == PIXELS_8) {
                EXPECT_EQ(boxes, std::vector<std::string>{"Cannot read palette " + text});
                EXPECT_TRUE(lines.empty());
            } else {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(lines, std::vector<std::string>{"bl-trace: palette: " + text + " cannot be read: skipped"});
            }
            EXPECT_EQ(palette_bytes[0], 11);  // the tables keep what they held
        }
    }
    // The selected build is global state and outlives the test, so index 0 is selected again.
    build_select_index(0);
}

// A record of zero bytes (record 2 of the test file) would show every
// picture black: refused as a record that cannot be read.
TEST_F(ConfigTest, AnAllBlackPaletteRecordIsRefusedAsUnreadable) {
    Install in;
    write_registry(in);
    ASSERT_EQ(config_load(), 1);
    colors_load();
    ASSERT_EQ(palette_bytes[0], 11);
    // Record 2 lies inside the file and can be read, so its content is the sole ground for
    // refusing it. The box text matches that of an unreadable record; the trace names the
    // blackness.
    player_vars[PLAYER_VAR_SCRIPT_FIRST + 5] = 2;
    const std::string text = "record 2 of 'C:\\BRASSLAR\\COLORS.INF'";
    for (const int b : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(b);
        build_select_index(b);
        boxes.clear();
        TraceCapture trace;
        EXPECT_FALSE(colors_load());
        const std::vector<std::string> lines = trace.lines();
        if (build->pixel_bytes == PIXELS_8) {
            EXPECT_EQ(boxes, std::vector<std::string>{"Cannot read palette " + text});
            EXPECT_TRUE(lines.empty());
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(lines, std::vector<std::string>{"bl-trace: palette: " + text + " is all black: skipped"});
        }
        EXPECT_EQ(palette_bytes[0], 11);
    }
    build_select_index(0);
}

// The 16-bit builds draw without the palette; the 8-bit ones say why they
// cannot start.
TEST_F(ConfigTest, AMissingPaletteFileIsToldOnlyWhereItIsNeeded) {
    Install in;
    write_registry(in);
    ASSERT_EQ(config_load(), 1);
    std::remove((root_ + "/drive/BRASSLAR/COLORS.INF").c_str());
    // One build of each kind: index 0 goes on without a box, index 2 must name the file it could
    // not open.
    for (const int b : {0, 2}) {
        build_select_index(b);
        boxes.clear();
        EXPECT_FALSE(colors_load()) << b;
        if (b == 0) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Cannot open 'C:\\BRASSLAR\\COLORS.INF'");
        }
    }
    build_select_index(0);
}

TEST_F(ConfigTest, PlayerVarsAreWrittenBackOrTheFailureIsTold) {
    write_registry(Install{});
    ASSERT_EQ(config_load(), 1);
    player_vars[9] = 2;
    ASSERT_TRUE(config_save_player_vars());
    // Clearing the variable in memory, with 0 also in the registry as first written, means the 2
    // seen after the reload can come only from the save.
    player_vars[9] = 0;
    ASSERT_EQ(config_load(), 1);
    EXPECT_EQ(player_vars[9], 2);
    plat::faults_set("reg_write");
    EXPECT_FALSE(config_save_player_vars());
}

}  // namespace
