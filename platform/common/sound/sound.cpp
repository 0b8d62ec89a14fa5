// The sound service: device, buffers and their controls, shared by both
// backends. Everything is guarded by one mutex, which the backends also
// hold while they mix.
#include "platform/sound.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/faults.h"
#include "platform/common/sound/sound_backend.h"
#include "platform/common/sound/sound_mixer.h"
#include "platform/common/sound/sound_tap.h"
#include "platform/headless_sound.h"
#include "platform/platform.h"
#include "platform/time.h"

namespace plat {

// One buffer's samples and its mixing state. voice.data points into data, so data must keep its
// size and storage after creation. volume and frequency hold the values as set, for the getters;
// voice holds the gain and step derived from them.
struct SoundBuffer {
    uint32_t serial = 0;
    uint32_t flags = 0;
    WaveFormat format{};
    std::vector<uint8_t> data;
    MixVoice voice;
    int32_t volume = DSBVOLUME_MAX;
    uint32_t frequency = SOUND_RATE;
    bool locked = false;
    // The locked range: lock_bytes1 from lock_offset towards the end, then lock_bytes2 wrapped
    // round to the start of data.
    uint32_t lock_offset = 0;
    uint32_t lock_bytes1 = 0;
    uint32_t lock_bytes2 = 0;
    // What a locker writes to; the mixer goes on playing data unchanged until the unlock copies it
    // over.
    std::vector<uint8_t> staging;
};

namespace {

// Sizes the stack arrays of sound_mix_locked, so a longer request is mixed in pieces.
constexpr int MIX_CHUNK_FRAMES = 1024;
constexpr uint64_t MS_PER_SECOND = 1000;

// Where both mutexes are needed, device_mutex is taken first and this one inside it.
std::mutex service_mutex;
std::mutex device_mutex;               // orders creating and releasing; the mixer never takes it
const SoundBackendOps* ops = nullptr;  // set while the device exists
// Owns the buffers; free_buffer is where they are deleted.
std::vector<SoundBuffer*> buffers;     // creation order: the mixing order
// Restarts at 1 with each new device, so log lines number buffers per device.
uint32_t next_serial = 1;
bool logging = false;
std::vector<std::string> log_lines;

const SoundBackendOps* override_ops = nullptr;

// BL_AUDIO is written whether or not a device opens: without one it gets
// silence for the time from the first attempt to ds_release, so its
// length is always the time the program had asked for sound.
bool silent_capture = false;
uint32_t silent_since_ms = 0;

// Needs the service lock for override_ops. Only ds_create asks, so a running device keeps the
// backend it started with.
const SoundBackendOps& chosen_backend() {
    if (override_ops) return *override_ops;
    return backend() == Backend::Sdl ? SDL_SOUND : HEADLESS_SOUND;
}

void log_call(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_call(const char* format, ...) {
    if (!logging) return;
    // Longer lines are cut to 127 characters. Callers hold the service lock, which guards
    // log_lines.
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log_lines.emplace_back(line);
}

// A live buffer of the device, or null for a stale or null handle.
SoundBuffer* live(SoundBuffer* b) {
    if (!b || !ops) return nullptr;
    // The handle is compared as an address only and not dereferenced before it is found, so a
    // released one can be looked up.
    return std::find(buffers.begin(), buffers.end(), b) != buffers.end() ? b : nullptr;
}

// Accepts 8-bit mono and 16-bit stereo PCM at SOUND_RATE, and only when the derived fields (block
// size, bytes per second) agree with the rest.
bool format_supported(const WaveFormat& f) {
    if (f.format_tag != WAVE_FORMAT_PCM || f.samples_per_sec != SOUND_RATE) return false;
    const bool mono8 = f.channels == 1 && f.bits_per_sample == 8 && f.block_align == 1;
    const bool stereo16 = f.channels == 2 && f.bits_per_sample == 16 && f.block_align == 4;
    return (mono8 || stereo16) && f.avg_bytes_per_sec == f.samples_per_sec * f.block_align;
}

void free_buffer(SoundBuffer* b) {
    buffers.erase(std::remove(buffers.begin(), buffers.end(), b), buffers.end());
    delete b;
}

// False covers both no path given and a path that could not be opened; only the second is
// reported. Sound works without a capture either way.
bool capture_open() {
    const char* wav_path = std::getenv("BL_AUDIO");
    if (!wav_path || !*wav_path) return false;
    std::string why;
    if (tap_open_wav(wav_path, &why)) return true;
    std::fprintf(stderr, "the sound capture %s %s: no sound is written to it\n", wav_path, why.c_str());
    return false;
}

// The silence since the attempt that found no device (service lock held).
void silent_capture_catch_up() {
    const uint32_t now = time_get_ms();
    // The unsigned difference stays right across one wrap of the millisecond counter, and the
    // product is 64-bit so that a long wait does not overflow. 250 ms gives a quarter of
    // SOUND_RATE, rounded down.
    const uint64_t frames = uint64_t{now - silent_since_ms} * SOUND_RATE / MS_PER_SECOND;
    silent_since_ms = now;
    for (uint64_t done = 0; done < frames;) {
        // 2500 frames go out as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min<uint64_t>(frames - done, MIX_CHUNK_FRAMES));
        tap_write(nullptr, n);
        done += static_cast<uint64_t>(n);
    }
}

void no_device_found() {
    std::lock_guard<std::mutex> lock(service_mutex);
    // Further failed attempts keep the first start time; restarting it would lose the silence in
    // between. If the capture could not be opened, the next attempt tries again.
    if (silent_capture) return;
    silent_capture = capture_open();
    silent_since_ms = time_get_ms();
}

// Locks the service and, headless, mixes up to now.
struct ServiceLock {
    // A member is initialised before the constructor's body runs, so catch_up is called with the
    // mutex already held. Mixing first makes the operation that follows take effect from now on,
    // not on frames already due.
    std::lock_guard<std::mutex> guard{service_mutex};
    ServiceLock() {
        if (ops) ops->catch_up();
    }
};

}  // namespace

void sound_backend_override(const SoundBackendOps* chosen) {
    std::lock_guard<std::mutex> lock(service_mutex);
    override_ops = chosen;
}

std::mutex& sound_service_mutex() { return service_mutex; }

void sound_stall_locked(int frames) { tap_write(nullptr, frames); }

void sound_mix_locked(int16_t* out, int frames) {
    int32_t acc[2 * MIX_CHUNK_FRAMES];
    int16_t chunk[2 * MIX_CHUNK_FRAMES];
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, MIX_CHUNK_FRAMES);
        // Asked again for each chunk, since a one-shot may have ended in the one before.
        bool any = false;
        for (SoundBuffer* b : buffers) any = any || b->voice.playing;
        // With nothing playing and nobody recording, zeros are enough. An active tap takes the
        // full path, so that it receives the silence too.
        if (!any && !tap_active()) {
            if (out) std::memset(out + 2 * done, 0, sizeof(int16_t) * 2 * static_cast<size_t>(n));
            done += n;
            continue;
        }
        std::memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
        // Voices are summed in 32 bits and clipped once at the end: two samples of 20000 make
        // 40000, which comes out as 32767.
        for (SoundBuffer* b : buffers) mix_voice(&b->voice, acc, n);
        // Without an output the samples still land in chunk, so the tap gets them and the voices
        // move on.
        int16_t* dst = out ? out + 2 * done : chunk;
        mix_clip(acc, dst, n);
        tap_write(dst, n);
        done += n;
    }
}

