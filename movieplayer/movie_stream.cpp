/*
 * Plays the AVI in small steps timed by the sound clock, which counts bytes played. A step fetches
 * a picture if none is pending, tops up the sound ring, then waits for, shows or drops the
 * picture. Compressed sound is read in chunks, converted, held by the decoder and moved to the
 * ring as room allows, followed by silence once it runs out. movie_open_avi relies on the chosen
 * mode and the opened sound, so both must come first. When both streams have ended and the last
 * sound has played, the shell is asked to quit.
 */
#include "movieplayer/movie_stream.h"

#include <algorithm>
#include <vector>

#include "movieplayer/movie_display.h"
#include "movieplayer/movie_shell.h"
#include "movieplayer/movie_sound.h"
#include "platform/movie.h"
#include "platform/process.h"
#include "platform/trace.h"

MoviePlayState movie_play;

namespace {

// Reads one step may make while topping the ring up (each read is at least
// one block, so the ring fills long before this in a real movie).
constexpr int TOP_UP_READS_MAX = 256;
constexpr uint32_t WAIT_STEP_MS_MAX = 10;
constexpr uint64_t MS_PER_SECOND = 1000;
// The closing wait as sound bytes, 88.2 for each millisecond; multiplying before dividing keeps
// the fraction.
constexpr uint64_t END_WAIT_BYTES = uint64_t{MOVIE_SOUND_BYTES_PER_SECOND} * MOVIE_END_WAIT_MS / MS_PER_SECOND;

plat::MovieFile* avi = nullptr;
plat::MovieFrames* frames = nullptr;
plat::MovieAudio* audio = nullptr;
std::vector<uint8_t> compressed_audio_buffer;
std::vector<uint8_t> pcm_buffer;
plat::MovieFrame pending_frame;
bool frame_pending = false;
bool audio_end_known = false;
uint64_t audio_dropped = 0;  // sound that missed its time, still to be skipped
uint64_t video_end_clock = 0;

void end_audio() {
    if (movie_play.audio_ended) return;
    movie_play.audio_ended = true;
    movie_play.end_flags |= MOVIE_END_AUDIO;
    plat::movie_audio_finish(audio);
}

// Hands converted sound to the ring, as much as there is room for.
void queue_converted(uint32_t* room) {
    while (*room > 0) {
        const uint32_t held = plat::movie_audio_held(audio);
        if (held == 0) return;
        // Late sound is taken and thrown away without using up room, because movie_ring_room has
        // already moved the writer past it. With 4068 bytes dropped and 10000 held, 4068 are
        // discarded and the remaining 5932 may be queued.
        if (audio_dropped > 0) {
            const uint32_t skip = static_cast<uint32_t>(std::min<uint64_t>({audio_dropped, held, pcm_buffer.size()}));
            const uint32_t skipped = plat::movie_audio_take(audio, pcm_buffer.data(), skip);
            // A take that yields nothing gives up the rest of the skip, as the loop would
            // otherwise never end.
            audio_dropped = skipped == 0 ? 0 : audio_dropped - skipped;
            continue;
        }
        // room is at most MOVIE_RING_AHEAD_BYTES, 24 x 4068 = 97632, which is also the size of
        // pcm_buffer.
        const uint32_t n = plat::movie_audio_take(audio, pcm_buffer.data(), std::min<uint32_t>(*room, held));
        if (n == 0) return;
        movie_queue_audio_block(pcm_buffer.data(), n);
        *room -= n;
    }
}

void queue_silence_after_the_end(uint32_t room) {
    // Only the first silence marks where the real sound ends; later calls would move the mark
    // along with the writer and the movie would never finish.
    if (!audio_end_known) {
        movie_play.audio_end_position = movie_ring_written();
        audio_end_known = true;
    }
    movie_queue_silence_block(room);
}

// Sleeps towards the moment the clock reaches target (in steps, so the
// message loop runs in between).
void wait_for_clock(uint64_t target) {
    const uint64_t now = movie_sound_clock();
    // The added 1 rounds up, and a target already passed still sleeps 1 ms. A target 441 bytes
    // away gives 5 + 1 = 6 ms; a whole frame of 5880 bytes gives 67 ms, cut to 10.
    const uint64_t ms = target > now ? (target - now) * MS_PER_SECOND / MOVIE_SOUND_BYTES_PER_SECOND + 1 : 1;
    plat::sleep_ms(static_cast<int>(std::min<uint64_t>(ms, WAIT_STEP_MS_MAX)));
}

void fetch_frame() {
    const bool have = frames && plat::movie_frames_get(frames, movie_play.video_frame_next, &pending_frame);
    // Counted on before the frame is used, so while a frame is pending this is its number starting
    // from 1.
    ++movie_play.video_frame_next;
    if (have) {
        frame_pending = true;
        return;
    }
    movie_play.end_flags |= MOVIE_END_VIDEO;
    video_end_clock = movie_sound_clock();
}

// Both streams have run out: the last sound plays, then MOVIE_END_WAIT_MS.
void play_to_the_end() {
    if (!movie_sound_started()) movie_start_sound();  // a movie without pictures
    // audio_end_position means nothing until the first silence is queued, so the end cannot be
    // worked out before that.
    if (!(movie_play.end_flags & MOVIE_END_AUDIO) || !audio_end_known) {
        wait_for_clock(movie_sound_clock() + 1);
        return;
    }
    const uint64_t end = std::max(video_end_clock, movie_play.audio_end_position) + END_WAIT_BYTES;
    if (movie_sound_clock() < end) {
        wait_for_clock(end);
        return;
    }
    movie_stop_sound();
    movie_request_quit();
}

void show_or_drop(uint64_t n, uint64_t elapsed) {
    frame_pending = false;
    if (movie_frame_shown(n, elapsed, movie_play.audio_ended)) {
        movie_draw_frame(pending_frame);
        ++movie_play.frames_shown;
    } else {
        ++movie_play.frames_dropped;
    }
    // The sound, and with it the clock, starts only after the first frame has been handled, so its
    // decoding and drawing cost no playing time.
    if (n == 1) movie_start_sound();
}

void forget_streams() {
    // The decoders go before the file they were opened from.
    plat::movie_frames_close(frames);
    plat::movie_audio_close(audio);
    plat::movie_file_close(avi);
    frames = nullptr;
    audio = nullptr;
    avi = nullptr;
}

}  // namespace

