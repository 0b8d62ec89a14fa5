// The idle frame's Esc: it skips the monitor clip that is playing (the
// video stops, the skip effect plays, the sound stream goes silent and the
// next clip may start), but only while the clip still has chunks to play;
// otherwise the new press is left as it was. Run on the headless display
// and sound device, with clips from a memory clip file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/config/config.h"
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/input/input.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "game/game_main.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "render/image/ccb.h"
#include "render/video/video.h"
#include "tests/support/cockpit_fixture.h"
#include "tests/support/effects_heard.h"
#include "tests/support/mission_fixture.h"

namespace {

constexpr char CLIP_PATH[] = "\\BL_DIRO\\MISSIONS\\TEST.STR";
constexpr int COUNTDOWN_DONE = 5;  // the mission-start countdown has run
constexpr uint8_t ESC_PRESSED = KEY_HELD | KEY_NEW_PRESS;
// Virtual time that takes the stream's play cursor exactly 3 blocks on.
constexpr int MS_THREE_BLOCKS = 200;

// A clip of n pictures, each before its sound block.
Bytes long_clip(int n, uint16_t colour, uint8_t sound) {
    ClipWriter c(static_cast<uint32_t>(n), static_cast<uint32_t>(n), static_cast<uint32_t>(2 * n));
    for (int k = 0; k < n; ++k) c.picture(colour).sound(sound);
    return c.end().bytes;
}

std::vector<uint8_t> stream_contents() {
    plat::SoundLock lock;
    std::vector<uint8_t> out;
    if (plat::sound_buffer_lock(sound_stream_buffer(), 0, 0, &lock, plat::DSBLOCK_ENTIREBUFFER) != plat::DS_OK)
        return out;
    out.assign(lock.ptr1, lock.ptr1 + lock.bytes1);
    lock.bytes1 = 0;
    plat::sound_buffer_unlock(sound_stream_buffer(), lock);
    return out;
}

void stream_fill(uint8_t value) {
    plat::SoundLock lock;
    ASSERT_EQ(plat::sound_buffer_lock(sound_stream_buffer(), 0, 0, &lock, plat::DSBLOCK_ENTIREBUFFER), plat::DS_OK);
    std::fill(lock.ptr1, lock.ptr1 + lock.bytes1, value);
    plat::sound_buffer_unlock(sound_stream_buffer(), lock);
}

uint32_t stream_status() {
    uint32_t s = 0;
    plat::sound_buffer_get_status(sound_stream_buffer(), &s);
    return s;
}

class IdleFrame : public ::testing::Test {
protected:
    void SetUp() override {
        engine_fixture_reset();
        app_active = 1;
        quit_requested = 0;
        mode_ = ModeListEntry{640, 480, 16, LAYOUT_TOP_LEFT, 640, 480, MODE_FLAG_DRAW_TO_BACK, 0};
        current_mode = &mode_;
        ASSERT_EQ(canvas_open_display(), 1);
        countdown_step = COUNTDOWN_DONE;  // its effect would be heard too
        KeyStateTable[KEY_SCAN_ESC] = 0;
        // A first frame, before the sound device, settles the cockpit on
        // its panel (that switch plays an effect of its own).
        idle_frame();
        effects_ = std::make_unique<EffectsHeard>();
        ASSERT_NE(sound_stream_buffer(), nullptr);
    }
    void TearDown() override {
        KeyStateTable[KEY_SCAN_ESC] = 0;
        countdown_step = 0;
        countdown_elapsed_us = 0;
        effects_.reset();
        canvas_close();
        canvas_close_display();
        current_mode = &mode_list[0];
        engine_fixture_teardown();
    }

    static void open(const std::vector<Bytes>& clips) {
        memfs_add(CLIP_PATH, clip_file(clips));
        ASSERT_TRUE(clip_file_open(CLIP_PATH));
        for (size_t k = 0; k < clips.size(); ++k) clip_queue_next();
    }
    // What the record reader does: the first queued clip starts.
    static void start_next() {
        ASSERT_EQ(clip_start_queued(), 1);
        video_start();
    }
    // The play cursor moves 3 blocks on and the pump fills them from the clip.
    static void play_three_blocks() {
        plat::headless::advance_ms(MS_THREE_BLOCKS);
        sound_pump_stream();
    }

