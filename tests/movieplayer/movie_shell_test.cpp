// The shell's window procedure (the keys that end the movie, activation),
// the mode records read from the registry and the bounded error text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "tests/movieplayer/movie_fixture.h"

namespace {

using namespace movie_test;

// Sends keys, closes and activation to the window procedure, directly or through the platform's
// queue, and reads the outcome from the current step, the queued messages, the sound clock and the
// captured boxes. MovieShell adds a real window to the movie run, and MovieRegistry adds a
// registry file to that. The window, the step and the queue outlive a test, so TearDown clears
// them before the base fixture shuts the movie down.
std::vector<std::pair<std::string, std::string>> boxes;

void capture_box(const char* caption, const char* text) { boxes.emplace_back(caption, text); }

void no_step() {}

class MovieShell : public MovieRun {
protected:
    void SetUp() override {
        MovieRun::SetUp();
        // The static registers the class once per process, while SetUp runs for each test.
        static const bool registered = plat::window_register_class(MOVIE_WINDOW_CLASS, movie_window_proc);
        ASSERT_TRUE(registered);
        movie_window = plat::window_create(MOVIE_WINDOW_CLASS, MOVIE_WINDOW_TITLE, 640, 480);
        ASSERT_NE(movie_window, nullptr);
        boxes.clear();
        plat::message_box_set_hook(capture_box);
    }
    void TearDown() override {
        plat::message_box_set_hook(nullptr);
        // A test that closed the movie has already destroyed the window and set the pointer to
        // null.
        if (movie_window) plat::window_destroy(movie_window);
        movie_window = nullptr;
        // Comes after the destroy so that messages it leaves do not reach the next test's queue.
        drain();
        movie_set_step(nullptr);
        MovieRun::TearDown();
    }
    // Takes the messages off in order without dispatching them. A queued WM_CLOSE is thus seen but
    // not carried out, and the window survives for the next case.
    static std::vector<uint32_t> drain() {
        std::vector<uint32_t> got;
        plat::Message m;
        while (plat::message_peek(&m)) got.push_back(m.msg);
        return got;
    }
    // Calls the procedure directly, past the queue. The 1 is the key's repeat count; the repeat
    // flag marks a key that was already down.
    static intptr_t key(uintptr_t vk, bool repeat) {
        return movie_window_proc(movie_window, plat::WM_KEYDOWN, vk, repeat ? plat::KEY_LPARAM_REPEAT | 1 : 1);
    }
};

TEST_F(MovieShell, EscOrSpaceEndTheMovieButNotTheirRepeatsOrOtherKeys) {
    const struct {
        const char* label;
        uintptr_t vk;
        bool repeat;
        bool quits;
    } cases[] = {{"Esc", plat::VK_ESCAPE, false, true},          {"Space", plat::VK_SPACE, false, true},
                 {"Esc repeated", plat::VK_ESCAPE, true, false}, {"Space repeated", plat::VK_SPACE, true, false},
                 {"Enter", plat::VK_RETURN, false, false},       {"P", 'P', false, false}};
    for (const auto& c : cases) {
        drain();
        // A step is set for each case, so a null step afterwards can only come from the key.
        movie_set_step(no_step);
        key(c.vk, c.repeat);
        EXPECT_EQ(movie_current_step() == nullptr, c.quits) << c.label;
        const std::vector<uint32_t> queued = drain();
        // A quitting key must queue exactly one WM_CLOSE and nothing else.
        EXPECT_EQ(queued == std::vector<uint32_t>{plat::WM_CLOSE}, c.quits) << c.label;
    }
}

TEST_F(MovieShell, TheCloseShutsEverythingAndQuits) {
    write(movie(5, 5));
    ASSERT_TRUE(start());
    movie_window_proc(movie_window, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(movie_window, nullptr);
    EXPECT_EQ(movie_primary, nullptr);
    EXPECT_FALSE(plat::ds_exists());
    EXPECT_EQ(movie_current_step(), nullptr);
    // The closing call leaves just WM_QUIT in the queue, which is what ends a message loop.
    EXPECT_EQ(drain(), (std::vector<uint32_t>{plat::WM_QUIT}));
}

TEST_F(MovieShell, DeactivationPausesTheSoundAndActivationGoesOn) {
    // The 44 blocks hold 44 * 1017 = 44748 sound frames, just over the 30 * 1470 = 44100 that the
    // pictures last.
    write(movie(30, 44));
    ASSERT_TRUE(start());
    play(10);
    ASSERT_TRUE(movie_sound_started());
    movie_window_proc(movie_window, plat::WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(movie_active, 0);
    const uint64_t clock = movie_sound_clock();
    plat::sleep_ms(2000);
    EXPECT_EQ(movie_sound_clock(), clock);
    movie_window_proc(movie_window, plat::WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(movie_active, 1);
    plat::sleep_ms(200);
    EXPECT_GT(movie_sound_clock(), clock);
}

// The scripted focus events come through the platform as WM_ACTIVATEAPP;
// the cursor, hidden over the playing movie, shows while the player is in
// the background.
TEST_F(MovieShell, TheCursorShowsOnlyWhileThePlayerIsInTheBackground) {
    write(movie(30, 44));
    ASSERT_TRUE(start());
    play(5);
    plat::cursor_show(false);  // as the player starts
    // The cases run in order, each from the state the last one left. Going round twice would
    // reveal a show or hide too many.
    const struct {
        const char* script;
        int active;
        bool cursor;
    } cases[] = {{"0 deactivate\n", 0, true},
                 {"0 activate\n", 1, false},
                 {"0 deactivate\n", 0, true},
                 {"0 activate\n", 1, false}};
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(plat::headless::input_script_set(c.script, &error)) << error;
        plat::message_wait(2 * 16);
        plat::Message m;
        while (plat::message_peek(&m)) plat::message_dispatch(m);
        EXPECT_EQ(movie_active, c.active) << c.script;
        EXPECT_EQ(plat::headless::cursor_shown(), c.cursor) << c.script;
    }
    std::string none;
    plat::headless::input_script_set("", &none);
}

class MovieRegistry : public MovieShell {
protected:
    // May be called repeatedly: the path stays the same, so later calls replace the file and the
    // variable is set only once.
    void write_registry(const std::string& values) {
        const std::string path = dir_ + "/registry.reg";
        test_support::write_file(path,
                                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Brasslark Vellicor]\n" + values);
        if (!reg_) reg_ = std::make_unique<test_support::ScopedEnv>("BL_REGISTRY", path);
    }
    static std::string mode_list(int movie_row, int bits) {
        std::string hex;
        for (int m = 0; m < MODE_LIST_ENTRIES; ++m) {
            // One record is eight 32-bit words: the picture's size, depth, layout, the screen's
            // size, flags and a zero.
            const int32_t words[8] = {320, 240, bits, LAYOUT_CENTRED, 640, 480, m == movie_row ? MODE_FLAG_MOVIE : 0,
                                      0};
            for (int32_t w : words) {
                // The bytes go out lowest first, as the registry's binary data holds them: 640 is
                // 0x280 and becomes 80,02,00,00.
                for (int b = 0; b < 4; ++b) {
                    char two[4];
                    std::snprintf(two, sizeof two, "%02x", static_cast<uint32_t>(w) >> (8 * b) & 0xFF);
                    hex += (hex.empty() ? "" : ",") + std::string(two);
                }
            }
        }
        return "\"ModeList\"=hex:" + hex + "\n";
    }
    std::unique_ptr<test_support::ScopedEnv> reg_;
};

TEST_F(MovieRegistry, ModesComeFromTheRegistryAndUnreadableValuesSaySo) {
    // Mode 9 maps to row 8, which has no flag here, so the search moves down to row 7.
    write_registry(mode_list(7, 8) + "\"ModeNum\"=dword:00000009\n");
    ASSERT_EQ(movie_select_mode(), 1);
    EXPECT_EQ(movie_mode.bits_per_pixel, 8);
    EXPECT_EQ(movie_mode.layout, LAYOUT_CENTRED);
    EXPECT_TRUE(boxes.empty());
    const std::string list = mode_list(7, 8);
    // Each case spoils one thing. The short list loses its last four characters, a comma, two
    // digits and the newline, so it is one byte short. A flag on row 3 reads well but offers no
    // movie mode, so the selection fails without a box.
    const struct {
        const char* label;
        std::string values;
        bool message;
    } cases[] = {
        {"no ModeNum", list, true},
        {"no ModeList", "\"ModeNum\"=dword:00000001\n", true},
        {"a short ModeList", list.substr(0, list.size() - 4) + "\n\"ModeNum\"=dword:00000001\n", true},
        {"ModeNum as text", list + "\"ModeNum\"=\"1\"\n", true},
        {"no movie mode", mode_list(3, 8) + "\"ModeNum\"=dword:00000001\n", false},
    };
    for (const auto& c : cases) {
        boxes.clear();
        write_registry(c.values);
        EXPECT_EQ(movie_select_mode(), 0) << c.label;
        if (c.message) {
            // Fatal, because the lines below index the first box.
            ASSERT_EQ(boxes.size(), 1u) << c.label;
            EXPECT_EQ(boxes[0].first, "Brasslark (Movie Player) Error");
            EXPECT_EQ(boxes[0].second, "Cannot read data from registry!");
        } else {
            EXPECT_TRUE(boxes.empty()) << c.label;
        }
    }
}

TEST_F(MovieShell, TheErrorTextIsCutToItsBuffer) {
    movie_show_error("%s and %d", std::string(1000, 'x').c_str(), 42);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, MOVIE_ERROR_CAPTION);
    // One byte of the buffer goes to the terminator. The x's alone fill the rest, so the number
    // after them is cut off.
    EXPECT_EQ(boxes[0].second, std::string(MOVIE_ERROR_TEXT_BYTES - 1, 'x'));
}

}  // namespace
