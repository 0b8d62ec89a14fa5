// The setup launcher, headless: the three answers of the run-time step and
// what follows each, the restart path's autostart entry and restart
// request (always the recording stand-in), the drive letter, the centring
// on WM_SIZE, a second start, and the bounded error text.
#include "setup/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/common/backend.h"
#include "platform/common/faults.h"
#include "platform/dialog.h"
#include "platform/process.h"
#include "platform/window.h"
#include "setup/setup_resources.h"
#include "tests/support/file_rights.h"
#include "tests/support/platform_env.h"

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;
// Holds each captured box as caption, then text, in the order shown. It is a file-level variable
// because the hook is a plain function that gets no pointer to the fixture. SetUp clears it, and a
// test that loops over cases must clear it again for each case.
Messages shown;

void capture_message(const char* caption, const char* text) { shown.emplace_back(caption, text); }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Gives each test its own temporary directory that serves as drive, configuration folder and
// restart record, so the tests check results by looking for files there.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/bl-setup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        mkdir((dir + "/drive").c_str(), 0755);
        set_env("BL_DRIVE", dir + "/drive");
        set_env("XDG_CONFIG_HOME", dir + "/config");
        // A restart request ends up as a line in this file, which the restart tests read back.
        set_env("BL_REBOOT", dir + "/reboots");
        set_env("BL_DRIVE_LETTER", "");  // empty: the default letter
        plat::faults_set("");
        shown.clear();
        plat::message_box_set_hook(capture_message);
        // The static makes the registration happen once per process, while the assertion after it
        // still fails every test if that one attempt failed.
        static const bool registered = plat::window_register_class(SETUP_WINDOW_CLASS, setup_window_proc);
        ASSERT_TRUE(registered);
        setup_reset();
    }
    void TearDown() override {
        // Closes a dialog that a test left open, as the second-start test does or one that stopped
        // at a failed assertion. The loop is run to its end so that the closing messages are not
        // left for the next test.
        if (setup_dialog) {
            plat::window_destroy(setup_dialog);
            run_loop();
        }
        plat::message_box_set_hook(nullptr);
        plat::faults_set("");
        while (!env.empty()) env.pop_back();  // the last one set goes back first
        // Collects second-stage processes that have already ended. WNOHANG makes waitpid return 0
        // for a child still running and -1 when there is none, so the loop never blocks.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void set_env(const char* name, const std::string& value) {
        env.push_back(std::make_unique<test_support::ScopedEnv>(name, value));
    }
    // The second stage on the drive; it leaves a marker when it runs.
    void make_second_stage(mode_t mode = 0755) {
        // The result is ignored because a test may call this repeatedly, and the folder then
        // exists already.
        mkdir((dir + "/drive/BL_DIRO").c_str(), 0755);
        const std::string path = dir + "/drive/BL_DIRO/SETUP2.EXE";
        // The temporary stream is closed at the end of this statement, so the script is complete,
        // and no longer open for writing, before anything tries to run it.
        std::ofstream(path) << "#!/bin/sh\necho ran > '" << dir << "/ran'\n";
        // Sets the exact mode. The mode of a newly created file depends on the umask, and
        // rewriting an existing file keeps its old mode.
        chmod(path.c_str(), mode);
    }
    // Dispatches the command directly instead of queueing it, so the dialog's handler has run by
    // the time this returns and tests can check its effects before running the loop.
    void press(int id) {
        plat::message_dispatch(plat::Message{setup_dialog, plat::WM_COMMAND, static_cast<uintptr_t>(id), 0});
    }
    // Runs the message loop to its end; returns the exit code it carries.
    static int run_loop() { return setup_run_message_loop(); }
    // The second stage is a separate process that may write its marker after the loop has ended,
    // so this polls for up to 200 * 25 ms = 5 seconds.
    bool second_stage_ran() {
        for (int i = 0; i < 200 && !exists(dir + "/ran"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return exists(dir + "/ran");
    }
    std::string entry() const { return dir + "/config/autostart/DOzudadu.desktop"; }

    std::string dir;
    // One name can be in here twice: the drive letter test sets BL_DRIVE_LETTER again after SetUp.
    // Undoing the newest first brings back the value from before the test.
    std::vector<std::unique_ptr<test_support::ScopedEnv>> env;
};

// Comparing the whole list with this single entry also proves that no second box appeared.
Messages error_box(const char* text) { return {{SETUP_ERROR_CAPTION, text}}; }

TEST_F(SetupTest, TheDialogOpensWithItsTextsAndBothButtonsEnabled) {
    ASSERT_NE(setup_open_dialog(), nullptr);
    EXPECT_EQ(plat::dialog_item_text(setup_dialog, IDC_SETUP_STATUS), SETUP_TEXT_WELCOME);
    EXPECT_EQ(plat::dialog_item_text(setup_dialog, IDOK), "OK");
    EXPECT_EQ(plat::dialog_item_text(setup_dialog, IDCANCEL), "Cancel");
    EXPECT_TRUE(plat::dialog_item_enabled(setup_dialog, IDOK));
    EXPECT_TRUE(plat::dialog_item_enabled(setup_dialog, IDCANCEL));
    press(IDCANCEL);
    EXPECT_EQ(run_loop(), SETUP_EXIT_OK);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SetupTest, ARuntimeFailureShowsTheErrorAndClosesWithAFailureCode) {
    make_second_stage();
    plat::faults_set("ds_create");
    ASSERT_NE(setup_open_dialog(), nullptr);
    press(IDOK);
    EXPECT_FALSE(plat::dialog_item_enabled(setup_dialog, IDOK));
    EXPECT_EQ(run_loop(), SETUP_EXIT_RUNTIME);
    EXPECT_EQ(shown, error_box(SETUP_ERROR_DIRECTX));
    EXPECT_FALSE(exists(dir + "/ran"));
    EXPECT_FALSE(exists(entry()));
}

TEST_F(SetupTest, ARuntimeThatIsThereStartsTheSecondStage) {
    make_second_stage();
    ASSERT_NE(setup_open_dialog(), nullptr);
    press(IDOK);
    EXPECT_EQ(run_loop(), SETUP_EXIT_OK);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(second_stage_ran());
    EXPECT_FALSE(exists(entry()));
}

TEST_F(SetupTest, ASecondStageThatCannotRunIsReported) {
    // Mode 0 stands for no file at all, so that case must come first; the later ones rewrite the
    // same file. 0775 is executable but group-writable and is still refused, and 0644 lacks the
    // execute bits.
    const std::vector<std::pair<const char*, mode_t>> cases = {{"missing", 0}, {"writable", 0775}, {"plain", 0644}};
    for (const auto& [what, mode] : cases) {
        if (mode) make_second_stage(mode);
        setup_reset();
        shown.clear();
        ASSERT_NE(setup_open_dialog(), nullptr);
        press(IDOK);
        EXPECT_EQ(run_loop(), SETUP_EXIT_SECOND_STAGE) << what;
        EXPECT_EQ(shown, error_box(SETUP_ERROR_SECOND_STAGE)) << what;
        EXPECT_FALSE(exists(dir + "/ran")) << what;
    }
}

TEST_F(SetupTest, ARestartWritesTheEntryAndArmsTheRebootButton) {
    make_second_stage();
    plat::faults_set("runtime_restart");
    ASSERT_NE(setup_open_dialog(), nullptr);
    press(IDOK);
    // The first OK only prepares: it writes the entry and relabels the button. The second OK,
    // further down, requests the restart.
    EXPECT_EQ(setup_reboot_armed, 1);
    EXPECT_EQ(plat::dialog_item_text(setup_dialog, IDC_SETUP_STATUS), SETUP_TEXT_MUST_REBOOT);
    EXPECT_EQ(plat::dialog_item_text(setup_dialog, IDOK), SETUP_TEXT_REBOOT_BUTTON);
    EXPECT_TRUE(plat::dialog_item_enabled(setup_dialog, IDOK));
    EXPECT_TRUE(plat::dialog_item_enabled(setup_dialog, IDCANCEL));
    EXPECT_FALSE(exists(dir + "/ran"));  // the second stage waits for the restart
    const std::string text = test_support::read_file(entry());
    // The entry holds the quoted host path, not the drive-letter form, because the desktop session
    // has to run it.
    EXPECT_NE(text.find("Exec=\"" + dir + "/drive/BL_DIRO/SETUP2.EXE\"\n"), std::string::npos) << text;
    EXPECT_FALSE(exists(dir + "/reboots"));
    press(IDOK);
    EXPECT_EQ(run_loop(), SETUP_EXIT_OK);
    EXPECT_EQ(test_support::read_file(dir + "/reboots"), "reboot\n");
    EXPECT_TRUE(shown.empty());
}

TEST_F(SetupTest, CancelAfterThePreparationLeavesTheEntryAndRestartsNothing) {
    make_second_stage();
    plat::faults_set("runtime_restart");
    ASSERT_NE(setup_open_dialog(), nullptr);
    press(IDOK);
    press(IDCANCEL);
    EXPECT_EQ(run_loop(), SETUP_EXIT_OK);
    EXPECT_TRUE(exists(entry()));
    EXPECT_FALSE(exists(dir + "/reboots"));
}

TEST_F(SetupTest, ARefusedRestartAsksForARestartByHand) {
    make_second_stage();
    // The two faults act at different presses: the first turns the first OK into a preparation,
    // the second makes the request of the second OK fail.
    plat::faults_set("runtime_restart,reboot");
    ASSERT_NE(setup_open_dialog(), nullptr);
    press(IDOK);
    press(IDOK);
    EXPECT_EQ(run_loop(), SETUP_EXIT_REBOOT);
    EXPECT_EQ(shown, error_box(SETUP_ERROR_REBOOT));
    EXPECT_TRUE(exists(entry()));  // the second stage still runs at the next login
}

TEST_F(SetupTest, AFailedPreparationShowsItsErrorAndCloses) {
    struct Case {
        const char* name;
        const char* faults;
        const char* expected;
    };
    // The names are more than labels: the loop compares two of them to choose what is on disk, so
    // renaming a case changes what it tests.
    const Case cases[] = {
        {"the autostart folder is a file", "runtime_restart", SETUP_ERROR_PREPARE},
        {"no second stage", "runtime_restart", SETUP_ERROR_PREPARE},
        {"no shell session", "runtime_restart,co_initialize", SETUP_ERROR_COM},
        {"no autostart folder", "runtime_restart,startup_folder", SETUP_ERROR_NO_STARTUP},
    };
    for (const Case& c : cases) {
        std::system(("rm -rf '" + dir + "/config' '" + dir + "/drive/BL_DIRO'").c_str());
        if (std::string(c.name) != "no second stage") make_second_stage();
        if (std::string(c.name) == "the autostart folder is a file") {
            mkdir((dir + "/config").c_str(), 0700);
            // A regular file in place of the folder means that no entry can be created below it.
            std::ofstream(dir + "/config/autostart") << "";
        }
        plat::faults_set(c.faults);
        setup_reset();
        shown.clear();
        ASSERT_NE(setup_open_dialog(), nullptr);
        press(IDOK);
        EXPECT_EQ(run_loop(), SETUP_EXIT_PREPARE) << c.name;
        EXPECT_EQ(shown, error_box(c.expected)) << c.name;
        EXPECT_EQ(setup_reboot_armed, 0) << c.name;
        EXPECT_FALSE(exists(entry())) << c.name;
    }
}

TEST_F(SetupTest, AReadOnlyAutostartFolderFailsThePreparation) {
    make_second_stage();
    mkdir((dir + "/config").c_str(), 0700);
    mkdir((dir + "/config/autostart").c_str(), 0555);
    plat::faults_set("runtime_restart");
    ASSERT_NE(setup_open_dialog(), nullptr);
    {
        // Root ignores the folder's 0555 mode, so that power is dropped for the press alone. The
        // entry must therefore be attempted inside press, not later in the loop.
        const test_support::WithoutWriteOverride as_a_user;
        if (!as_a_user.in_effect()) GTEST_SKIP() << "root's write override cannot be taken away here";
        press(IDOK);
    }
    EXPECT_EQ(run_loop(), SETUP_EXIT_PREPARE);
    EXPECT_EQ(shown, error_box(SETUP_ERROR_PREPARE));
    EXPECT_EQ(setup_reboot_armed, 0);
    EXPECT_FALSE(exists(entry()));
    // Lists hidden names too, so a partly written temporary file would also fail the test.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir + "/config/autostart')\"").c_str()), 0);
    chmod((dir + "/config/autostart").c_str(), 0700);
}

TEST_F(SetupTest, TheSecondStageIsOnTheProgramsOwnDrive) {
    make_second_stage();
    // Must be set before the dialog opens, since the letter is checked right after that. E: still
    // maps to the same drive folder in the entry's path.
    set_env("BL_DRIVE_LETTER", "E");
    plat::faults_set("runtime_restart");
    ASSERT_NE(setup_open_dialog(), nullptr);
    EXPECT_EQ(setup_drive_letter, 'E');
    EXPECT_EQ(setup_second_stage_path(), "E:\\BL_DIRO\\SETUP2.EXE");
    press(IDOK);
    EXPECT_NE(test_support::read_file(entry()).find("Exec=\"" + dir + "/drive/BL_DIRO/SETUP2.EXE\""),
              std::string::npos);
    press(IDCANCEL);
    EXPECT_EQ(run_loop(), SETUP_EXIT_OK);
}

TEST_F(SetupTest, WmSizeCentresTheClientAreaOnTheScreen) {
    ASSERT_NE(setup_open_dialog(), nullptr);
    struct Case {
        int screen_w, screen_h, w, h, x, y;
    };
    // Each position is (screen - client) / 2, rounded toward zero: (1024 - 183) / 2 = 420.5 gives
    // 420, and (320 - 401) / 2 = -40.5 gives -40, where a right shift would give -41.
    const Case cases[] = {
        {640, 480, 250, 100, 195, 190},
        {1024, 768, 183, 81, 420, 343},
        {320, 200, 401, 300, -40, -50},
    };
    for (const Case& c : cases) {
        plat::backend_ops().display_mode_set(c.screen_w, c.screen_h, 16);
        plat::message_dispatch(plat::Message{setup_dialog, plat::WM_SIZE, 0, plat::size_lparam(c.w, c.h)});
        int x = 0, y = 0;
        ASSERT_TRUE(plat::window_position(setup_dialog, &x, &y));
        EXPECT_EQ(x, c.x) << c.screen_w << " " << c.w;
        EXPECT_EQ(y, c.y) << c.screen_h << " " << c.h;
    }
    plat::backend_ops().display_mode_set(1024, 768, 16);  // the headless desktop again
}

TEST_F(SetupTest, ASecondStartBringsTheFirstDialogToTheFront) {
    ASSERT_NE(setup_open_dialog(), nullptr);
    EXPECT_EQ(setup_win_main("", 1), SETUP_EXIT_OK);
    bool asked = false;
    // The request may arrive after setup_win_main has returned, so the queue is polled for up to
    // 200 * 10 ms = 2 seconds. Its size is checked first so that message_get is called only when a
    // message is waiting.
    for (int i = 0; i < 200 && !asked; ++i) {
        while (plat::queue_size() > 0) {
            plat::Message m;
            plat::message_get(&m);
            asked = asked || m.msg == plat::WM_APP_BRING_TO_FRONT;
            plat::message_dispatch(m);
        }
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(asked);
}

TEST_F(SetupTest, TheErrorTextIsBounded) {
    // Longer than the limit by itself, so the cut falls inside the x characters and " and more" is
    // lost. The expected length leaves one byte for the terminator.
    const std::string long_text(1000, 'x');
    setup_show_error("%s and more", long_text.c_str());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, std::string(SETUP_ERROR_TEXT_BYTES - 1, 'x'));
}

}  // namespace
