// A DirectSound-like sound service: one device at a cooperative level,
// secondary buffers of 8-bit unsigned mono or 16-bit signed stereo PCM at
// 22050 Hz with frequency and volume control, lock (up to two regions,
// wrapping at the buffer's end) and unlock, play once or looping from the
// current position, stop (the position stays), set and read the position,
// status.
//
// Both backends mix every playing buffer with one common mixer into 16-bit
// stereo at 22050 Hz. SDL mixes in its audio callback; headless mixes as
// the virtual clock moves (each call first mixes up to the clock's "now"),
// so play cursors and everything heard are exact and repeatable. BL_AUDIO
// names a WAV file that receives everything mixed; when no device opens it
// gets silence from the attempt to ds_release.
//
// Locks hand out a private copy of the locked bytes; unlock writes them
// back under the mixer's lock, so the game's writes never race the mixer.
// Only one lock per buffer may be open at a time.
//
// Faults: "ds_create" (no device), "ds_buffer" / "ds_buffer@N" (buffer
// creation fails), "ds_lock" / "ds_lock@N" (lock fails), "ds_play" /
// "ds_play@N" (play fails: the buffer stays stopped, as on a device that
// never plays), "ds_stall:AT+FOR" (headless: from AT ms after the device
// was created, for FOR ms, the device plays nothing: cursors stand and the
// output is silent).
#pragma once

#include <cstdint>

namespace plat {

struct Window;
struct SoundBuffer;

enum DsResult : int {
    DS_OK = 0,
    DSERR_GENERIC = 1,
    DSERR_INVALIDPARAM = 2,
    DSERR_INVALIDCALL = 3,
    DSERR_CONTROLUNAVAIL = 4,
    DSERR_NODRIVER = 5,
};

// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;

// Buffer capability flags (the values the classic call used).
constexpr uint32_t DSBCAPS_STATIC = 0x02;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;

constexpr uint32_t DSBPLAY_LOOPING = 0x01;
constexpr uint32_t DSBSTATUS_PLAYING = 0x01;
constexpr uint32_t DSBSTATUS_LOOPING = 0x04;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x02;

// Volume in hundredths of a decibel: 0 full, -10000 silence. Values
// outside this range are rejected and the volume stays as it was.
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBVOLUME_MIN = -10000;
// Frequencies in Hz; 0 goes back to the format's own rate.
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t SOUND_RATE = 22050;

// The classic format record.
struct WaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;
    uint16_t bits_per_sample;
};

// The two formats the mixer plays.
constexpr WaveFormat WAVE_U8_MONO_22050 = {WAVE_FORMAT_PCM, 1, SOUND_RATE, SOUND_RATE, 1, 8};
constexpr WaveFormat WAVE_S16_STEREO_22050 = {WAVE_FORMAT_PCM, 2, SOUND_RATE, SOUND_RATE * 4, 4, 16};

struct SoundBufferDesc {
    uint32_t flags = 0;  // DSBCAPS_*
    uint32_t bytes = 0;  // a whole number of frames, DSBSIZE_MIN..DSBSIZE_MAX
    WaveFormat format = WAVE_U8_MONO_22050;
};

// What a lock hands out: the bytes from the offset to the buffer's end,
// and, when the locked span wraps, the rest from the buffer's start.
struct SoundLock {
    uint8_t* ptr1 = nullptr;
    uint32_t bytes1 = 0;
    uint8_t* ptr2 = nullptr;
    uint32_t bytes2 = 0;
};

// The device. Creating it starts the backend's output; releasing it
// releases every buffer too.
bool ds_create();
bool ds_exists();
DsResult ds_set_cooperative_level(Window* window, uint32_t level);
void ds_release();

// Null on failure (no device, a format other than the two above, a bad
// size, fault "ds_buffer"). A new buffer is stopped at position 0, full
// volume, the format's own frequency, its bytes silent.
SoundBuffer* ds_create_buffer(const SoundBufferDesc& desc);
// Stops and frees the buffer; stale or null handles are ignored.
void sound_buffer_release(SoundBuffer* buffer);

DsResult sound_buffer_lock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, SoundLock* out, uint32_t flags);
// Writes back bytes1 and bytes2 of the regions of the open lock (at most
// what was locked) and closes it.
DsResult sound_buffer_unlock(SoundBuffer* buffer, const SoundLock& lock);

DsResult sound_buffer_play(SoundBuffer* buffer, uint32_t flags);
DsResult sound_buffer_stop(SoundBuffer* buffer);
DsResult sound_buffer_set_position(SoundBuffer* buffer, uint32_t offset);
// The play cursor in bytes; the write cursor is where writing is safe
// again (the play cursor: the mixer takes bytes only as it plays them).
DsResult sound_buffer_get_position(SoundBuffer* buffer, uint32_t* play, uint32_t* write);
DsResult sound_buffer_get_status(SoundBuffer* buffer, uint32_t* status);
DsResult sound_buffer_set_volume(SoundBuffer* buffer, int32_t volume);
DsResult sound_buffer_get_volume(SoundBuffer* buffer, int32_t* volume);
DsResult sound_buffer_set_frequency(SoundBuffer* buffer, uint32_t hz);
DsResult sound_buffer_get_frequency(SoundBuffer* buffer, uint32_t* hz);

}  // namespace plat
