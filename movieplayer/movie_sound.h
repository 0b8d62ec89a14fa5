// The movie's sound: one looping 16-bit stereo 22050 Hz buffer used as a
// ring of MOVIE_RING_SLOTS slots of MOVIE_BLOCK_BYTES, and its play cursor
// as the movie's clock. Without any sound device there is no ring: the
// clock is the steady one and the sound is dropped as it falls due.
//
// The writer is the count of bytes queued since the ring was made; byte b
// of the movie's sound sits at b modulo the ring and plays when the clock
// reaches b, so picture and sound keep together whatever the chunk sizes.
// The writer is kept ahead of the clock, never more than
// MOVIE_RING_AHEAD_SLOTS (so it never overtakes what has not played yet);
// if it ever falls behind, it moves up to the clock and the sound that
// missed its time is dropped.
#pragma once

#include <cstdint>

constexpr uint32_t MOVIE_RING_SLOTS = 32;
constexpr uint32_t MOVIE_BLOCK_BYTES = 4068;  // one 1024-byte ADPCM block: 1017 sample frames
constexpr uint32_t MOVIE_RING_BYTES = MOVIE_RING_SLOTS * MOVIE_BLOCK_BYTES;
constexpr uint32_t MOVIE_RING_AHEAD_SLOTS = 24;
constexpr uint32_t MOVIE_RING_AHEAD_BYTES = MOVIE_RING_AHEAD_SLOTS * MOVIE_BLOCK_BYTES;
constexpr uint32_t MOVIE_SOUND_BYTES_PER_SECOND = 88200;
constexpr uint32_t MOVIE_FRAMES_PER_SECOND = 15;
constexpr uint32_t MOVIE_BYTES_PER_FRAME = MOVIE_SOUND_BYTES_PER_SECOND / MOVIE_FRAMES_PER_SECOND;
// Said once on standard error when no sound device opens at all.
constexpr const char* MOVIE_NO_SOUND_LINE = "no sound device: the movie plays in silence";

// 1 with the ring, or with no device at all (the movie then plays in
// silence on the steady clock); 0 when the device opened but refused the
// ring's buffer.
int movie_open_sound();
void movie_close_sound();

// Writes PCM (or zeros) at the writer and moves it on by the bytes given,
// also when the slot's lock fails (the ring keeps what it held there).
void movie_queue_audio_block(const uint8_t* pcm, uint32_t bytes);
void movie_queue_silence_block(uint32_t bytes);

// The writer in bytes, and the slot it is in (0..31).
uint64_t movie_ring_written();
uint32_t movie_ring_slot();
// Bytes that may be queued now without passing MOVIE_RING_AHEAD_SLOTS ahead
// of the clock. A writer that has fallen behind the clock is first moved up
// to it; *dropped (if given) gets the bytes it skipped.
uint32_t movie_ring_room(uint64_t* dropped);

// Starts the buffer looping from slot 0 (after the first frame is shown).
void movie_start_sound();
bool movie_sound_started();
// Stops the sound while the program is inactive and starts it again.
void movie_pause_sound(bool paused);
void movie_stop_sound();
// Bytes of sound played: 0 until the sound starts.
uint64_t movie_sound_clock();
