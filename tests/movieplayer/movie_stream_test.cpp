// Streaming and sync on the headless platform, whose sound plays by the
// virtual clock: ring slots per chunk, the pre-roll, the writer kept ahead
// of the play cursor, the frame-drop rule, the end wait, a device that
// never plays, pausing and a writer that fell behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless_sound.h"
#include "platform/movie.h"
#include "platform/sound.h"
#include "tests/movieplayer/movie_fixture.h"

namespace {

using namespace movie_test;

constexpr uint64_t END_WAIT_BYTES = 44100;         // 500 ms of sound
constexpr uint64_t STEP_SLACK_BYTES = 88200 / 50;  // the last step's wait, at most 20 ms

TEST(MovieSync, FrameTenIsShownAtElapsedNineToElevenAndDroppedFromTwelve) {
    const uint64_t n = 11;  // frame 10, once fetched
    for (uint64_t elapsed = 0; elapsed <= 8; ++elapsed) EXPECT_TRUE(movie_frame_waits(n, elapsed)) << elapsed;
    for (uint64_t elapsed : {9, 10, 11}) {
        EXPECT_FALSE(movie_frame_waits(n, elapsed)) << elapsed;
        EXPECT_TRUE(movie_frame_shown(n, elapsed, false)) << elapsed;
    }
    for (uint64_t elapsed : {12, 13, 100}) {
        EXPECT_FALSE(movie_frame_shown(n, elapsed, false)) << elapsed;
        EXPECT_TRUE(movie_frame_shown(n, elapsed, true)) << elapsed;
    }
    // The first two frames never wait.
    EXPECT_FALSE(movie_frame_waits(1, 0));
    EXPECT_FALSE(movie_frame_waits(2, 0));
    EXPECT_TRUE(movie_frame_waits(3, 0));
}

class MovieStream : public MovieRun {};

TEST_F(MovieStream, PreRollFillsOneSlotPerBlockOfEachChunk) {
    // Chunks of 2, 1, 1, 2 and 2 blocks.
    AviLayout l;
    l.streams = {video_stream(), test_support::avi_ima_stream()};
    l.chunks = {frame_chunk(0)};
    for (uint32_t bytes : {2048u, 1024u, 1024u, 2048u, 2048u}) {
        l.chunks.push_back({1, "wb", test_support::avi_ima_silent_block(bytes)});
    }
    const struct {
        uint32_t initial_frames;
        uint32_t slots;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 8}, {9, 8}};
    for (const auto& c : cases) {
        l.streams[1].initial_frames = c.initial_frames;
        write(l);
        ASSERT_TRUE(start()) << c.initial_frames;
        EXPECT_EQ(movie_ring_written(), uint64_t{c.slots} * IMA_BLOCK_PCM) << c.initial_frames;
        EXPECT_EQ(movie_ring_slot(), c.slots % MOVIE_RING_SLOTS) << c.initial_frames;
        movie_shutdown();
    }
}

TEST_F(MovieStream, APreRollLongerThanTheRingStopsWhereTheRingReaches) {
    write(movie(10, 400, 1000));
    ASSERT_TRUE(start());
    EXPECT_EQ(movie_ring_written(), uint64_t{MOVIE_RING_AHEAD_BYTES});
    EXPECT_FALSE(movie_play.audio_ended);
}

TEST_F(MovieStream, TheFirstFrameIsShownBeforeTheSoundStartsFromSlotZero) {
    write(movie(30, 44));
    ASSERT_TRUE(start());
    EXPECT_FALSE(movie_sound_started());
    movie_run_step();
    EXPECT_EQ(movie_play.frames_shown, 1u);
    EXPECT_EQ(shown_frame(), 0);
    EXPECT_TRUE(movie_sound_started());
    EXPECT_EQ(movie_sound_clock(), 0u);
}