// A return of 0 may leave the file or a decoder open; movie_close_avi closes them during the
// shutdown that follows.
int movie_open_avi() {
    movie_play = MoviePlayState{};
    frame_pending = false;
    audio_end_known = false;
    audio_dropped = 0;
    video_end_clock = 0;
    avi = plat::movie_file_open(movie_file_path.c_str());
    if (!avi) {
        plat::trace("movie", "\"%s\" could not be opened", movie_file_path.c_str());
        return 0;
    }
    plat::MovieStreamInfo video_info, audio_info;
    if (plat::movie_file_video_info(avi, &video_info)) {
        frames = plat::movie_frames_open(avi, movie_mode.bits_per_pixel);
        if (!frames) {
            plat::trace("movie", "\"%s\": its video cannot be decoded", movie_file_path.c_str());
            return 0;
        }
    }
    // A sound track that cannot be decoded plays as silence.
    if (plat::movie_file_audio_info(avi, &audio_info)) audio = plat::movie_audio_open(avi);
    if (!frames && !audio) {
        plat::trace("movie", "\"%s\" has neither pictures nor sound", movie_file_path.c_str());
        return 0;
    }
    compressed_audio_buffer.assign(std::max(MOVIE_COMPRESSED_CHUNK_BYTES, plat::movie_audio_block_bytes(audio)), 0);
    pcm_buffer.assign(MOVIE_RING_AHEAD_BYTES, 0);
    if (!audio) end_audio();
    uint32_t room = movie_ring_room(nullptr);
    // Queues the sound that the file stores ahead of its first picture, before the clock runs; it
    // stops early when the ring has no room or the sound ends.
    for (uint32_t i = 0; i < audio_info.initial_frames && room > 0 && !movie_play.audio_ended; ++i) {
        movie_read_audio_chunk();
        queue_converted(&room);
    }
    movie_set_step(movie_play_step);
    return 1;
}

void movie_close_avi() {
    forget_streams();
    frame_pending = false;
}

void movie_read_audio_chunk() {
    if (!audio) {
        end_audio();
        return;
    }
    int32_t blocks = 0;
    const int64_t n = plat::movie_audio_read(audio, movie_play.audio_block_next, compressed_audio_buffer.data(),
                                             static_cast<uint32_t>(compressed_audio_buffer.size()), &blocks);
    // No bytes is the end of the audio as much as a failed read is.
    if (n <= 0) {
        end_audio();
        return;
    }
    movie_play.audio_block_next += blocks;
    plat::movie_audio_convert(audio, compressed_audio_buffer.data(), static_cast<uint32_t>(n));
}

void movie_top_up_audio() {
    uint64_t dropped = 0;
    uint32_t room = movie_ring_room(&dropped);
    audio_dropped += dropped;
    for (int reads = 0; room > 0 && reads < TOP_UP_READS_MAX; ++reads) {
        // Held sound goes first, before the end is tested, so whatever the decoder still holds
        // when the stream ends reaches the ring ahead of the silence.
        queue_converted(&room);
        if (room == 0) return;
        if (movie_play.audio_ended) {
            queue_silence_after_the_end(room);
            return;
        }
        movie_read_audio_chunk();
    }
}

void movie_play_step() {
    if (!frame_pending && !(movie_play.end_flags & MOVIE_END_VIDEO)) fetch_frame();
    // Runs before the picture is timed, so the ring is refilled even in steps that only wait.
    movie_top_up_audio();
    if (!frame_pending) {
        play_to_the_end();
        return;
    }
    const uint64_t n = static_cast<uint64_t>(movie_play.video_frame_next);
    // One frame lasts 88200 / 15 = 5880 bytes, so a clock of 88200 gives 15 elapsed frames.
    const uint64_t elapsed = movie_sound_clock() / MOVIE_BYTES_PER_FRAME;
    if (movie_frame_waits(n, elapsed)) {
        // For frame 5 the target is 3 x 5880 = 17640 bytes, or 0.2 seconds of sound. The frame
        // stays pending, so the next step tests it again instead of fetching another.
        wait_for_clock((n - 2) * MOVIE_BYTES_PER_FRAME);
        return;
    }
    show_or_drop(n, elapsed);
}