// Returns true at once when a device exists. device_mutex is held throughout, so two threads
// cannot both start a backend while the service lock is free.
bool ds_create() {
    std::lock_guard<std::mutex> device(device_mutex);
    const SoundBackendOps* chosen;
    {
        std::lock_guard<std::mutex> lock(service_mutex);
        if (ops) return true;
        chosen = &chosen_backend();
    }
    // Without the service lock: SDL's callback takes it under SDL's own.
    if (fault_hit("ds_create") || !chosen->start()) {
        no_device_found();
        return false;
    }
    std::lock_guard<std::mutex> lock(service_mutex);
    // Set only after a successful start: from here on live accepts handles and ServiceLock calls
    // catch_up.
    ops = chosen;
    next_serial = 1;
    if (silent_capture) {
        // A device after all: the capture goes on after the silence so far.
        silent_capture_catch_up();
        silent_capture = false;
    } else {
        capture_open();
    }
    return true;
}

bool ds_exists() {
    std::lock_guard<std::mutex> lock(service_mutex);
    return ops != nullptr;
}

// Checks the level and keeps nothing of it; the window is not used.
DsResult ds_set_cooperative_level(Window*, uint32_t level) {
    std::lock_guard<std::mutex> lock(service_mutex);
    if (!ops) return DSERR_NODRIVER;
    if (level != DSSCL_NORMAL && level != DSSCL_PRIORITY) return DSERR_INVALIDPARAM;
    return DS_OK;
}

void ds_release() {
    std::lock_guard<std::mutex> device(device_mutex);
    const SoundBackendOps* stopping;
    {
        // Mixes up to now first, so the capture holds the sound up to the release before its file
        // is closed.
        ServiceLock lock;
        stopping = ops;
        if (!stopping) {
            // No device was ever found: the file is filled with silence up to now and closed.
            if (silent_capture) {
                silent_capture_catch_up();
                tap_close_wav();
                silent_capture = false;
            }
            return;
        }
        while (!buffers.empty()) free_buffer(buffers.back());
        tap_close_wav();
        ops = nullptr;
    }
    // Called after the service lock is dropped, because a callback waiting for that lock would
    // otherwise block the stop. Such a callback finds no buffers left. device_mutex is still held,
    // so no new device starts meanwhile.
    stopping->stop();
}

