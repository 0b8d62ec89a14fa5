// The registry store as a file: what is refused as unreadable, what a
// write-back keeps (lines, mode, links) and how it makes its new file.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/faults.h"
#include "platform/common/system/store_file.h"
#include "platform/common/system/store_lock.h"
#include "platform/registry.h"
#include "tests/support/file_rights.h"
#include "tests/support/platform_env.h"
#include "tests/support/trace_capture.h"

using test_support::read_file;
using test_support::ScopedEnv;
using test_support::write_file;

namespace {

constexpr const char* KEY = "HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor";
constexpr const char* KEY_LINE = "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n";
// The doubled backslash is the file's own escape, so InstallDir reads as one backslash after the
// colon. PlayerVars has to stay the last line, with two bytes: the two-writer test cuts it off the
// end to build its expected text, and the cap test counts how much longer four bytes make it.
constexpr const char* STORE =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n"
    "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n"
    "\"PlayerVars\"=hex:00,00\n";
// The shift is done in 64 bits because 5 << 30 does not fit an int.
constexpr int64_t SPARSE_STORE_BYTES = int64_t{5} << 30;
constexpr int STALE_SECONDS = 3600;
constexpr uid_t OTHER_ID = 54321;  // a user and group id no one has

// Permission bits alone, without the file type. It follows links, so for a linked store it gives
// the mode of the target; a path that cannot be looked up gives 0.
mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A write-back puts a new file in the store's place, which has another inode number. An unchanged
// number therefore shows that the store was not replaced, not even by a copy with the same text.
ino_t inode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sorted because readdir gives names in no set order and the tests compare whole lists. A folder
// that cannot be opened gives an empty list.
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
    // _exit leaves at once, so the child runs none of the test program's exit handlers and does
    // not flush its copy of buffered output.
    if (pid == 0) _exit(0);
    // Until it is reaped, an ended child still occupies its pid and would look like a process that
    // exists.
    waitpid(pid, nullptr, 0);
    return pid;
}

void make_old(const std::string& path) {
    // Access and modification time both go back an hour. Call this after the file is written,
    // since writing sets the modification time to now again.
    const struct timespec old[2] = {{time(nullptr) - STALE_SECONDS, 0}, {time(nullptr) - STALE_SECONDS, 0}};
    utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

// Gives each test a folder of its own with the store path inside it, and points BL_REGISTRY there.
// No store is written in SetUp: a test puts down the one it needs, and may replace the path with a
// link or folder.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test_support::make_temp_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path_ = dir_ + "/registry.reg";
        env_ = std::make_unique<ScopedEnv>("BL_REGISTRY", path_);
        plat::faults_set("");
    }
    // The hooks belong to the process, not to a test. A failed ASSERT returns before a test's own
    // reset, so they are cleared here too, or the next test would run with them.
    void TearDown() override {
        plat::store_file_set_hooks_for_test({});
        plat::store_lock_set_busy_hook_for_test(nullptr);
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

// Each refusal is the one its case calls for, seen in its trace line: a
// FIFO or device read as an empty store, or a large file read up to the
// cap, would open no key either.
TEST_F(RegistryStoreTest, WhatIsNotARegularFileOrTooLargeOpensNoKeyAtOnce) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* why;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "a folder, not a file"},
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "a FIFO, not a file"},
        {"a device", [](const std::string& p) { symlink("/dev/null", p.c_str()); }, "a device, not a file"},
        {"a sparse 5 GiB file",
         [](const std::string& p) {
             write_file(p, STORE);
             // Growing a file with truncate adds a hole, so the 5 GiB take up almost no disk
             // space. The valid store at its start would open the key if the size were not
             // checked.
             truncate(p.c_str(), SPARSE_STORE_BYTES);
         },
         "it is larger than 1 MiB"},
        {"one byte past 1 MiB",
         [](const std::string& p) {
             // The padding brings the file to exactly 1048577 bytes, the smallest size refused. A
             // store of 1048576 bytes still opens, as the cap test shows.
             write_file(p, std::string(STORE) + std::string((1 << 20) + 1 - std::strlen(STORE), ';'));
         },
         "it is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/" + c.what;
        c.make(path);
        ScopedEnv store("BL_REGISTRY", path);
        // The time counts as much as the result: opening a FIFO for reading with no writer on it
        // would normally block for good.
        const auto start = std::chrono::steady_clock::now();
        TraceCapture trace;
        EXPECT_EQ(plat::reg_open_key(KEY, false), nullptr);
        EXPECT_EQ(trace.lines(),
                  std::vector<std::string>{"bl-trace: registry: the store " + path + " cannot be read: " + c.why});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // never read whole
        // unlink removes the file, FIFO or link and fails on the folder, which rmdir then removes.
        // The call that does not fit fails without harm.
        unlink(path.c_str());
        rmdir(path.c_str());
    }
}

