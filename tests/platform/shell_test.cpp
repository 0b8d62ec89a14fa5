// The installer's shell services: the autostart entry (its Exec= value read
// back by the Desktop Entry rules), which programs may be started or run
// at login, starting one without a shell, the program's own drive letter,
// the recording restart request and the run-time check.
#include "platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/faults.h"
#include "platform/runtime.h"
#include "tests/support/file_rights.h"
#include "tests/support/platform_env.h"

namespace {

// The mode goes on through chmod after the write, because a mode given at creation is cut by the
// umask and 0775 could come out as 0755. A failed ASSERT leaves just this helper, and the calling
// test runs on.
void write_file(const std::string& path, const std::string& text, mode_t mode) {
    test_support::write_file(path, text);
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Gives each test its own temporary folder that serves as the drive, with restart requests
// recorded in a file inside it. A fault or variable set by one test is undone before the next.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/bl-shell-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        set_env("BL_DRIVE", dir);
        set_env("BL_REBOOT", dir + "/reboots");
        plat::faults_set("");
    }
    void TearDown() override {
        // Faults are cleared before anything else, so an injected failure cannot outlive its test.
        // The chmod calls come before rm because a test may leave a folder without write
        // permission, such as the 0555 one, whose contents could not be deleted otherwise.
        plat::faults_set("");
        while (!env.empty()) env.pop_back();  // the last one set goes back first
        chmod(dir.c_str(), 0700);
        std::system(("chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'").c_str());
    }
    // A program on the drive that writes a marker when it runs.
    std::string make_program(const std::string& folder, mode_t mode = 0755) {
        // The script's marker is "ran" in the drive's root, so a test can tell that the program
        // really ran and was not merely accepted. The mode is a parameter because the checks under
        // test decide by permission bits.
        const std::string path = dir + "/" + folder;
        mkdir(path.c_str(), 0755);
        const std::string program = path + "/SETUP2.EXE";
        write_file(program, "#!/bin/sh\necho ran > \"" + dir + "/ran\"\n", mode);
        return program;
    }
    // An empty value stands for an unset one everywhere these are read.
    void set_env(const char* name, const std::string& value) {
        // A variable may be set several times in one test. Each call adds another guard holding
        // the value before it, which is why the guards must be undone from the last to the first.
        env.push_back(std::make_unique<test_support::ScopedEnv>(name, value));
    }
    std::string dir;
    std::vector<std::unique_ptr<test_support::ScopedEnv>> env;
};

// The Exec= value read back as the Desktop Entry rules say: the string
// escapes, then the field codes, then the quoting.
std::string decode_exec(const std::string& value) {
    // First pass, the string escapes: a pair of backslashes becomes one, so four in the file
    // become two here and one after the last pass. An unknown escape yields the character after
    // the backslash.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            unescaped += value[i];
        }
    }
    // Second pass: a percent sign has to be doubled, and the pair becomes one. "100%%" gives
    // "100%", while a single "%f" fails the test, since a launcher would replace it with a file
    // name.
    std::string codes;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] == '%') {
            EXPECT_TRUE(i + 1 < unescaped.size() && unescaped[i + 1] == '%') << "a field code in " << value;
            ++i;
        }
        codes += unescaped[i];
    }
    // The whole value must be one quoted argument. The size test keeps a lone quote from counting
    // as both the opening and the closing one.
    EXPECT_TRUE(codes.size() >= 2 && codes.front() == '"' && codes.back() == '"') << value;
    std::string arg;
    // Third pass, between the outer quotes. The bound i + 1 < size leaves out the closing quote
    // and also keeps the read after a backslash inside the string.
    for (size_t i = 1; i + 1 < codes.size(); ++i) {
        if (codes[i] == '\\') {
            const char n = codes[++i];
            EXPECT_TRUE(n == '"' || n == '`' || n == '$' || n == '\\') << "a stray escape in " << value;
            arg += n;
        } else {
            // These checks are EXPECTs because a function that returns a value cannot use ASSERT.
            // Decoding goes on after a failure, and the caller's comparison then shows the whole
            // difference.
            EXPECT_NE(codes[i], '"') << "an unescaped quote ends the argument early in " << value;
            EXPECT_FALSE(codes[i] == '`' || codes[i] == '$') << "unescaped in " << value;
            arg += codes[i];
        }
    }
    return arg;
}