SoundBuffer* ds_create_buffer(const SoundBufferDesc& desc) {
    ServiceLock lock;
    if (!ops) return nullptr;
    const WaveFormat& f = desc.format;
    // The size must be whole frames: with 4-byte stereo frames, 1002 bytes is refused.
    if (!format_supported(f) || desc.bytes < DSBSIZE_MIN || desc.bytes > DSBSIZE_MAX ||
        desc.bytes % f.block_align != 0) {
        log_call("create %u rejected", desc.bytes);
        return nullptr;
    }
    // Asked after the checks, so a rejected description does not count as an occurrence.
    if (fault_hit("ds_buffer")) return nullptr;
    auto* b = new SoundBuffer;
    b->serial = next_serial++;
    b->flags = desc.flags;
    b->format = f;
    b->frequency = f.samples_per_sec;
    // Silence is the midpoint 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
    b->data.assign(desc.bytes, f.bits_per_sample == 8 ? 0x80 : 0);
    b->voice.data = b->data.data();
    b->voice.frames = desc.bytes / f.block_align;
    b->voice.format = f.bits_per_sample == 8 ? MixFormat::U8Mono : MixFormat::S16Stereo;
    b->voice.step = mix_step_from_frequency(b->frequency, SOUND_RATE);
    buffers.push_back(b);
    log_call("create #%u %u", b->serial, desc.bytes);
    return b;
}

void sound_buffer_release(SoundBuffer* buffer) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return;
    log_call("release #%u", b->serial);
    free_buffer(b);
}

// Hands out a staging copy of the range, in two parts when it wraps. In a buffer of 1000 bytes,
// offset 900 with 300 bytes gives 100 bytes at the end and 200 from the start. A buffer takes one
// lock at a time.
DsResult sound_buffer_lock(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, SoundLock* out, uint32_t flags) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b || !out) return DSERR_INVALIDPARAM;
    *out = SoundLock{};
    const uint32_t size = static_cast<uint32_t>(b->data.size());
    // Replaced before the checks, so the caller's offset and length do not matter with this flag.
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (b->locked) return DSERR_INVALIDCALL;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    if (fault_hit("ds_lock")) {
        log_call("lock #%u %u %u failed", b->serial, offset, bytes);
        return DSERR_GENERIC;
    }
    b->locked = true;
    b->lock_offset = offset;
    b->lock_bytes1 = std::min(bytes, size - offset);
    b->lock_bytes2 = bytes - b->lock_bytes1;
    b->staging.resize(bytes);
    // Filled with the present contents, so bytes the caller leaves alone are written back
    // unchanged.
    std::memcpy(b->staging.data(), b->data.data() + offset, b->lock_bytes1);
    std::memcpy(b->staging.data() + b->lock_bytes1, b->data.data(), b->lock_bytes2);
    out->ptr1 = b->staging.data();
    out->bytes1 = b->lock_bytes1;
    out->ptr2 = b->lock_bytes2 ? b->staging.data() + b->lock_bytes1 : nullptr;
    out->bytes2 = b->lock_bytes2;
    log_call("lock #%u %u %u", b->serial, offset, bytes);
    return DS_OK;
}

// Copies back only the byte counts given, which may be less than was locked. A mismatched pointer
// or too large a count changes nothing and leaves the buffer locked, so the caller can unlock
// again with the right values.
DsResult sound_buffer_unlock(SoundBuffer* buffer, const SoundLock& l) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    if (!b->locked) return DSERR_INVALIDCALL;
    if (l.ptr1 != b->staging.data() || l.bytes1 > b->lock_bytes1 || l.bytes2 > b->lock_bytes2 ||
        (l.bytes2 && l.ptr2 != b->staging.data() + b->lock_bytes1)) {
        return DSERR_INVALIDPARAM;
    }
    std::memcpy(b->data.data() + b->lock_offset, b->staging.data(), l.bytes1);
    // The second part is found by the locked length, not l.bytes1, because that is where ptr2
    // pointed even if the first part was used only partly.
    std::memcpy(b->data.data(), b->staging.data() + b->lock_bytes1, l.bytes2);
    b->locked = false;
    log_call("unlock #%u %u %u", b->serial, l.bytes1, l.bytes2);
    return DS_OK;
}

DsResult sound_buffer_play(SoundBuffer* buffer, uint32_t flags) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    if (fault_hit("ds_play")) {
        log_call("play #%u failed", b->serial);
        return DSERR_GENERIC;
    }
    // Does not rewind: a stopped buffer goes on from its position, and for one already playing
    // only the looping choice can change.
    b->voice.playing = true;
    b->voice.looping = (flags & DSBPLAY_LOOPING) != 0;
    log_call("play #%u %s", b->serial, b->voice.looping ? "looping" : "once");
    return DS_OK;
}