TEST_F(RegistryStoreTest, AStoreThatBecomesUnreadableIsNotWritten) {
    write_file(path_, STORE);
    plat::RegKey* key = plat::reg_open_key(KEY, true);
    ASSERT_NE(key, nullptr);
    // The key was opened while the store was good. Swapping the file for a folder under the open
    // key shows that setting a value looks at the store again and does not write out what the open
    // had read.
    unlink(path_.c_str());
    mkdir(path_.c_str(), 0755);
    const uint8_t vars[2] = {1, 2};
    EXPECT_EQ(plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, vars, 2), plat::REG_WRITE_FAILED);
    plat::reg_close_key(key);
    // Nothing was put inside the folder either, neither a new file nor a lock.
    EXPECT_EQ(names_in(path_).size(), 0u);
}

TEST_F(RegistryStoreTest, WriteBackRewritesOnlyTheLineOfTheValueSet) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string head = std::string("REGEDIT4\n; made by hand\n\n") + KEY_LINE;
    // The same key under CR LF line ends, without the comment line. KEY is put between brackets
    // here because KEY_LINE already ends in LF.
    const std::string crlf_head = std::string("REGEDIT4\r\n\r\n[") + KEY + "]\r\n";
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
        // A line written anew ends as the line before it.
        {"a store of CR LF lines keeps them on the line rewritten",
         crlf_head + "\"PlayerVars\"=hex:00,\\\r\n  01\r\n; end\r\n",
         crlf_head + "\"PlayerVars\"=hex:12,34\r\n; end\r\n"},
        {"and on the line added", crlf_head + "\"List\"=hex(7):41,00,\\\r\n  00,00\r\n; end\r\n",
         crlf_head + "\"List\"=hex(7):41,00,\\\r\n  00,00\r\n\"PlayerVars\"=hex:12,34\r\n; end\r\n"},
        {"and on the blank line that ends a value continued past the end", crlf_head + "\"List\"=hex(7):41,00,\\\r\n",
         crlf_head + "\"List\"=hex(7):41,00,\\\r\n\r\n\"PlayerVars\"=hex:12,34\r\n"},
        {"a line of LF among them takes the ending of the one before it",
         crlf_head + "\"InstallDir\"=\"C:\\\\BRASSLAR\"\r\n\"PlayerVars\"=hex:00\n",
         crlf_head + "\"InstallDir\"=\"C:\\\\BRASSLAR\"\r\n\"PlayerVars\"=hex:12,34\r\n"},
        {"and a line of CR LF among lines of LF takes LF",
         head + "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"PlayerVars\"=hex:00\r\n",
         head + "\"InstallDir\"=\"C:\\\\BRASSLAR\"\n\"PlayerVars\"=hex:12,34\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path_, c.before);
        ASSERT_EQ(write_back(), plat::REG_OK);
        EXPECT_EQ(read_file(path_), c.after);
        // Reading the value back shows that the reader agrees with the writer. In the case of
        // three PlayerVars lines whose names differ in case, getting 0x12 means that the last one
        // is the one read, as it is the only one changed.
        plat::RegKey* key = plat::reg_open_key(KEY, false);
        ASSERT_NE(key, nullptr);
        uint8_t back[4] = {};
        // Goes in as the room in the buffer, 4, and comes back as the size of the value, 2.
        uint32_t size = sizeof back;
        ASSERT_EQ(plat::reg_query_value(key, "PlayerVars", nullptr, back, &size), plat::REG_OK);
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(back[0], 0x12);
        plat::reg_close_key(key);
    }
}

