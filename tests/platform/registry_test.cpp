/*
 * Runs the registry calls against a small REGEDIT4 text file in place of a real registry. The
 * fixture writes that file into a temporary directory, points BL_REGISTRY at it and clears the
 * injected faults around each test. The tests then open a key by its full path, query or set
 * values through it and close it. Writes are checked both through the calls and in the raw text of
 * the file.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/common/faults.h"
#include "tests/support/platform_env.h"

using test_support::read_file;
using test_support::ScopedEnv;
using test_support::write_file;

namespace {

constexpr const char* KEY = "HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path_ = dir_ + "/registry.reg";
        env_ = std::make_unique<ScopedEnv>("BL_REGISTRY", path_);
        // Two layers of escaping apply: the four backslashes here are two in the file and one in
        // the value read back. The hex list is broken by a trailing backslash, so its four bytes
        // span two lines. The second key is there to show whether a write to the first one
        // disturbs its neighbours.
        write_file(path_,
                   "REGEDIT4\n\n; a comment\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n"
                   "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n"
                   "\"ModeNum\"=dword:00000003\n"
                   "\"ModeList\"=hex:01,02,\\\n   03,04\n"
                   "\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Keep\"=\"me\"\n");
        plat::faults_set("");
    }
    // Faults are set outside the fixture object, so they would outlive a test that left them on.
    void TearDown() override { plat::faults_set(""); }
    std::string dir_, path_;
    // Held by pointer because the override can only be built once SetUp knows the path.
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(RegistryTest, ReadsTextDwordAndContinuedHexValues) {
    plat::RegKey* key = plat::reg_open_key(KEY, false);
    ASSERT_NE(key, nullptr);
    char text[64];
    // The size goes in as the buffer's capacity and comes out as the value's byte count, so it has
    // to be set again before each query.
    uint32_t size = sizeof text;
    plat::RegType type;
    // The file spells this name InstallDir; the lookup must ignore case.
    ASSERT_EQ(plat::reg_query_value(key, "installdir", &type, text, &size), plat::REG_OK);
    EXPECT_EQ(type, plat::REG_SZ);
    EXPECT_STREQ(text, "C:\\BRASSLAR");
    // C:\BRASSLAR is 11 characters, and the terminator makes 12.
    EXPECT_EQ(size, 12u);  // with its NUL
    int32_t mode = 0;
    size = 4;
    ASSERT_EQ(plat::reg_query_value(key, "ModeNum", &type, &mode, &size), plat::REG_OK);
    EXPECT_EQ(mode, 3);
    uint8_t bytes[8] = {};
    size = sizeof bytes;
    ASSERT_EQ(plat::reg_query_value(key, "ModeList", &type, bytes, &size), plat::REG_OK);
    EXPECT_EQ(size, 4u);
    // The last byte comes from the continuation line, so this fails if the parser stops at the
    // line break.
    EXPECT_EQ(bytes[3], 4);
    plat::reg_close_key(key);
}

TEST_F(RegistryTest, SmallBufferIsMoreDataAndMissingIsNotFound) {
    plat::RegKey* key = plat::reg_open_key(KEY, false);
    ASSERT_NE(key, nullptr);
    uint8_t two[2] = {0xEE, 0xEE};
    uint32_t size = sizeof two;
    EXPECT_EQ(plat::reg_query_value(key, "ModeList", nullptr, two, &size), plat::REG_MORE_DATA);
    // The failed query still reports the full length, which tells a caller how large a buffer to
    // bring.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(two[0], 0xEE);  // nothing copied
    size = 4;
    EXPECT_EQ(plat::reg_query_value(key, "PlayerVars", nullptr, two, &size), plat::REG_NOT_FOUND);
    plat::reg_close_key(key);
    EXPECT_EQ(plat::reg_open_key("HKEY_LOCAL_MACHINE\\Software\\Nobody", false), nullptr);
}

TEST_F(RegistryTest, WriteKeepsOtherKeysAndReadsBack) {
    plat::RegKey* key = plat::reg_open_key(KEY, true);
    ASSERT_NE(key, nullptr);
    uint8_t vars[144];
    // Each byte differs from the others, so a lost, repeated or shifted byte shows in the
    // comparison.
    for (int i = 0; i < 144; ++i) vars[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, vars, sizeof vars), plat::REG_OK);
    plat::reg_close_key(key);
    const std::string text = read_file(path_);
    // These searches look at the file's own text, where backslashes are still doubled.
    EXPECT_NE(text.find("\"Keep\"=\"me\""), std::string::npos);
    EXPECT_NE(text.find("\"InstallDir\"=\"C:\\\\BRASSLAR\""), std::string::npos);
    key = plat::reg_open_key(KEY, false);
    uint8_t back[144] = {};
    uint32_t size = sizeof back;
    ASSERT_EQ(plat::reg_query_value(key, "PlayerVars", nullptr, back, &size), plat::REG_OK);
    EXPECT_EQ(size, 144u);
    EXPECT_EQ(std::memcmp(back, vars, sizeof vars), 0);
    plat::reg_close_key(key);
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites) {
    plat::RegKey* key = plat::reg_open_key(KEY, false);
    const int32_t v = 1;
    EXPECT_EQ(plat::reg_set_value(key, "ModeNum", plat::REG_DWORD, &v, 4), plat::REG_ACCESS_DENIED);
    plat::reg_close_key(key);
}

TEST_F(RegistryTest, FaultsHideShortenAndFailWrites) {
    // Faults are separated by commas, and a colon names the value that one applies to. Here
    // ModeNum is hidden, ModeList loses one of its 4 bytes, and writes fail.
    plat::faults_set("reg_missing:ModeNum,reg_short:ModeList,reg_write");
    // Opened for writing, since a read-only key would be refused with REG_ACCESS_DENIED before the
    // write fault could show.
    plat::RegKey* key = plat::reg_open_key(KEY, true);
    ASSERT_NE(key, nullptr);
    uint8_t buf[8];
    uint32_t size = sizeof buf;
    EXPECT_EQ(plat::reg_query_value(key, "ModeNum", nullptr, buf, &size), plat::REG_NOT_FOUND);
    size = sizeof buf;
    EXPECT_EQ(plat::reg_query_value(key, "ModeList", nullptr, buf, &size), plat::REG_OK);
    EXPECT_EQ(size, 3u);
    // Taken before the failing write, to prove that the file is left exactly as it was.
    const std::string before = read_file(path_);
    EXPECT_EQ(plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, buf, 4), plat::REG_WRITE_FAILED);
    EXPECT_EQ(read_file(path_), before);
    plat::reg_close_key(key);
}

TEST_F(RegistryTest, MissingStoreOpensNothing) {
    // Overrides the fixture's setting for this test only; as a local it is destroyed before env_,
    // so the two nest properly.
    ScopedEnv other("BL_REGISTRY", dir_ + "/absent.reg");
    EXPECT_EQ(plat::reg_open_key(KEY, false), nullptr);
}

}  // namespace