TEST_F(MovieStream, AMoviePlaysInTimeAndEnds500MsAfterBothStreamsRanOut) {
    // 30 frames (2 s) and 44 blocks (2.03 s) of sound.
    write(movie(30, 44));
    ASSERT_TRUE(start());
    uint32_t shown = 0;
    bool writer_in_reach = true, frames_on_time = true;
    play(200000, [&] {
        const uint64_t clock = movie_sound_clock(), written = movie_ring_written();
        writer_in_reach = writer_in_reach && written >= clock && written - clock <= MOVIE_RING_AHEAD_BYTES;
        if (movie_play.frames_shown != shown) {
            shown = movie_play.frames_shown;
            const int k = shown_frame();
            const uint64_t elapsed = clock / MOVIE_BYTES_PER_FRAME;
            // Frame k goes up when the sound has played k - 1 frames' worth.
            frames_on_time = frames_on_time && k == static_cast<int>(shown) - 1 &&
                             elapsed + 1 >= static_cast<uint64_t>(k) && elapsed <= static_cast<uint64_t>(k) + 1;
        }
    });
    EXPECT_TRUE(writer_in_reach);
    EXPECT_TRUE(frames_on_time);
    EXPECT_EQ(movie_current_step(), nullptr);
    EXPECT_EQ(movie_play.frames_shown, 30u);
    EXPECT_EQ(movie_play.frames_dropped, 0u);
    EXPECT_EQ(movie_play.end_flags, MOVIE_END_VIDEO | MOVIE_END_AUDIO);
    EXPECT_EQ(movie_play.audio_end_position, 44u * IMA_BLOCK_PCM);
    const uint64_t end = movie_sound_clock();
    EXPECT_GE(end, movie_play.audio_end_position + END_WAIT_BYTES);
    EXPECT_LE(end, movie_play.audio_end_position + END_WAIT_BYTES + STEP_SLACK_BYTES);
}

TEST_F(MovieStream, WithoutSoundThePicturesKeepTimeAndTheEndFollowsTheLastOne) {
    write(movie(15, -1));
    ASSERT_TRUE(start());
    play();
    EXPECT_EQ(movie_play.frames_shown, 15u);
    EXPECT_EQ(movie_play.frames_dropped, 0u);
    // Frame 14 goes up at 13 frames' worth; the end 500 ms after.
    const uint64_t end = movie_sound_clock();
    EXPECT_GE(end, 13 * MOVIE_BYTES_PER_FRAME + END_WAIT_BYTES);
    EXPECT_LE(end, 14 * MOVIE_BYTES_PER_FRAME + END_WAIT_BYTES + STEP_SLACK_BYTES);
}

TEST_F(MovieStream, WithoutPicturesTheSoundPlaysToItsEnd) {
    for (int frames : {-1, 0}) {
        write(movie(frames, 22));
        ASSERT_TRUE(start()) << frames;
        play();
        EXPECT_EQ(movie_play.frames_shown, 0u) << frames;
        const uint64_t end = movie_sound_clock();
        EXPECT_GE(end, 22 * IMA_BLOCK_PCM + END_WAIT_BYTES) << frames;
        EXPECT_LE(end, 22 * IMA_BLOCK_PCM + END_WAIT_BYTES + STEP_SLACK_BYTES) << frames;
        movie_shutdown();
    }
}

TEST_F(MovieStream, ADeviceThatNeverPlaysFallsBackToASteadyClock) {
    plat::faults_set("ds_play");
    write(movie(30, 44));
    ASSERT_TRUE(start());
    const uint64_t start_ms = plat::headless::clock_ms();
    EXPECT_LT(play(), 200000);
    EXPECT_EQ(movie_play.frames_shown, 30u);
    // All of the sound was queued in its place (the steady clock's readings
    // are not whole sample frames; the ring's room always is).
    EXPECT_EQ(movie_play.audio_end_position, 44u * IMA_BLOCK_PCM);
    EXPECT_EQ(movie_ring_written() % plat::MOVIE_PCM_FRAME_BYTES, 0u);
    // About 2.5 s: the 250 ms before the fall-back are not lost.
    const double seconds = static_cast<double>(plat::headless::clock_ms() - start_ms) / 1000.0;
    EXPECT_NEAR(seconds, 2.03 + 0.5, 0.1);
}

// `frames` pictures with 16-bit stereo 22050 Hz PCM whose every sample
// frame i says where it is: left 1 + i % 30000, right 1 + i / 30000; a
// picture's worth after each picture.
AviLayout counting_movie(int frames) {
    AviLayout l;
    l.streams = {video_stream()};
    AviStream pcm;
    pcm.type = "auds";
    pcm.format = test_support::avi_wave_format(1, 2, 22050, 4, 16);
    l.streams.push_back(pcm);
    for (int k = 0; k < frames; ++k) {
        l.chunks.push_back(frame_chunk(k));
        std::string chunk;
        for (int i = k * 1470; i < (k + 1) * 1470; ++i)
            chunk += test_support::le16(1 + i % 30000) + test_support::le16(1 + i / 30000);
        l.chunks.push_back({1, "wb", chunk});
    }
    return l;
}