TEST_F(RegistryStoreTest, WriteBackKeepsTheStoreMode) {
    // The group-writable modes matter here: under a common umask of 022, a new file asked for as
    // 0664 comes out as 0644, so the old mode has to be put on the new file explicitly.
    for (const mode_t mode : {0600, 0640, 0644, 0660, 0664}) {
        SCOPED_TRACE(mode);
        write_file(path_, STORE);
        // Set by chmod, as the mode of a file that write_file creates depends on the umask, and a
        // file that is already there keeps the mode of the round before.
        chmod(path_.c_str(), mode);
        ASSERT_EQ(write_back(), plat::REG_OK);
        EXPECT_EQ(mode_of(path_), mode);
    }
}

// Root writing a user's store leaves it the user's: the new file is given
// the old one's owner and group before it takes its place.
TEST_F(RegistryStoreTest, WriteBackKeepsTheStoreOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a store to another user";
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    // Both ids foreign, then the group alone, then the user alone, so that keeping one and losing
    // the other is noticed.
    const Case cases[] = {{OTHER_ID, OTHER_ID, 0600}, {0, OTHER_ID, 0640}, {OTHER_ID, 0, 0644}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uid) + ":" + std::to_string(c.gid));
        write_file(path_, STORE);
        ASSERT_EQ(chown(path_.c_str(), c.uid, c.gid), 0);
        chmod(path_.c_str(), c.mode);
        ASSERT_EQ(write_back(), plat::REG_OK);
        struct stat st;
        ASSERT_EQ(stat(path_.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_NE(read_file(path_).find("\"PlayerVars\"=hex:12,34"), std::string::npos);
    }
}

// A store whose owner or group its new file cannot be given (a user's
// write-back to a store of a group it is not in, root without the right
// to give files away) stays as it is, refused as a read-only one.
TEST_F(RegistryStoreTest, AStoreWhoseOwnerCannotBeKeptIsNotWritten) {
    struct Case {
        const char* what;
        bool as_root;  // else the step that gives the new file away fails
    };
    const Case cases[] = {{"the new file cannot be given away", false},
                          {"root without the right to give files away", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path_, STORE);
        // With the owner's write bit set, the refusal cannot come from the read-only check, which
        // gives the same result code.
        chmod(path_.c_str(), 0664);
        std::unique_ptr<test_support::WithoutOwnerChange> as_a_user;
        plat::StoreFileHooks hooks;
        if (!c.as_root) {
            hooks.keep_owner = [](int, uid_t, gid_t) {
                // The trace line quotes the error text, so errno has to be set as a failing fchown
                // would leave it: EPERM reads as "Operation not permitted".
                errno = EPERM;
                return -1;
            };
        } else if (geteuid() == 0) {
            // The store goes to another user while root still has the right to do so; dropping the
            // right first would make this chown fail. The new file then starts out as root's and
            // would have to be given away.
            ASSERT_EQ(chown(path_.c_str(), OTHER_ID, OTHER_ID), 0);
            as_a_user = std::make_unique<test_support::WithoutOwnerChange>();
            if (!as_a_user->in_effect()) continue;
        } else {
            continue;  // only root has the right to lose
        }
        plat::store_file_set_hooks_for_test(hooks);
        struct stat before;
        // Taken before the write-back, for the inode number and for the ids in the expected trace
        // line. In the first case these are the ids of whoever runs the tests, so they cannot be
        // written out as constants.
        ASSERT_EQ(stat(path_.c_str(), &before), 0);
        TraceCapture trace;
        EXPECT_EQ(write_back(), plat::REG_ACCESS_DENIED);
        // Copied before the hooks and rights are put back, so that the list holds what the
        // write-back traced and nothing later.
        const std::vector<std::string> lines = trace.lines();
        plat::store_file_set_hooks_for_test({});
        as_a_user.reset();
        EXPECT_EQ(inode_of(path_), before.st_ino);
        EXPECT_EQ(read_file(path_), STORE);
        // The new file made before the refusal is gone again, and so is the lock.
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"registry.reg"});
        char owner[32];
        std::snprintf(owner, sizeof owner, "%u:%u", static_cast<unsigned>(before.st_uid),
                      static_cast<unsigned>(before.st_gid));
        EXPECT_EQ(lines, std::vector<std::string>{"bl-trace: registry: the store " + path_ + " is owned by " + owner +
                                                  ", which its new file cannot be given (Operation not permitted): it "
                                                  "is not written"});
    }
}

