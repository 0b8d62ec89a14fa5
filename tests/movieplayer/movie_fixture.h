// A movie run on the headless platform without the shell's loop: the mode
// set, a movie written under a temporary drive, the display, sound and AVI
// opened as the start step opens them, and the play step run until it asks
// to quit. Movies are tiny raw pictures (scaled up by the source) whose
// colour names their frame number, with silent IMA ADPCM or PCM sound.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "movieplayer/movie_display.h"
#include "movieplayer/movie_shell.h"
#include "movieplayer/movie_sound.h"
#include "movieplayer/movie_stream.h"
#include "platform/common/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/avi_writer.h"
#include "tests/support/platform_env.h"

namespace movie_test {

using test_support::AviChunk;
using test_support::AviLayout;
using test_support::AviStream;

constexpr int SMALL_W = 16, SMALL_H = 12;
constexpr uint32_t IMA_BLOCK_PCM = 4068;

// Frame k's colour in RGB555, and back from a shown pixel (0x00RRGGBB of a
// 555 display): red and green carry k's two five-bit halves; blue is full.
inline uint16_t frame_colour(int k) { return static_cast<uint16_t>((k & 31) << 10 | ((k >> 5) & 31) << 5 | 31); }
inline int frame_from_pixel(uint32_t xrgb) { return static_cast<int>((xrgb >> 19 & 31) | (xrgb >> 11 & 31) << 5); }

inline AviStream video_stream() {
    AviStream s;
    s.type = "vids";
    s.format = test_support::avi_bitmap_format(SMALL_W, SMALL_H, 16);
    return s;
}

inline AviChunk frame_chunk(int k) {
    return {0, "db", test_support::avi_rgb555_frame(SMALL_W, SMALL_H, [k](int, int) { return frame_colour(k); })};
}

// `frames` pictures and `blocks` IMA blocks, interleaved as an encoder
// would: each frame followed by the sound that plays up to the next one.
inline AviLayout movie(int frames, int blocks, uint32_t initial_frames = 0) {
    AviLayout l;
    if (frames >= 0) l.streams.push_back(video_stream());
    const int audio_stream = frames >= 0 ? 1 : 0;
    if (blocks >= 0) l.streams.push_back(test_support::avi_ima_stream(initial_frames));
    int queued = 0;
    for (int k = 0; k < frames || queued < blocks; ++k) {
        if (k < frames) l.chunks.push_back(frame_chunk(k));
        // Sound up to frame k + 1's time: 1017 frames a block, 1470 a picture.
        while (queued < blocks && queued * 1017 < (k + 1) * 1470) {
            l.chunks.push_back({audio_stream, "wb", test_support::avi_ima_silent_block()});
            ++queued;
        }
    }
    return l;
}

class MovieRun : public ::testing::Test {
protected:
    void SetUp() override {
        plat::faults_set("");
        dir_ = test_support::make_temp_dir("movie_run");
        mkdir((dir_ + "/MOVIES").c_str(), 0755);
        drive_ = std::make_unique<test_support::ScopedEnv>("BL_DRIVE", dir_);
        format_ = std::make_unique<test_support::ScopedEnv>("BL_PIXEL_FORMAT", "555");
        movie_window = nullptr;
        movie_active = 1;
        movie_mode = ModeListEntry{320, 240, 16, LAYOUT_TOP_LEFT, 320, 240, MODE_FLAG_MOVIE, 0};
    }
    void TearDown() override {
        movie_shutdown();
        plat::faults_set("");
    }

    void write(const AviLayout& layout, const std::string& name = "M.AVI") {
        test_support::write_file(dir_ + "/MOVIES/" + name, avi_bytes(layout));
        movie_file_path = "C:\\MOVIES\\" + name;
    }

    // Opens what the start step opens; false at the first failure.
    bool start() {
        return movie_open_display() && movie_open_sound() && movie_open_avi() &&
               movie_current_step() == movie_play_step;
    }

    // Runs play steps until the player asks to quit (or max_steps); each()
    // is called after every step. Returns the steps run.
    int play(int max_steps = 200000, const std::function<void()>& each = nullptr) {
        int steps = 0;
        while (movie_current_step() == movie_play_step && steps < max_steps) {
            movie_run_step();
            ++steps;
            if (each) each();
        }
        return steps;
    }

    int shown_frame() const {
        const plat::headless::CapturedFrame f = plat::headless::last_frame();
        return frame_from_pixel(f.xrgb[static_cast<size_t>(f.width) * 10 + 10]);
    }

    std::string dir_;
    std::unique_ptr<test_support::ScopedEnv> drive_, format_;
};

}  // namespace movie_test