    ModeListEntry mode_{};
    std::unique_ptr<EffectsHeard> effects_;
};

TEST_F(IdleFrame, EscSkipsTheClipThatIsPlaying) {
    open({long_clip(20, 0x0700, 0xA7), long_clip(10, 0x0015, 0xB8)});
    start_next();
    play_three_blocks();
    ASSERT_GT(video_chunks_left(), 0);
    ASSERT_NE(clip_current_picture(), nullptr);
    const std::vector<uint8_t> before = stream_contents();
    ASSERT_EQ(before[700], 0xA7);  // the clip's sound is in the stream
    effects_->take();

    KeyStateTable[KEY_SCAN_ESC] = ESC_PRESSED;
    idle_frame();

    EXPECT_EQ(KeyStateTable[KEY_SCAN_ESC].load(), KEY_HELD);  // the press is used up, the key still down
    EXPECT_FALSE(video_is_active());
    EXPECT_EQ(video_chunks_left(), 0);
    EXPECT_FALSE(clip_is_reading());
    EXPECT_EQ(clip_current_picture(), nullptr);  // the monitor stops showing it at once
    EXPECT_EQ(effects_->take(), std::vector<int>{CLIP_SKIP_SOUND});
    EXPECT_EQ(stream_contents(), std::vector<uint8_t>(STREAM_BUFFER_BYTES, SOUND_SILENCE));
    EXPECT_EQ(stream_status(), plat::DSBSTATUS_PLAYING | plat::DSBSTATUS_LOOPING);

    // Nothing holds the queue back: the next idle frame starts the next clip.
    ASSERT_EQ(clip_queue_count(), 1);
    idle_frame();
    EXPECT_TRUE(video_is_active());
    EXPECT_EQ(clip_queue_count(), 0);
    play_three_blocks();
    ASSERT_NE(clip_current_picture(), nullptr);
    EXPECT_EQ(static_cast<const uint16_t*>(clip_current_picture()->pixels)[0], 0x0015);  // blue: the same in 565
    EXPECT_TRUE(effects_->take().empty());
}

// Without chunks left to play there is nothing to skip: the new press stays
// for whoever reads it next, no effect plays and the stream keeps its sound.
TEST_F(IdleFrame, EscLeavesEverythingAloneWithoutChunksLeft) {
    const struct Case {
        const char* what;
        uint8_t esc;
        std::function<void()> prepare;
        bool active;       // the video state afterwards
        bool chunks_left;  // the clip has chunks still to play
    } cases[] = {
        {"no clip", ESC_PRESSED, [] {}, false, false},
        {"a clip started whose head is not read yet", ESC_PRESSED,
         [] {
             open({long_clip(4, 0x0100, 0x91)});
             start_next();
         },
         true, false},
        {"a clip whose chunks have all played before its end tag", ESC_PRESSED,
         [] {
             open({ClipWriter(1, 1, 2).picture(0x0200).sound(0x92).end().bytes});
             start_next();
             uint8_t block[STREAM_BLOCK_BYTES];
             clip_fill_audio(block);
         },
         true, false},
        {"Esc held, not newly pressed, during a clip", KEY_HELD,
         [] {
             open({long_clip(20, 0x0300, 0x93)});
             start_next();
             uint8_t block[STREAM_BLOCK_BYTES];
             clip_fill_audio(block);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.prepare();
        const int chunks = video_chunks_left();
        ASSERT_EQ(chunks > 0, c.chunks_left);
        stream_fill(0x11);
        effects_->take();
        KeyStateTable[KEY_SCAN_ESC] = c.esc;
        idle_frame();
        EXPECT_EQ(KeyStateTable[KEY_SCAN_ESC].load(), c.esc);
        EXPECT_EQ(video_is_active(), c.active);
        EXPECT_EQ(video_chunks_left(), chunks);
        EXPECT_TRUE(effects_->take().empty());
        const std::vector<uint8_t> after = stream_contents();
        ASSERT_EQ(after.size(), static_cast<size_t>(STREAM_BUFFER_BYTES));
        EXPECT_EQ(after[0], 0x11);
        EXPECT_EQ(after[STREAM_BUFFER_BYTES - 1], 0x11);
    }
}

}  // namespace