TEST_F(RegistryStoreTest, AWriteBackThatWouldGrowTheStorePastItsCapIsRefusedAndTraced) {
    // The ";" and the line end are the 2 taken off the padding, so the comment line fills the
    // store to exactly 1 MiB, the largest size that still opens.
    const std::string filled = std::string(STORE) + ";" + std::string((1 << 20) - std::strlen(STORE) - 2, 'x') + "\n";
    ASSERT_EQ(filled.size(), size_t{1} << 20);
    write_file(path_, filled);
    plat::RegKey* key = plat::reg_open_key(KEY, true);
    ASSERT_NE(key, nullptr);
    // Four bytes in place of two: hex:00,00 becomes hex:01,02,03,04, which is 6 characters longer.
    // 1048576 + 6 gives the 1048582 in the trace line.
    const uint8_t vars[4] = {1, 2, 3, 4};
    TraceCapture trace;
    EXPECT_EQ(plat::reg_set_value(key, "PlayerVars", plat::REG_BINARY, vars, sizeof vars), plat::REG_WRITE_FAILED);
    plat::reg_close_key(key);
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"bl-trace: registry: the store " + path_ +
                                       " cannot be written: it would grow to 1048582 bytes, past 1 MiB"});
    EXPECT_EQ(read_file(path_), filled);
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"registry.reg"});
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
        // Same inode, mode and text: replacing the file needs write permission on the folder, not
        // on the file, so a rename would have gone through if the mode had not been looked at
        // first.
        EXPECT_EQ(inode_of(path_), before);
        EXPECT_EQ(mode_of(path_), mode);
        // Makes the store writable again; without this, write_file could not open it in the next
        // round unless the tests run as root.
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
    // The store itself stays writable. What is taken away is the right to add names to its folder,
    // where the lock and the new file are made.
    chmod(folder.c_str(), 0555);
    ScopedEnv store("BL_REGISTRY", path);
    {
        // Root may write in any folder whatever its mode, so that right is dropped for the
        // write-back alone; the block ends before the folder is opened up again.
        test_support::WithoutWriteOverride as_a_user;
        if (!as_a_user.in_effect()) GTEST_SKIP() << "the write override cannot be dropped";
        // A folder that cannot be written gives REG_WRITE_FAILED, unlike a store that is read-only
        // itself, which gives REG_ACCESS_DENIED.
        EXPECT_EQ(write_back(), plat::REG_WRITE_FAILED);
    }
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(read_file(path), STORE);
}