TEST(DesktopExec, HostilePathsComeBackExactly) {
    // Each path aims at one kind of trouble: spaces, quotes, variables, command substitution,
    // backslashes, field codes, shell operators and multibyte UTF-8. A round trip through the
    // decoder checks the meaning, not one particular spelling.
    const std::string paths[] = {
        "/opt/bl/SETUP2.EXE",
        "/tmp/a b/SETUP2.EXE",
        "/tmp/\"quoted\"/SETUP2.EXE",
        "/tmp/$HOME/${PATH}/SETUP2.EXE",
        "/tmp/`rm -rf ~`/$(id)/SETUP2.EXE",
        "/tmp/back\\slash\\\\/SETUP2.EXE",
        "/tmp/100%/%f %u %%/SETUP2.EXE",
        "/tmp/a;b|c&d>e<f'g*?#~/SETUP2.EXE",
        "/tmp/\xc3\xbcn\xc3\xaf c\xe2\x82\xac/SETUP2.EXE",
    };
    for (const std::string& path : paths) {
        std::string value;
        ASSERT_TRUE(plat::desktop_exec_value(path, &value)) << path;
        EXPECT_EQ(decode_exec(value), path) << value;
        // Four backslashes for one, as the rules ask.
        if (path.find('\\') != std::string::npos) {
            // The eight backslashes in the literal are four characters: the quoting doubles the
            // path's one to two, and the string escaping doubles those to four.
            EXPECT_NE(value.find("\\\\\\\\"), std::string::npos) << value;
        }
    }
}

TEST(DesktopExec, ControlCharactersAndBrokenUtf8AreRefused) {
    // A newline would add a second Exec line to the entry. The NUL case passes its length, 9,
    // because a plain literal would end before the NUL. The last four are bytes that never occur
    // in UTF-8, an overlong slash, a cut three-byte sequence and a value above U+10FFFF.
    const std::string paths[] = {
        "/tmp/a\nExec=/bin/evil", "/tmp/a\rb",     "/tmp/tab\there",   std::string("/tmp/nul\0x", 9), "/tmp/del\x7f",
        "/tmp/\xff\xfe",          "/tmp/\xc0\xaf", "/tmp/cut\xe2\x82", "/tmp/\xf5\x80\x80\x80",
    };
    for (const std::string& path : paths) {
        // The output starts with a known text to show that a refusal leaves the caller's string as
        // it was.
        std::string value = "unchanged";
        EXPECT_FALSE(plat::desktop_exec_value(path, &value)) << path;
        EXPECT_EQ(value, "unchanged");
    }
}

TEST_F(ShellTest, ProgramChecksRefuseWhatShouldNotRunAtLogin) {
    const std::string good = make_program("good");
    mkdir((dir + "/d").c_str(), 0755);
    struct Case {
        std::string path;
        mode_t mode;  // 0: leave as made
        plat::ProgramCheck expected;
    };
    write_file(dir + "/plain", "x", 0644);
    // 0775 lets the group write and 0757 lets others write; either is enough for a refusal,
    // although the owner may run both files. 0700 is accepted, so execute permission for the owner
    // suffices.
    write_file(dir + "/group", "x", 0775);
    write_file(dir + "/others", "x", 0757);
    write_file(dir + "/owner_only_x", "x", 0700);
    // Links are judged by what they point to: one to a good program passes, one to a writable file
    // is refused. The link's own mode says nothing about who can change the program.
    symlink(good.c_str(), (dir + "/link_good").c_str());
    symlink((dir + "/others").c_str(), (dir + "/link_writable").c_str());
    const std::vector<Case> cases = {
        {good, 0, plat::ProgramCheck::Ok},
        {dir + "/owner_only_x", 0, plat::ProgramCheck::Ok},
        {dir + "/link_good", 0, plat::ProgramCheck::Ok},
        {"relative/SETUP2.EXE", 0, plat::ProgramCheck::NotAbsolute},
        {"", 0, plat::ProgramCheck::NotAbsolute},
        {dir + "/missing", 0, plat::ProgramCheck::Missing},
        {dir + "/d", 0, plat::ProgramCheck::NotRegular},
        {dir + "/plain", 0, plat::ProgramCheck::NotExecutable},
        {dir + "/group", 0, plat::ProgramCheck::Writable},
        {dir + "/others", 0, plat::ProgramCheck::Writable},
        {dir + "/link_writable", 0, plat::ProgramCheck::Writable},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::program_check(c.path), c.expected) << c.path;
}