// Where the heard sample frame comes from in the movie's sound (-1: silence).
int64_t heard_position(const std::vector<int16_t>& lr, size_t frame) {
    if (lr[2 * frame] == 0) return -1;
    return int64_t{lr[2 * frame + 1] - 1} * 30000 + (lr[2 * frame] - 1);
}

// The device stops for a while in the middle of the movie, as one held up
// by the system: the pictures go on by the steady clock; when the device
// plays again its sound joins the pictures (the stalled part is dropped)
// and plays on whole, in order, also after a stall longer than the ring's
// lead over the cursor.
TEST_F(MovieStream, AfterAStallTheSoundMeetsThePicturesAgainAndPlaysOnWhole) {
    constexpr uint32_t STALL_AT_MS = 1500;
    constexpr size_t SOUND_FRAMES = 60 * 1470;
    for (uint32_t stall_ms : {300u, 600u}) {
        SCOPED_TRACE(stall_ms);
        plat::faults_set("ds_stall:" + std::to_string(STALL_AT_MS) + "+" + std::to_string(stall_ms));
        write(counting_movie(60));
        plat::headless::sound_capture(true);
        ASSERT_TRUE(start());
        EXPECT_LT(play(), 200000);
        const std::vector<int16_t> lr = plat::headless::sound_capture_take();
        plat::headless::sound_capture(false);
        EXPECT_EQ(movie_play.frames_shown + movie_play.frames_dropped, 60u);
        EXPECT_LE(movie_play.frames_dropped, 5u);
        movie_shutdown();

        // Output frame c is device time c / 22050 s; the sound starts at s0.
        size_t s0 = 0;
        while (s0 < lr.size() / 2 && heard_position(lr, s0) < 0) ++s0;
        const size_t stall_from = STALL_AT_MS * 22050 / 1000;
        const size_t stall_to = (STALL_AT_MS + stall_ms) * 22050 / 1000;
        ASSERT_LT(s0, stall_from);
        ASSERT_GE(lr.size() / 2, s0 + SOUND_FRAMES);
        for (size_t c = s0; c < stall_from; ++c) ASSERT_EQ(heard_position(lr, c), int64_t(c - s0)) << c;
        for (size_t c = stall_from; c < stall_to; ++c) ASSERT_EQ(heard_position(lr, c), -1) << c;
        // From its return on the device plays what is due (to a step's
        // time, one flip and a wait); past the next reading that is where
        // the pictures are, to a sample frame or two, and it goes on from
        // there one sample frame at a time to the movie's last.
        for (size_t c = stall_to; c < stall_to + 22050 / 20; ++c) {
            ASSERT_NEAR(static_cast<double>(heard_position(lr, c)), static_cast<double>(c - s0), 22050 / 20) << c;
        }
        const size_t rejoined = stall_to + 22050 / 20;
        EXPECT_NEAR(static_cast<double>(heard_position(lr, rejoined)), static_cast<double>(rejoined - s0), 2.0);
        for (size_t c = rejoined + 1; c < s0 + SOUND_FRAMES - 2; ++c) {
            ASSERT_EQ(heard_position(lr, c), heard_position(lr, c - 1) + 1) << c;
        }
    }
}

TEST_F(MovieStream, WithoutASoundDeviceThePicturesKeepTheWallClockInSilence) {
    plat::faults_set("ds_create");
    write(movie(30, 44));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(start());
    EXPECT_FALSE(plat::ds_exists());
    const uint64_t start_ms = plat::headless::clock_ms();
    std::vector<uint64_t> shown_ms;
    play(200000, [&] {
        if (movie_play.frames_shown > shown_ms.size()) shown_ms.push_back(plat::headless::clock_ms() - start_ms);
    });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string(MOVIE_NO_SOUND_LINE) + "\n");
    EXPECT_EQ(movie_current_step(), nullptr);
    ASSERT_EQ(shown_ms.size(), 30u);
    EXPECT_EQ(movie_play.frames_dropped, 0u);
    // Frame k goes up at k - 1 frames' worth from the first one's flip (33
    // virtual ms), from the start: no stand while a cursor is awaited.
    for (size_t k = 2; k < shown_ms.size(); ++k) {
        const double due = 33.0 + (static_cast<double>(k) - 1.0) * 1000.0 / 15.0;
        EXPECT_NEAR(static_cast<double>(shown_ms[k]), due + 33.0, 12.0) << k;
    }
    // The sound is read and dropped by the clock, so the end comes 500 ms
    // after its end.
    EXPECT_EQ(movie_play.audio_end_position, 44u * IMA_BLOCK_PCM);
    EXPECT_NEAR(static_cast<double>(plat::headless::clock_ms() - start_ms), 33.0 + 2030.0 + 500.0, 40.0);
}