TEST_F(RegistryStoreTest, ALinkedStoreIsWrittenThroughItsLink) {
    struct Case {
        const char* what;
        const char* link;    // the store path, in dir_
        // Null stands for the absolute path of the real store, which is known only at run time.
        // The other targets are relative and are resolved from the folder of the link, not from
        // the working directory.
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
        // Both names are cleared first because symlink fails on a name that exists, and the link
        // of the case before would then be tested again.
        unlink(path_.c_str());
        unlink((dir_ + "/middle.reg").c_str());
        write_file(real, STORE);
        chmod(real.c_str(), 0600);
        // Builds a chain of two: registry.reg points to middle.reg, which points to the store in
        // dotfiles. Following one link only would end at middle.reg and replace that link.
        if (c.target && std::strcmp(c.target, "middle.reg") == 0) {
            symlink(real.c_str(), (dir_ + "/middle.reg").c_str());
        }
        symlink(c.target ? c.target : real.c_str(), path_.c_str());
        ASSERT_EQ(write_back(), plat::REG_OK);
        struct stat st;
        // lstat looks at the link itself. A new file renamed onto the link's path would have put a
        // regular file there and left the real store with its old value.
        ASSERT_EQ(lstat(path_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_NE(read_file(real).find("\"PlayerVars\"=hex:12,34"), std::string::npos);
        EXPECT_EQ(mode_of(real), 0600u);
        // The new file is made beside the target, not beside the link, and nothing of it or its
        // lock stays behind.
        EXPECT_EQ(names_in(dir_ + "/dotfiles"), std::vector<std::string>{"registry.reg"});
    }
}

TEST_F(RegistryStoreTest, ALinkPlantedAtTheOldTemporaryNameIsNotFollowed) {
    write_file(path_, STORE);
    const std::string victim = dir_ + "/victim";
    write_file(victim, "keep me");
    // Built from the store path and this process's pid, so anyone could know the name in advance.
    // Opening it for writing in the usual way would follow the link and overwrite the victim.
    const std::string planted = path_ + ".tmp." + std::to_string(getpid());
    symlink(victim.c_str(), planted.c_str());
    ASSERT_EQ(write_back(), plat::REG_OK);
    EXPECT_EQ(read_file(victim), "keep me");
    struct stat st;
    // If the planted link had been renamed into place, the store would now be a link; it has to be
    // a regular file.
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
    // A temporary is removed only if all of this holds: it belongs to this store, its name is a
    // numeric pid with at most a dot and six characters after it, it is old, and its pid is either
    // gone or our own. Each case that stays breaks one of these: "toolong" has seven characters,
    // "x" stands before the pid, "other.reg" is another store. Three of the nine meet them all.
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
        // Aged after the write, which would otherwise make the file fresh again.
        if (c.old) make_old(dir_ + "/" + c.name);
    }
    ASSERT_EQ(write_back(), plat::REG_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(access((dir_ + "/" + c.name).c_str(), F_OK) != 0, c.removed);
    }
    // The store plus the six files that stay, 7 in all. A total is checked as well because it also
    // catches a temporary or lock that the write-back itself left.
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
            // In the loop below the write comes before "&& ok", so a failed write is remembered
            // but the later ones still run; the other order would stop writing after the first
            // failure. The bytes are the writer's number and the round.
            bool ok = true;
            for (int i = 0; i < WRITES; ++i)
                ok = write_back(static_cast<uint8_t>(w), static_cast<uint8_t>(i)) == plat::REG_OK && ok;
            // The child ends here in any case; otherwise it would go on into the rest of the test
            // and wait for children that are not its own.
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
        // The last round is 39, 27 in hex, so the store must end up with hex:00,27 or hex:01,27,
        // depending on who wrote last.
        std::snprintf(line, sizeof line, "\"PlayerVars\"=hex:%02x,%02x\n", w, WRITES - 1);
        // Cuts the PlayerVars line off the end of STORE and puts the expected one in its place,
        // followed by the comment that was there from the start.
        whole[w] = std::string(STORE).substr(0, std::strlen(STORE) - std::strlen("\"PlayerVars\"=hex:00,00\n")) + line +
                   "; kept\n";
    }
    const std::string text = read_file(path_);
    EXPECT_TRUE(text == whole[0] || text == whole[1]) << text;
    EXPECT_EQ(names_in(dir_), std::vector<std::string>{"registry.reg"});
}

