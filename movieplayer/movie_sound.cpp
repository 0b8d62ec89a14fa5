#include "movieplayer/movie_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "movieplayer/movie_clock.h"
#include "movieplayer/movie_shell.h"
#include "platform/movie.h"
#include "platform/sound.h"
#include "platform/time.h"

namespace {

plat::SoundBuffer* ring = nullptr;
uint64_t written = 0;
bool started = false;
bool paused = false;
MovieClock clock;

void write_at_writer(const uint8_t* pcm, uint32_t bytes) {
    if (ring && bytes > 0 && bytes <= MOVIE_RING_BYTES) {
        plat::SoundLock lock;
        const uint32_t offset = static_cast<uint32_t>(written % MOVIE_RING_BYTES);
        if (plat::sound_buffer_lock(ring, offset, bytes, &lock, 0) == plat::DS_OK) {
            if (pcm) {
                std::memcpy(lock.ptr1, pcm, lock.bytes1);
                if (lock.bytes2) std::memcpy(lock.ptr2, pcm + lock.bytes1, lock.bytes2);
            } else {
                std::memset(lock.ptr1, 0, lock.bytes1);
                if (lock.bytes2) std::memset(lock.ptr2, 0, lock.bytes2);
            }
            plat::sound_buffer_unlock(ring, lock);
        }
    }
    written += bytes;
}

}  // namespace

int movie_open_sound() {
    written = 0;
    started = paused = false;
    movie_clock_init(&clock, MOVIE_RING_BYTES, MOVIE_SOUND_BYTES_PER_SECOND, plat::MOVIE_PCM_FRAME_BYTES);
    if (!plat::ds_create()) {
        // Nothing to play the sound on: the pictures keep their time on
        // the steady clock and the sound is read and dropped by it.
        std::fprintf(stderr, "%s\n", MOVIE_NO_SOUND_LINE);
        movie_clock_without_device(&clock);
        return 1;
    }
    plat::ds_set_cooperative_level(movie_window, plat::DSSCL_NORMAL);
    plat::SoundBufferDesc desc;
    desc.bytes = MOVIE_RING_BYTES;
    desc.format = plat::WAVE_S16_STEREO_22050;
    ring = plat::ds_create_buffer(desc);
    return ring ? 1 : 0;
}

void movie_close_sound() {
    if (ring) {
        plat::sound_buffer_stop(ring);
        plat::sound_buffer_release(ring);
        ring = nullptr;
    }
    plat::ds_release();
    started = false;
}

void movie_queue_audio_block(const uint8_t* pcm, uint32_t bytes) { write_at_writer(pcm, bytes); }

void movie_queue_silence_block(uint32_t bytes) { write_at_writer(nullptr, bytes); }

uint64_t movie_ring_written() { return written; }

uint32_t movie_ring_slot() { return static_cast<uint32_t>(written / MOVIE_BLOCK_BYTES % MOVIE_RING_SLOTS); }

uint32_t movie_ring_room(uint64_t* dropped) {
    const uint64_t now = movie_sound_clock();
    // Whole sample frames only: a writer moved by part of a frame would
    // swap the channels or the bytes of every later sample.
    const uint64_t late = now > written ? now - written : 0;
    const uint64_t behind = late / plat::MOVIE_PCM_FRAME_BYTES * plat::MOVIE_PCM_FRAME_BYTES;
    written += behind;
    if (dropped) *dropped = behind;
    // The steady clock's readings are not whole frames either: the room is
    // (a part frame of room would be neither filled nor zero, and the top-up
    // would read on).
    const uint64_t limit = (now + MOVIE_RING_AHEAD_BYTES) / plat::MOVIE_PCM_FRAME_BYTES * plat::MOVIE_PCM_FRAME_BYTES;
    return limit > written ? static_cast<uint32_t>(limit - written) : 0;
}

void movie_start_sound() {
    if (started) return;
    started = true;
    if (ring) {
        plat::sound_buffer_set_position(ring, 0);
        plat::sound_buffer_play(ring, plat::DSBPLAY_LOOPING);
    }
    movie_clock_run(&clock, plat::time_get_ms());
}

bool movie_sound_started() { return started; }

void movie_pause_sound(bool pause) {
    if (!started || pause == paused) return;
    paused = pause;
    if (pause) {
        if (ring) plat::sound_buffer_stop(ring);
        movie_sound_clock();  // the last reading before the clock stands
        movie_clock_pause(&clock, plat::time_get_ms());
    } else {
        if (ring) plat::sound_buffer_play(ring, plat::DSBPLAY_LOOPING);
        movie_clock_run(&clock, plat::time_get_ms());
    }
}

void movie_stop_sound() {
    if (ring) plat::sound_buffer_stop(ring);
    movie_sound_clock();
    movie_clock_pause(&clock, plat::time_get_ms());
}

uint64_t movie_sound_clock() {
    uint32_t cursor = 0;
    const bool have = ring && plat::sound_buffer_get_position(ring, &cursor, nullptr) == plat::DS_OK;
    const uint64_t played = movie_clock_read(&clock, have, cursor, plat::time_get_ms());
    uint32_t offset = 0;
    if (ring && movie_clock_take_seek(&clock, &offset) &&
        plat::sound_buffer_set_position(ring, offset) != plat::DS_OK) {
        movie_clock_seek_failed(&clock, cursor);
    }
    return played;
}