TEST_F(MovieStream, PausedSoundStopsTheClockAndTheMovieGoesOnAfterwards) {
    write(movie(30, 44));
    ASSERT_TRUE(start());
    play(40);
    movie_pause_sound(true);
    const uint64_t clock = movie_sound_clock();
    plat::sleep_ms(3000);  // more than two laps of the ring
    EXPECT_EQ(movie_sound_clock(), clock);
    movie_pause_sound(false);
    plat::sleep_ms(100);
    EXPECT_NEAR(static_cast<double>(movie_sound_clock() - clock), 8820.0, 100.0);
    play();
    EXPECT_EQ(movie_play.frames_shown, 30u);
    EXPECT_EQ(movie_play.frames_dropped, 0u);
    EXPECT_LE(movie_sound_clock(), movie_play.audio_end_position + END_WAIT_BYTES + STEP_SLACK_BYTES);
}

TEST_F(MovieStream, AWriterThatFellBehindSkipsTheLateSoundAndKeepsItsPlace) {
    write(movie(60, 88));
    ASSERT_TRUE(start());
    play(40);
    plat::sleep_ms(2000);  // no steps: the sound plays past all that was queued
    uint64_t behind_by = 0;
    const uint64_t clock = movie_sound_clock();
    if (clock > movie_ring_written()) behind_by = clock - movie_ring_written();
    EXPECT_GT(behind_by, 0u);
    movie_top_up_audio();
    EXPECT_EQ(movie_ring_written(), movie_sound_clock() + MOVIE_RING_AHEAD_BYTES);
    play();
    // The skipped sound kept the later sound at its own time.
    EXPECT_EQ(movie_play.audio_end_position, 88u * IMA_BLOCK_PCM);
    EXPECT_GT(movie_play.frames_dropped, 0u);
}

// A writer that fell behind moves up to the clock by whole 4-byte sample
// frames only, and its room is whole frames, so the sound queued next stays
// frame-aligned (a part-frame move would swap the channels and the bytes of
// every later sample). The device never plays, so after 250 ms the clock is
// the steady one, whose readings need not be whole frames.
TEST_F(MovieStream, AWriterBehindTheSteadyClockMovesByWholeSampleFrames) {
    plat::faults_set("ds_play");
    const struct Case {
        int ms;           // after the sound started
        uint64_t clock;   // ms x 88.2 bytes
        uint64_t writer;  // the clock rounded down to a whole frame
        uint32_t room;    // up to 24 slots (97632 bytes) ahead of the clock, in whole frames
        uint32_t offset;  // where the next block is written in the ring
    } cases[] = {
        {250, 22050, 22048, 97632, 22048}, {255, 22491, 22488, 97632, 22488},   {260, 22932, 22932, 97632, 22932},
        {265, 23373, 23372, 97632, 23372}, {1505, 132741, 132740, 97632, 2564},  // a lap of the ring on
    };
    std::vector<uint8_t> pcm(MOVIE_BLOCK_BYTES);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        ASSERT_EQ(movie_open_sound(), 1);
        movie_queue_audio_block(pcm.data(), MOVIE_BLOCK_BYTES);
        movie_queue_audio_block(pcm.data(), MOVIE_BLOCK_BYTES);
        movie_start_sound();
        plat::sleep_ms(c.ms);
        ASSERT_EQ(movie_sound_clock(), c.clock);
        uint64_t dropped = 0;
        EXPECT_EQ(movie_ring_room(&dropped), c.room);
        EXPECT_EQ(movie_ring_written(), c.writer);
        EXPECT_EQ(dropped, c.writer - 2 * MOVIE_BLOCK_BYTES);
        plat::headless::sound_log(true);
        movie_queue_audio_block(pcm.data(), MOVIE_BLOCK_BYTES);
        // The ring is the device's first buffer.
        const std::vector<std::string> calls = {"lock #1 " + std::to_string(c.offset) + " 4068", "unlock #1 4068 0"};
        EXPECT_EQ(plat::headless::sound_log_take(), calls);
        plat::headless::sound_log(false);
        EXPECT_EQ(movie_ring_written(), c.writer + MOVIE_BLOCK_BYTES);
        movie_close_sound();
    }
}