// The lost update: a value a second writer sets while the first one's
// write-back is held before its rename. The second writer waits for the
// first one's lock and then changes the store the first one wrote, so
// both values are there; without the lock, the first one's rename would
// put back the store it had read.
struct SecondWriter {
    std::string store;  // its BL_REGISTRY
    int said = -1;      // a byte: it waits for the lock; closed: it is done
    std::thread thread;
    plat::RegResult result = plat::REG_NOT_FOUND;
};
// The hooks are plain functions without arguments and find the current case's writer here. It is
// set before the hooks are installed, and points to a local that lives until the thread is joined.
SecondWriter* second_writer = nullptr;
// Atomic because hooks run on both writers' threads. Both flags go back to false for each case, or
// the second case would start no writer.
std::atomic<bool> second_started{false}, second_waited{false};

void second_writer_waits() {
    // exchange returns the old value, so the first call alone gets past this line, however often a
    // waiting writer reports that the lock is busy.
    if (second_waited.exchange(true)) return;
    const char byte = 1;
    (void)!write(second_writer->said, &byte, 1);
}

// The first writer's step before its rename; the second one's passes.
void start_second_writer() {
    // The second writer reaches this same hook before its own rename. Without the flag it would
    // start a further writer and wait for it.
    if (second_started.exchange(true)) return;
    int fds[2];
    // ASSERT returns from this function only, not from the test. No thread is started then, which
    // is why the test checks that there is one to join.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    second_writer->said = fds[1];
    // Runs while the first writer stands in this hook with the lock held and its text already made
    // from the old store. That is the moment at which an update could be lost.
    second_writer->thread = std::thread([] {
        {
            ScopedEnv store("BL_REGISTRY", second_writer->store);
            plat::RegKey* key = plat::reg_open_key(KEY, true);
            const uint32_t mode = 7;
            second_writer->result =
                key ? plat::reg_set_value(key, "ModeNum", plat::REG_DWORD, &mode, sizeof mode) : plat::REG_NOT_FOUND;
            plat::reg_close_key(key);
        }
        // Closing ends the read below even if the second writer never had to wait. Without the
        // lock, the test then fails on a missing value and does not hang.
        close(second_writer->said);
    });
    char byte;
    // One byte means that the second writer is at the lock, 0 that it has finished; both let the
    // first one go on. Only an interrupted read is repeated.
    while (read(fds[0], &byte, 1) < 0 && errno == EINTR) {}
    close(fds[0]);
}