TEST_F(ShellTest, AProgramOfAnotherUserIsRefused) {
    const std::string program = make_program("theirs");
    // Giving a file to another user takes root's rights, so an ordinary run skips the rest.
    if (getuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    ASSERT_EQ(chown(program.c_str(), 1, 1), 0);
    EXPECT_EQ(plat::program_check(program), plat::ProgramCheck::Owner);
    ASSERT_EQ(chown(program.c_str(), 0, 0), 0);  // root's own is trusted
    EXPECT_EQ(plat::program_check(program), plat::ProgramCheck::Ok);
}

bool wait_for_file(const std::string& path) {
    // The started program runs in its own process, so its marker appears some time after the call
    // returns. 200 tries at 25 ms allow about five seconds, and a quick program costs little
    // waiting.
    for (int i = 0; i < 200; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

TEST_F(ShellTest, ProgramStartRunsTheFileItselfByGamePath) {
    make_program("BL_DIRO");
    // Any drive letter maps to the drive folder; names match without case.
    EXPECT_GT(plat::program_start("E:\\bl_diro\\setup2.exe"), 31);
    // A result above 31 says the start succeeded, as with the classic WinExec. The marker shows
    // that the script then ran.
    EXPECT_TRUE(wait_for_file(dir + "/ran"));
    // Collects children that have ended, so they do not stay as zombies. WNOHANG gives 0 while a
    // child still runs and -1 when there is none; both end the loop.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {}
    make_program("WRITABLE", 0775);
    make_program("NOEXEC", 0644);
    mkdir((dir + "/DIR").c_str(), 0755);
    mkdir((dir + "/DIR/SETUP2.EXE").c_str(), 0755);
    // Each refusal has its own code: a missing file and a null path are "not found", wrong
    // permissions are "access denied", and a folder that bears the program's name is a "bad
    // format".
    const std::pair<const char*, int> refused[] = {
        {"C:\\MISSING\\SETUP2.EXE", plat::EXEC_FILE_NOT_FOUND},
        {"C:\\WRITABLE\\SETUP2.EXE", plat::EXEC_ACCESS_DENIED},
        {"C:\\NOEXEC\\SETUP2.EXE", plat::EXEC_ACCESS_DENIED},
        {"C:\\DIR\\SETUP2.EXE", plat::EXEC_BAD_FORMAT},
        {nullptr, plat::EXEC_FILE_NOT_FOUND},
    };
    for (const auto& [path, code] : refused) EXPECT_EQ(plat::program_start(path), code) << (path ? path : "null");
}

TEST_F(ShellTest, TheModulePathCarriesTheDriveLetterAndTruncatesLikeTheClassicCall) {
    // Four bytes hold exactly "E:\" and the terminator, so the longer path is cut there and the
    // result is 3, without the terminator. The lower-case letter in the variable comes out in
    // upper case.
    char buf[4];
    set_env("BL_DRIVE_LETTER", "e");
    EXPECT_EQ(plat::module_file_name(buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "E:\\");
    set_env("BL_DRIVE_LETTER", "EE");  // not one letter: the default
    plat::module_file_name(buf, sizeof buf);
    EXPECT_EQ(buf[0], 'C');
    // The program inside the drive folder: its path below the drive's root.
    set_env("BL_DRIVE", BL_BINARY_DIR);
    // With the build folder as the drive, the test's own binary lies inside it, and
    // bin/platform_tests becomes "D:\bin\platform_tests". A size of 0 returns 0.
    set_env("BL_DRIVE_LETTER", "D");
    char full[4096];
    plat::module_file_name(full, sizeof full);
    EXPECT_STREQ(full, "D:\\bin\\platform_tests");
    EXPECT_EQ(plat::module_file_name(full, 0), 0u);
}

TEST_F(ShellTest, TheStartupFolderIsTheAutostartFolder) {
    // The trailing slash must not be doubled when "autostart" is appended.
    set_env("XDG_CONFIG_HOME", "/x/config/");
    std::string folder;
    ASSERT_TRUE(plat::startup_folder(&folder));
    EXPECT_EQ(folder, "/x/config/autostart");
    set_env("XDG_CONFIG_HOME", "relative");  // not absolute: ignored, as the rules say
    set_env("HOME", "/home/u");
    ASSERT_TRUE(plat::startup_folder(&folder));
    EXPECT_EQ(folder, "/home/u/.config/autostart");
    set_env("XDG_CONFIG_HOME", "");
    set_env("HOME", "");  // the user database's home then
    ASSERT_TRUE(plat::startup_folder(&folder));
    // The real home folder differs from machine to machine, so the test asks just for an absolute
    // path.
    EXPECT_EQ(folder.front(), '/');
}

std::map<std::string, std::string> entry_keys(const std::string& text, std::vector<std::string>* lines) {
    // Keeps every line in order for an exact comparison, and splits at the first equals sign so
    // that a value may contain more of them. If a key came twice, the later value would win.
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines->push_back(line);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

TEST_F(ShellTest, TheEntryStartsTheProgramAndReplacesAnOldOne) {
    const std::string hostile = "BL $DIRO \"x\" `y` 100% a;b";
    const std::string program = make_program(hostile);
    // A deep folder: the entry's path is far longer than 260 characters.
    std::string folder = dir;
    // Each part has 26 characters, so twelve add 312 to the drive folder's path. None of these
    // folders exists yet: the save has to create them all.
    for (int i = 0; i < 12; ++i) folder += "/a_rather_long_folder_name";
    const std::string entry = folder + "/autostart/DOzudadu.desktop";
    ASSERT_GT(entry.size(), 300u);
    std::string why;
    ASSERT_EQ(plat::shortcut_save(entry, ("C:\\" + hostile + "\\SETUP2.EXE").c_str(), &why), 0) << why;
    ASSERT_EQ(plat::shortcut_save(entry, ("C:\\" + hostile + "\\SETUP2.EXE").c_str(), &why), 0) << why;
    std::vector<std::string> lines;
    const auto keys = entry_keys(test_support::read_file(entry), &lines);
    // Comparing the full list fixes the order and catches extra or repeated lines. The Exec line
    // is compared with itself here and decoded below; a missing one makes at() throw.
    EXPECT_EQ(lines, (std::vector<std::string>{"[Desktop Entry]", "Type=Application", "Name=DOzudadu",
                                               "Exec=" + keys.at("Exec"), "Terminal=false"}));
    // The entry holds the resolved path, so the expected one is resolved too, in case the
    // temporary folder is reached through a link. realpath allocates the result, which the test
    // must free.
    char* real = realpath(program.c_str(), nullptr);
    EXPECT_EQ(decode_exec(keys.at("Exec")), real);
    std::free(real);
    // Only the entry is left in its folder: no temporary files.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder + "/autostart' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(ShellTest, NoEntryForAProgramThatMayNotRun) {
    make_program("BAD", 0777);
    const std::string entry = dir + "/autostart/DOzudadu.desktop";
    const char* targets[] = {"C:\\BAD\\SETUP2.EXE", "C:\\NONE\\SETUP2.EXE", nullptr};
    for (const char* target : targets) {
        // A fresh string for each target, so that a message left by the previous one cannot pass
        // for this one's.
        std::string why;
        EXPECT_LT(plat::shortcut_save(entry, target, &why), 0) << (target ? target : "null");
        EXPECT_FALSE(why.empty());
        EXPECT_NE(access(entry.c_str(), F_OK), 0);
    }
}

TEST_F(ShellTest, AnUnwritableFolderFailsTheEntryAndLeavesNothing) {
    make_program("BL_DIRO");
    std::string why;
    // A file where the folder should be: fails for every user, root too.
    write_file(dir + "/autostart", "", 0644);
    EXPECT_LT(plat::shortcut_save(dir + "/autostart/DOzudadu.desktop", "C:\\BL_DIRO\\SETUP2.EXE", &why), 0);
    mkdir((dir + "/ro").c_str(), 0555);
    // Takes effect until the end of the test body, so TearDown has its normal rights again.
    // Without it root could write into the 0555 folder and the save would not fail.
    const test_support::WithoutWriteOverride as_a_user;
    if (!as_a_user.in_effect()) GTEST_SKIP() << "root's write override cannot be taken away here";
    EXPECT_LT(plat::shortcut_save(dir + "/ro/DOzudadu.desktop", "C:\\BL_DIRO\\SETUP2.EXE", &why), 0);
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "/ro')\"").c_str()), 0);
}

TEST_F(ShellTest, TheRestartRequestIsRecordedAndItsFailureReported) {
    // Two requests give two lines, so the record is appended to, not replaced. The failed request
    // further down adds none.
    EXPECT_TRUE(plat::system_reboot());
    EXPECT_TRUE(plat::system_reboot());
    EXPECT_EQ(test_support::read_file(dir + "/reboots"), "reboot\nreboot\n");
    plat::faults_set("reboot");
    EXPECT_FALSE(plat::system_reboot());
    EXPECT_EQ(test_support::read_file(dir + "/reboots"), "reboot\nreboot\n");
    plat::faults_set("co_initialize");
    EXPECT_FALSE(plat::shell_begin());
}

TEST_F(ShellTest, TheRuntimeCheckAnswersByWhatOpens) {
    const std::pair<const char*, int> cases[] = {
        {"", plat::RUNTIME_READY},
        {"dd_create", plat::RUNTIME_MISSING},
        {"ds_create", plat::RUNTIME_MISSING},
        {"runtime_fail", plat::RUNTIME_MISSING},
        {"runtime_restart", plat::RUNTIME_RESTART},
    };
    for (const auto& [faults, expected] : cases) {
        plat::faults_set(faults);
        // The result is reduced to its sign before it is compared, so just negative, zero and
        // positive count, and the expected constants must be -1, 0 and 1.
        const int r = plat::runtime_setup(nullptr, nullptr, 0x3F);
        EXPECT_EQ(r < 0 ? -1 : r > 0 ? 1 : 0, expected) << faults;
    }
}

}  // namespace
