// Movie streaming and sync: the AVI file opened through the platform's
// movie source, its frames fetched in order and shown against the sound
// clock at MOVIE_FRAMES_PER_SECOND, its sound read by block, converted and
// kept ahead in the ring, and the end of playback.
//
// Frame k (n = k + 1 once fetched) waits until the sound has played k - 1
// frames' worth (elapsed + 2 >= n) and is shown unless the sound is already
// k + 2 or more frames' worth ahead (n < elapsed); once the audio has ended
// no frame is dropped. The wait goes back to the message loop between
// looks at the clock, so messages are handled while a frame waits.
#pragma once

#include <cstdint>

constexpr uint32_t MOVIE_END_VIDEO = 1;
constexpr uint32_t MOVIE_END_AUDIO = 2;
constexpr uint32_t MOVIE_END_WAIT_MS = 500;
constexpr uint32_t MOVIE_COMPRESSED_CHUNK_BYTES = 2048;

// The play state, for the tests.
struct MoviePlayState {
    int32_t video_frame_next = 0;
    int64_t audio_block_next = 0;
    bool audio_ended = false;
    uint32_t end_flags = 0;
    uint32_t frames_shown = 0;
    uint32_t frames_dropped = 0;
    uint64_t audio_end_position = 0;  // the writer where the sound ran out
};
extern MoviePlayState movie_play;

int movie_open_avi();
void movie_close_avi();
// One read of the audio stream: as many whole blocks as the chunk holding
// the next one has (at most MOVIE_COMPRESSED_CHUNK_BYTES, at least one
// block), converted into the converter's store. A failed or empty read
// ends the audio.
void movie_read_audio_chunk();
// Keeps the ring ahead of the clock: the converted sound first, more
// chunks as needed, silence once the audio has ended.
void movie_top_up_audio();
void movie_play_step();

// The sync rules: whether frame n (counted from 1) still waits at this
// elapsed count, and whether it is shown or dropped.
constexpr bool movie_frame_waits(uint64_t n, uint64_t elapsed) { return elapsed + 2 < n; }
constexpr bool movie_frame_shown(uint64_t n, uint64_t elapsed, bool audio_ended) { return audio_ended || n >= elapsed; }