TEST_F(RegistryStoreTest, AValueAnotherWriterSetsDuringAWriteBackStays) {
    struct Case {
        const char* what;
        bool linked;  // the first writer goes through a link, the second to its target
    };
    // The second case needs both writers to meet at one lock although they name the store by
    // different paths. Locks named after the path given would be two separate files and would hold
    // nobody back.
    const Case cases[] = {{"one store path", false}, {"one through a link, one at its target", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string real = c.linked ? dir_ + "/dotfiles/registry.reg" : path_;
        unlink(path_.c_str());
        if (c.linked) mkdir((dir_ + "/dotfiles").c_str(), 0755);
        write_file(real, STORE);
        if (c.linked) symlink(real.c_str(), path_.c_str());
        SecondWriter second;
        second.store = real;
        second_writer = &second;
        second_started = false;
        second_waited = false;
        plat::StoreFileHooks hooks;
        hooks.before_rename = start_second_writer;
        plat::store_file_set_hooks_for_test(hooks);
        plat::store_lock_set_busy_hook_for_test(second_writer_waits);
        // Returns once the first writer's rename is done and its lock released. The second writer
        // may still be at work then, so the file is not read until after the join.
        EXPECT_EQ(write_back(), plat::REG_OK);
        ASSERT_TRUE(second.thread.joinable());
        second.thread.join();  // before the hooks go: it may still be using them
        plat::store_file_set_hooks_for_test({});
        plat::store_lock_set_busy_hook_for_test(nullptr);
        EXPECT_EQ(second.result, plat::REG_OK);
        const std::string text = read_file(real);
        EXPECT_NE(text.find("\"PlayerVars\"=hex:12,34\n"), std::string::npos) << text;
        // ModeNum shows that the second write took place, PlayerVars above that it started from
        // the store the first one wrote. A writer that kept the text it read before waiting would
        // have lost PlayerVars.
        EXPECT_NE(text.find("\"ModeNum\"=dword:00000007\n"), std::string::npos) << text;
        EXPECT_EQ(names_in(real.substr(0, real.rfind('/'))), std::vector<std::string>{"registry.reg"});
        unlink(real.c_str());
    }
}

// A writer that holds the lock for seconds is stuck: the write-back gives
// up after a bounded wait and leaves the store and the lock alone.
TEST_F(RegistryStoreTest, ALockHeldTooLongFailsTheWriteBack) {
    write_file(path_, STORE);
    const std::string lock = path_ + ".lock";
    const int held = open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // flock goes with the open file, not with the process, so this lock also holds off the
    // write-back in the same process, which opens the lock file for itself.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    TraceCapture trace;
    EXPECT_EQ(write_back(), plat::REG_WRITE_FAILED);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(trace.lines(),
              std::vector<std::string>{"bl-trace: registry: the store " + path_ + " cannot be written: its lock " +
                                       lock + " is held by another writer for more than 5 s"});
    // Not before the 5 s named in the trace line, so a short hold is waited out. The upper bound
    // is wide to allow for a slow machine.
    EXPECT_GE(waited, std::chrono::seconds(5));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_EQ(read_file(path_), STORE);
    // The lock file stays because another writer still holds it. The extra parentheses keep the
    // comma in the list from splitting the macro's arguments.
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    close(held);
}

// What may stand at the lock's name: the lock file of a writer that was
// killed is taken (and removed); a link, FIFO or folder planted there is
// neither followed nor waited on, and the store is not written.
TEST_F(RegistryStoreTest, WhatStandsAtTheLockNameIsTakenOrRefusedAtOnce) {
    struct Case {
        const char* what;
        void (*make)(const std::string& lock, const std::string& victim);
        plat::RegResult result;
    };
    // The kernel drops a flock when its holder dies, so a killed writer leaves a file that is
    // there but not locked. It is the lock that counts, not the file's existence, which is why
    // this case succeeds and no one has to clean up by hand.
    const Case cases[] = {
        {"a killed writer's lock file", [](const std::string& l, const std::string&) { write_file(l, ""); },
         plat::REG_OK},
        {"a link", [](const std::string& l, const std::string& v) { symlink(v.c_str(), l.c_str()); },
         plat::REG_WRITE_FAILED},
        {"a FIFO", [](const std::string& l, const std::string&) { mkfifo(l.c_str(), 0644); }, plat::REG_WRITE_FAILED},
        {"a folder", [](const std::string& l, const std::string&) { mkdir(l.c_str(), 0755); }, plat::REG_WRITE_FAILED},
    };
    const std::string lock = path_ + ".lock";
    const std::string victim = dir_ + "/victim";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path_, STORE);
        write_file(victim, "keep me");
        c.make(lock, victim);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(write_back(), c.result);
        // Less than the 5 s that a held lock is waited for, so the planted things are seen to be
        // refused at once and not given up on after the full wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(read_file(victim), "keep me");
        EXPECT_EQ(read_file(path_).find("\"PlayerVars\"=hex:12,34") != std::string::npos, c.result == plat::REG_OK);
        struct stat st;
        // After a good write the lock file is gone; after a refusal what was planted is still
        // there. lstat counts the link itself, whatever it points to.
        EXPECT_EQ(lstat(lock.c_str(), &st) == 0, c.result != plat::REG_OK);
        unlink(lock.c_str());
        rmdir(lock.c_str());
    }
}

}  // namespace
