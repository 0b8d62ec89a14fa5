// The SDL backend's message box on SDL's dummy video driver (no display
// needed): a window of the process, answered by its keys, closed by a
// close signal, shown by the window thread for another thread; skipped
// where SDL video cannot start.
#include "platform/sdl/sdl_message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/common/system/close_signal.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_events.h"
#include "tests/support/platform_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::ScopedEnv;

constexpr const char* CAPTION = "Brasslark (Game) Error";
constexpr const char* TEXT = "Cannot read palette record 1 of 'C:\\COLORS.INF'";
constexpr const char* CLASS_NAME = "SdlMessageBoxTestClass";
constexpr int BOX_UP_WAIT_MS = 5000;
constexpr int ANSWER_LIMIT_MS = 3000;  // far above the box's 10 ms look, for a loaded machine

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<uint32_t> received;  // window thread only

intptr_t record_proc(plat::Window*, uint32_t msg, uintptr_t, intptr_t) {
    received.push_back(msg);
    return 0;
}

bool class_registered() {
    static const bool registered = plat::window_register_class(CLASS_NAME, record_proc);
    return registered;
}

// Every test binary runs on the headless backend; these tests stop it, run
// on SDL's dummy video driver and start headless again afterwards.
class SdlMessageBox : public ::testing::Test {
protected:
    std::optional<ScopedEnv> platform_, driver_, windowed_;

    void SetUp() override {
        plat::shutdown();
        platform_.emplace("BL_PLATFORM", "sdl");
        driver_.emplace("SDL_VIDEODRIVER", "dummy");
        windowed_.emplace("BL_WINDOWED", "");
        if (!plat::init()) GTEST_SKIP() << "SDL video cannot start here";
        plat::sdl_message_box_show_unseen_for_test(true);
        received.clear();
    }

    void TearDown() override {
        plat::sdl_message_box_show_unseen_for_test(false);
        plat::shutdown();
        platform_.reset();
        driver_.reset();
        windowed_.reset();
        ASSERT_TRUE(plat::init());
    }
};

