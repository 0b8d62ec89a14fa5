// The registry store as a file: what is refused as unreadable, what a
// write-back keeps (lines, mode, links) and how it makes its new file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/common/faults.h"
#include "platform/registry.h"
#include "tests/support/file_rights.h"
#include "tests/support/platform_env.h"

using test_support::read_file;
using test_support::ScopedEnv;
using test_support::write_file;

namespace {

constexpr const char* KEY = "HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor";
constexpr const char* KEY_LINE = "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n";
constexpr const char* STORE =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n"
    "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n"
    "\"PlayerVars\"=hex:00,00\n";
constexpr int64_t SPARSE_STORE_BYTES = int64_t{5} << 30;
constexpr int STALE_SECONDS = 3600;

mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

ino_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = dir ? readdir(dir) : nullptr) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A pid that ran and is gone: a child that ended and was reaped.
pid_t dead_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

void make_old(const std::string& path) {
    const struct timespec old[2] = {{time(nullptr) - STALE_SECONDS, 0}, {time(nullptr) - STALE_SECONDS, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path_ = dir_ + "/registry.reg";
        env_ = std::make_unique<ScopedEnv>("BL_REGISTRY", path_);
        plat::faults_set("");
    }

    // Sets "PlayerVars" to two bytes through a key opened for writing.
    plat::RegResult write_back(uint8_t a = 0x12, uint8_t b = 0x34) {
        plat::RegKey* key = plat::reg_open_key(KEY, true);
        if (!key) return plat::REG_NOT_FOUND;
        const uint8_t vars[2] = {a, b};
        const plat::RegResult r = plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, vars, sizeof vars);
        plat::reg_close_key(key);
        return r;
    }

    std::string dir_, path_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(RegistryStoreTest, WhatIsNotARegularFileOrTooLargeOpensNoKeyAtOnce) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
        {"a device", [](const std::string& p) { symlink("/dev/null", p.c_str()); }},
        {"a sparse 5 GiB file",
         [](const std::string& p) {
             write_file(p, STORE);
             truncate(p.c_str(), SPARSE_STORE_BYTES);
         }},
        {"one byte past 1 MiB",
         [](const std::string& p) {
             write_file(p, std::string(STORE) + std::string((1 << 20) + 1 - std::strlen(STORE), ';'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/" + c.what;
        c.make(path);
        ScopedEnv store("BL_REGISTRY", path);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(plat::reg_open_key(KEY, false), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // never read whole
        unlink(path.c_str());
        rmdir(path.c_str());
    }
}

TEST_F(RegistryStoreTest, AStoreThatBecomesUnreadableIsNotWritten) {
    write_file(path_, STORE);
    plat::RegKey* key = plat::reg_open_key(KEY, true);
    ASSERT_NE(key, nullptr);
    unlink(path_.c_str());
    mkdir(path_.c_str(), 0755);
    const uint8_t vars[2] = {1, 2};
    EXPECT_EQ(plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, vars, 2), plat::REG_WRITE_FAILED);
    plat::reg_close_key(key);
    EXPECT_EQ(names_in(path_).size(), 0u);
}

TEST_F(RegistryStoreTest, WriteBackRewritesOnlyTheLineOfTheValueSet) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string head = std::string("REGEDIT4\n; made by hand\n\n") + KEY_LINE;
    const Case cases[] = {
        {"comments, other kinds and deletions stay in their places",
         head + "; the install folder\n\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"Path\"=hex(2):25,00,00,00\n"
                "\"List\"=hex(7):41,00,\\\n  00,00\n\"PlayerVars\"=hex:00,\\\n  01,\\\n  02\n\"Old\"=-\n; end\n",
         head + "; the install folder\n\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"Path\"=hex(2):25,00,00,00\n"
                "\"List\"=hex(7):41,00,\\\n  00,00\n\"PlayerVars\"=hex:12,34\n\"Old\"=-\n; end\n"},
        {"a new value goes after the key's last value line",
         head + "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"List\"=hex(7):41,00,\\\n  00,00\n; end\n\n[Other]\n\"K\"=\"v\"\n",
         head +
             "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"List\"=hex(7):41,00,\\\n  00,00\n\"PlayerVars\"=hex:12,34\n; end\n\n"
             "[Other]\n\"K\"=\"v\"\n"},
        {"the last line of a name is the one read and written",
         head + "\"PlayerVars\"=hex:01\n\"playervars\"  =  HEX:02\n\"PLAYERVARS\"=hex:03\n",
         head + "\"PlayerVars\"=hex:01\n\"playervars\"  =  HEX:02\n\"PLAYERVARS\"=hex:12,34\n"},
        {"a comment that ends in a backslash continues nothing", head + "; hex:\\\n\"PlayerVars\"=hex:00\n",
         head + "; hex:\\\n\"PlayerVars\"=hex:12,34\n"},
        {"a value continued past the end is ended before the new line", head + "\"List\"=hex(7):41,00,\\",
         head + "\"List\"=hex(7):41,00,\\\n\n\"PlayerVars\"=hex:12,34\n"},
        {"a key with no values and lines without an end", head + "[Other]\r\n\"K\"=\"v\"",
         head + "\"PlayerVars\"=hex:12,34\n[Other]\r\n\"K\"=\"v\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path_, c.before);
        ASSERT_EQ(write_back(), plat::REG_OK);
        EXPECT_EQ(read_file(path_), c.after);
        plat::RegKey* key = plat::reg_open_key(KEY, false);
        ASSERT_NE(key, nullptr);
        uint8_t back[4] = {};
        uint32_t size = sizeof back;
        ASSERT_EQ(plat::reg_query_value(key, "PlayerVars", nullptr, back, &size), plat::REG_OK);
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(back[0], 0x12);
        plat::reg_close_key(key);
    }
}

TEST_F(RegistryStoreTest, WriteBackKeepsTheStoreMode) {
    for (const mode_t mode : {0600, 0640, 0644, 0660, 0664}) {
        SCOPED_TRACE(mode);
        write_file(path_, STORE);
        chmod(path_.c_str(), mode);
        ASSERT_EQ(write_back(), plat::REG_OK);
        EXPECT_EQ(mode_of(path_), mode);
    }
}

// The owner's write bit decides, so root (which writes any file) leaves a
// read-only store alone too.
TEST_F(RegistryStoreTest, AStoreItsOwnerCannotWriteIsNotWritten) {
    for (const mode_t mode : {0444, 0400, 0440, 0555}) {
        SCOPED_TRACE(mode);
        write_file(path_, STORE);
        chmod(path_.c_str(), mode);
        const ino_t before = inode_of(path_);
        EXPECT_EQ(write_back(), plat::REG_ACCESS_DENIED);
        EXPECT_EQ(inode_of(path_), before);
        EXPECT_EQ(mode_of(path_), mode);
        chmod(path_.c_str(), 0644);
        EXPECT_EQ(read_file(path_), STORE);
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"registry.reg"});
    }
}

TEST_F(RegistryStoreTest, AStoreInAFolderThatCannotBeWrittenFailsTheWrite) {
    const std::string folder = dir_ + "/locked";
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/registry.reg";
    write_file(path, STORE);
    chmod(folder.c_str(), 0555);
    ScopedEnv store("BL_REGISTRY", path);
    {
        test_support::WithoutWriteOverride as_a_user;
        if (!as_a_user.in_effect()) GTEST_SKIP() << "the write override cannot be dropped";
        EXPECT_EQ(write_back(), plat::REG_WRITE_FAILED);
    }
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(read_file(path), STORE);
}

TEST_F(RegistryStoreTest, ALinkedStoreIsWrittenThroughItsLink) {
    struct Case {
        const char* what;
        const char* link;    // the store path, in dir_
        const char* target;  // what it points to
    };
    const Case cases[] = {
        {"an absolute link", "registry.reg", nullptr},
        {"a relative link", "registry.reg", "dotfiles/registry.reg"},
        {"a link to a link", "registry.reg", "middle.reg"},
    };
    mkdir((dir_ + "/dotfiles").c_str(), 0755);
    const std::string real = dir_ + "/dotfiles/registry.reg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path_.c_str());
        unlink((dir_ + "/middle.reg").c_str());
        write_file(real, STORE);
        chmod(real.c_str(), 0600);
        if (c.target && std::strcmp(c.target, "middle.reg") == 0) {
            symlink(real.c_str(), (dir_ + "/middle.reg").c_str());
        }
        symlink(c.target ? c.target : real.c_str(), path_.c_str());
        ASSERT_EQ(write_back(), plat::REG_OK);
        struct stat st;
        ASSERT_EQ(lstat(path_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(read_file(real).find("\"PlayerVars\"=hex:12,34"), std::string::npos);
        EXPECT_EQ(mode_of(real), 0600u);
        EXPECT_EQ(names_in(dir_ + "/dotfiles"), std::vector<std::string>{"registry.reg"});
    }
}

TEST_F(RegistryStoreTest, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
    write_file(path_, STORE);
    const std::string victim = dir_ + "/victim";
    write_file(victim, "keep me");
    const std::string planted = path_ + ".tmp." + std::to_string(getpid());
    symlink(victim.c_str(), planted.c_str());
    ASSERT_EQ(write_back(), plat::REG_OK);
    EXPECT_EQ(read_file(victim), "keep me");
    struct stat st;
    ASSERT_EQ(lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(read_file(path_).find("\"PlayerVars\"=hex:12,34"), std::string::npos);
}

TEST_F(RegistryStoreTest, TemporariesThatKilledRunsLeftAreRemoved) {
    write_file(path_, STORE);
    const std::string gone = std::to_string(dead_pid());
    const std::string ours = std::to_string(getpid());
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"registry.reg.tmp." + gone, true, true},
        {"registry.reg.tmp." + gone + ".a1B2c3", true, true},
        {"registry.reg.tmp." + ours + ".zzzzzz", true, true},    // an earlier run with our pid
        {"registry.reg.tmp." + gone + ".fresh1", false, false},  // may be a writer we cannot see
        {"registry.reg.tmp.1", true, false},                     // its process runs
        {"registry.reg.tmp." + std::to_string(getppid()), true, false},
        {"registry.reg.tmp." + gone + ".toolong", true, false},
        {"registry.reg.tmp.x" + gone, true, false},
        {"other.reg.tmp." + gone, true, false},
    };
    for (const Case& c : cases) {
        write_file(dir_ + "/" + c.name, "half");
        if (c.old) make_old(dir_ + "/" + c.name);
    }
    ASSERT_EQ(write_back(), plat::REG_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(access((dir_ + "/" + c.name).c_str(), F_OK) != 0, c.removed);
    }
    EXPECT_EQ(names_in(dir_).size(), 1 + std::size(cases) - 3);
}

// Two programs writing at once: each store written is whole, and neither
// takes the other's temporary file for a stale one.
TEST_F(RegistryStoreTest, TwoWritersAtOnceLeaveAWholeStore) {
    constexpr int WRITES = 40;
    write_file(path_, std::string(STORE) + "; kept\n");
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            bool ok = true;
            for (int i = 0; i < WRITES; ++i)
                ok = write_back(static_cast<uint8_t>(w), static_cast<uint8_t>(i)) == plat::REG_OK && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (const pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The last rename is one writer's last write.
    std::string whole[2];
    for (int w = 0; w < 2; ++w) {
        char line[32];
        std::snprintf(line, sizeof line, "\"PlayerVars\"=hex:%02x,%02x\n", w, WRITES - 1);
        whole[w] = std::string(STORE).substr(0, std::strlen(STORE) - std::strlen("\"PlayerVars\"=hex:00,00\n")) + line +
                   "; kept\n";
    }
    const std::string text = read_file(path_);
    EXPECT_TRUE(text == whole[0] || text == whole[1]) << text;
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"registry.reg"});
}

}  // namespace