TEST_F(MovieStream, LateFramesAreDroppedOnlyWhileTheSoundLasts) {
    // Each flip takes 150 virtual ms, longer than a frame's 67: frames fall
    // behind the sound. Once the audio has ended (all read, about a ring's
    // reach before the last of it plays) none is dropped.
    test_support::ScopedEnv slow("BL_FRAME_MS", "150");
    plat::shutdown();
    ASSERT_TRUE(plat::init());
    write(movie(90, 88));
    ASSERT_TRUE(start());
    bool dropped_after_the_end = false;
    uint32_t dropped = 0;
    bool ended_before = false;
    play(200000, [&] {
        if (movie_play.frames_dropped != dropped && ended_before) dropped_after_the_end = true;
        dropped = movie_play.frames_dropped;
        ended_before = movie_play.audio_ended;
    });
    movie_shutdown();
    plat::shutdown();
    unsetenv("BL_FRAME_MS");
    ASSERT_TRUE(plat::init());
    EXPECT_GT(dropped, 0u);
    EXPECT_FALSE(dropped_after_the_end);
    EXPECT_EQ(movie_play.frames_shown + movie_play.frames_dropped, 90u);
}

TEST_F(MovieStream, AnySoundFormatIsQueuedByWhatItConvertsTo) {
    // One second of 11025 Hz unsigned 8-bit mono, in 735-byte chunks.
    AviLayout l;
    l.streams = {video_stream()};
    AviStream pcm;
    pcm.type = "auds";
    pcm.format = test_support::avi_wave_format(1, 1, 11025, 1, 8);
    l.streams.push_back(pcm);
    for (int k = 0; k < 15; ++k) {
        l.chunks.push_back(frame_chunk(k));
        std::string tone;
        for (int i = 0; i < 735; ++i) tone.push_back(static_cast<char>(128 + (i / 20 % 2 ? 60 : -60)));
        l.chunks.push_back({1, "wb", tone});
    }
    write(l);
    ASSERT_TRUE(start());
    play();
    EXPECT_NEAR(static_cast<double>(movie_play.audio_end_position), 88200.0, 16.0);
    EXPECT_EQ(movie_play.frames_shown, 15u);
}

TEST_F(MovieStream, AFailedReadEndsTheSoundAndTheMovieStillEnds) {
    write(movie(30, 44));
    plat::faults_set("read:M.AVI@40");
    ASSERT_TRUE(start());
    EXPECT_LT(play(), 200000);
    EXPECT_TRUE(movie_play.audio_ended);
    EXPECT_LT(movie_play.audio_end_position, 44u * IMA_BLOCK_PCM);
    EXPECT_EQ(movie_current_step(), nullptr);
}

TEST_F(MovieStream, FilesThatCannotBePlayedDoNotOpen) {
    test_support::write_file(dir_ + "/MOVIES/TEXT.AVI", "#EXTM3U\nother.avi\n");
    AviLayout unknown = movie(3, 3);
    unknown.streams[0].format = test_support::avi_bitmap_format(16, 12, 16, 0x21435A58);
    test_support::write_file(dir_ + "/MOVIES/CODEC.AVI", avi_bytes(unknown));
    for (const char* path : {"C:\\MOVIES\\TEXT.AVI", "C:\\MOVIES\\CODEC.AVI", "C:\\MOVIES\\NONE.AVI",
                             "concat:C:\\MOVIES\\TEXT.AVI|C:\\MOVIES\\CODEC.AVI"}) {
        movie_file_path = path;
        ASSERT_TRUE(movie_open_display() && movie_open_sound()) << path;
        EXPECT_EQ(movie_open_avi(), 0) << path;
        movie_shutdown();
    }
}

}  // namespace
