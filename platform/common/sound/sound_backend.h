// What the two sound backends do differently, and the common service's
// entry points they use. The service keeps every buffer under one lock
// (sound_service_mutex); the backend mixes with that lock held.
#pragma once

#include <cstdint>
#include <mutex>

namespace plat {

struct SoundBackendOps {
    const char* name;
    // Start and stop the output; called without the service lock. After
    // stop returns no more mixing happens.
    bool (*start)();
    void (*stop)();
    // Called with the service lock held before every operation: mixes up
    // to "now" when the backend keeps time itself (headless); SDL mixes in
    // its callback and has nothing to do here.
    void (*catch_up)();
};

extern const SoundBackendOps HEADLESS_SOUND;
extern const SoundBackendOps SDL_SOUND;

// Tests: the backend the next ds_create uses (null: the platform's own).
void sound_backend_override(const SoundBackendOps* ops);

std::mutex& sound_service_mutex();
// With the service lock held: mixes frames output frames of every playing
// buffer into out (interleaved stereo; null: mix and drop) and hands them
// to the capture tap.
void sound_mix_locked(int16_t* out, int frames);
// With the service lock held: frames of output during which the device
// plays nothing (a stall): the buffers stand and the capture tap gets
// silence.
void sound_stall_locked(int frames);

}  // namespace plat