DsResult sound_buffer_stop(SoundBuffer* buffer) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    // The position stays, so a later play resumes here.
    b->voice.playing = false;
    log_call("stop #%u", b->serial);
    return DS_OK;
}

DsResult sound_buffer_set_position(SoundBuffer* buffer, uint32_t offset) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    if (offset >= b->data.size()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame and clears the fraction: offset 10 with 4-byte frames becomes
    // frame 2, byte 8.
    b->voice.position = uint64_t{offset / b->format.block_align} << MIX_FRAC_BITS;
    log_call("position #%u %u", b->serial, offset);
    return DS_OK;
}

DsResult sound_buffer_get_position(SoundBuffer* buffer, uint32_t* play, uint32_t* write) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    // The fraction is dropped, so the cursor falls on a frame boundary. Both cursors are given the
    // same value, and either pointer may be null.
    const uint32_t cursor = static_cast<uint32_t>(b->voice.position >> MIX_FRAC_BITS) * b->format.block_align;
    if (play) *play = cursor;
    if (write) *write = cursor;
    return DS_OK;
}

DsResult sound_buffer_get_status(SoundBuffer* buffer, uint32_t* status) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b || !status) return DSERR_INVALIDPARAM;
    *status = 0;
    // Looping is reported only while playing; a stopped looping buffer reads 0.
    if (b->voice.playing) *status = DSBSTATUS_PLAYING | (b->voice.looping ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
}

DsResult sound_buffer_set_volume(SoundBuffer* buffer, int32_t volume) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    if (!(b->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        log_call("volume #%u %d rejected", b->serial, volume);
        return DSERR_INVALIDPARAM;
    }
    b->volume = volume;
    // The mixer takes volume as hundredths of a decibel: -2000 is a tenth of full amplitude. The
    // getter returns the stored volume, so no rounding of the gain shows there.
    b->voice.gain = mix_gain_from_volume(volume);
    log_call("volume #%u %d", b->serial, volume);
    return DS_OK;
}

DsResult sound_buffer_get_volume(SoundBuffer* buffer, int32_t* volume) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b || !volume) return DSERR_INVALIDPARAM;
    if (!(b->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    *volume = b->volume;
    return DS_OK;
}

DsResult sound_buffer_set_frequency(SoundBuffer* buffer, uint32_t hz) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b) return DSERR_INVALIDPARAM;
    if (!(b->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // Resolved before the range check and the store, so the getter returns the real rate and not
    // this marker.
    if (hz == DSBFREQUENCY_ORIGINAL) hz = b->format.samples_per_sec;
    if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX) {
        log_call("frequency #%u %u rejected", b->serial, hz);
        return DSERR_INVALIDPARAM;
    }
    b->frequency = hz;
    // Source frames per output frame in fixed point: twice SOUND_RATE advances two frames at a
    // time. The position is kept, so the pitch changes from where the buffer stands.
    b->voice.step = mix_step_from_frequency(hz, SOUND_RATE);
    log_call("frequency #%u %u", b->serial, hz);
    return DS_OK;
}

DsResult sound_buffer_get_frequency(SoundBuffer* buffer, uint32_t* hz) {
    ServiceLock lock;
    SoundBuffer* b = live(buffer);
    if (!b || !hz) return DSERR_INVALIDPARAM;
    if (!(b->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    *hz = b->frequency;
    return DS_OK;
}

namespace headless {

void sound_capture(bool on) {
    // Mixes up to now before switching, so frames already due fall under the old setting.
    ServiceLock lock;
    tap_capture(on);
}

std::vector<int16_t> sound_capture_take() {
    // Catching up first makes the result include the sound up to this call.
    ServiceLock lock;
    return tap_take_capture();
}

void sound_log(bool on) {
    std::lock_guard<std::mutex> lock(service_mutex);
    logging = on;
    // Switching either way discards lines not yet taken.
    log_lines.clear();
}

std::vector<std::string> sound_log_take() {
    std::lock_guard<std::mutex> lock(service_mutex);
    std::vector<std::string> out;
    // Hands over the lines and leaves the log empty; logging itself goes on.
    out.swap(log_lines);
    return out;
}

uint32_t sound_buffer_serial(const SoundBuffer* buffer) {
    std::lock_guard<std::mutex> lock(service_mutex);
    // 0 stands for a handle that is not live, as numbering starts at 1. The cast is there because
    // live takes a non-const pointer; nothing is modified.
    return live(const_cast<SoundBuffer*>(buffer)) ? buffer->serial : 0;
}

}  // namespace headless
}  // namespace plat