bool wait_for_box() {
    const Clock::time_point start = Clock::now();
    while (plat::sdl_message_box_window_id() == 0) {
        if (ms_since(start) > BOX_UP_WAIT_MS) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Another thread does act once a box's window is up.
std::thread when_box_up(std::function<void()> act) {
    return std::thread([act] {
        if (wait_for_box()) act();
    });
}

// A key pressed and let go. SDL calls an event the box took "filtered".
void press(const char* key) {
    const int code = plat::sdl_scancode_from_name(key);
    ASSERT_GT(code, 0) << key;
    plat::sdl_push_key_for_test(code, true);
    plat::sdl_push_key_for_test(code, false);
}

TEST_F(SdlMessageBox, EnterEscAndSpaceAnswerTheBox) {
    for (const char* key : {"Return", "Escape", "Keypad Enter", "Space"}) {
        std::thread answer = when_box_up([key] { press(key); });
        const Clock::time_point start = Clock::now();
        plat::message_box(CAPTION, TEXT);
        const double ms = ms_since(start);
        answer.join();
        EXPECT_LT(ms, ANSWER_LIMIT_MS) << key;
        EXPECT_EQ(plat::sdl_message_box_window_id(), 0u) << key << ": the box's window is gone";
    }
}

TEST_F(SdlMessageBox, ACloseSignalClosesTheBoxAndEveryLaterOne) {
    std::thread signal = when_box_up([] { plat::close_signal_raise_for_test(); });
    const Clock::time_point start = Clock::now();
    plat::message_box(CAPTION, TEXT);
    signal.join();
    EXPECT_LT(ms_since(start), ANSWER_LIMIT_MS);
    EXPECT_EQ(plat::sdl_message_box_window_id(), 0u);
    // The program is ending: a box after the signal does not wait.
    const Clock::time_point later = Clock::now();
    plat::message_box(CAPTION, "No interrupts!");
    EXPECT_LT(ms_since(later), ANSWER_LIMIT_MS / 3);
}

// The game thread's box: the window thread shows it from its waits.
TEST_F(SdlMessageBox, ABoxOfAnotherThreadIsShownByTheWindowThread) {
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::thread game([&] {
        plat::message_box(CAPTION, "Bad mission name 'x'");
        done = true;
    });
    std::thread answer = when_box_up([&] {
        seen = true;
        press("Escape");
    });
    const Clock::time_point start = Clock::now();
    while (!done && ms_since(start) < BOX_UP_WAIT_MS + ANSWER_LIMIT_MS) plat::message_wait(20);
    game.join();
    answer.join();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(done);
    EXPECT_EQ(plat::sdl_message_box_window_id(), 0u);
}

bool wait_for_box_id(const std::function<bool(uint32_t)>& wanted) {
    const Clock::time_point start = Clock::now();
    while (!wanted(plat::sdl_message_box_window_id())) {
        if (ms_since(start) > BOX_UP_WAIT_MS) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The game thread's box while the window thread shows one of its own:
// it comes up over it at once and takes the keys; the box below takes
// nothing meanwhile (its close neither answers it nor reaches the
// program's window); once the upper one is answered the first box is in
// front again and answers in its turn.
TEST_F(SdlMessageBox, ABoxHandedOverWhileTheWindowThreadShowsItsOwnComesUpOverIt) {
    ASSERT_TRUE(class_registered());
    plat::Window* window = plat::window_create(CLASS_NAME, "SDL message box test", 640, 480);
    ASSERT_NE(window, nullptr);
    std::atomic<uint32_t> own{0}, handed{0};
    std::atomic<bool> game_done{false};
    std::atomic<double> game_ms{0};
    std::thread game;
    std::thread answer = when_box_up([&] {
        own = plat::sdl_message_box_window_id();
        game = std::thread([&] {
            const Clock::time_point start = Clock::now();
            plat::message_box(CAPTION, "Bad mission name 'x'");
            game_ms = ms_since(start);
            game_done = true;
        });
        if (wait_for_box_id([&](uint32_t id) { return id != 0 && id != own; })) {
            handed = plat::sdl_message_box_window_id();
            plat::sdl_push_window_close_for_test(own);
            press("Escape");
        }
        wait_for_box_id([&](uint32_t id) { return id == own; });
        const Clock::time_point start = Clock::now();
        while (!game_done && ms_since(start) < BOX_UP_WAIT_MS + ANSWER_LIMIT_MS) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        press("Return");
    });
    plat::message_box(CAPTION, TEXT);
    const bool own_answered_last = game_done;
    answer.join();
    game.join();
    EXPECT_NE(handed.load(), 0u) << "the handed-over box came up";
    EXPECT_NE(handed.load(), own.load());
    EXPECT_TRUE(own_answered_last) << "the box below waited for the one over it";
    EXPECT_LT(game_ms.load(), ANSWER_LIMIT_MS) << "the game thread's box was answered, not given up";
    EXPECT_EQ(plat::sdl_message_box_window_id(), 0u);
    plat::Message m;
    for (int i = 0; i < 10; ++i) {
        while (plat::message_peek(&m)) plat::message_dispatch(m);
    }
    for (uint32_t msg : received) EXPECT_NE(msg, plat::WM_CLOSE);
    plat::window_destroy(window);
}

TEST_F(SdlMessageBox, AHandedOverBoxThatNobodyTakesEndsOnACloseSignal) {
    std::atomic<bool> done{false};
    std::thread game([&] {
        plat::message_box(CAPTION, TEXT);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);  // waiting for the window thread, which does not look
    const Clock::time_point signalled = Clock::now();
    plat::close_signal_raise_for_test();
    game.join();
    EXPECT_LT(ms_since(signalled), ANSWER_LIMIT_MS);
}

// While the box is up the keyboard is the box's: a key meant for the
// program's window does not reach it, then or afterwards.
TEST_F(SdlMessageBox, TheWindowGetsNoKeysWhileTheBoxIsUp) {
    ASSERT_TRUE(class_registered());
    plat::Window* window = plat::window_create(CLASS_NAME, "SDL message box test", 640, 480);
    ASSERT_NE(window, nullptr);
    plat::window_show(window);
    std::thread keys = when_box_up([] {
        press("A");
        press("Return");
    });
    plat::message_box(CAPTION, TEXT);
    keys.join();
    plat::Message m;
    for (int i = 0; i < 10; ++i) {
        while (plat::message_peek(&m)) plat::message_dispatch(m);
    }
    for (uint32_t msg : received) {
        EXPECT_NE(msg, plat::WM_KEYDOWN);
        EXPECT_NE(msg, plat::WM_CHAR);
    }
    plat::window_destroy(window);
}

}  // namespace
