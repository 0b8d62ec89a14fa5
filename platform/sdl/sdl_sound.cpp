// SDL sound: one output device at 22050 Hz, 16-bit stereo; its callback
// runs the common mixer under the service lock. SDL converts to whatever
// the real device wants.
#include <SDL.h>

#include <cstdio>

#include "platform/common/sound/sound_backend.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr int OUTPUT_CHANNELS = 2;
constexpr int OUTPUT_FRAME_BYTES = OUTPUT_CHANNELS * 2;
constexpr Uint16 CALLBACK_FRAMES = 512;  // about 23 ms a callback

SDL_AudioDeviceID device = 0;

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(sound_service_mutex());
    sound_mix_locked(reinterpret_cast<int16_t*>(stream), len / OUTPUT_FRAME_BYTES);
}

bool ss_start() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(SOUND_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = OUTPUT_CHANNELS;
    want.samples = CALLBACK_FRAMES;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void ss_stop() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);  // waits for a running callback
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void ss_catch_up() {}

}  // namespace

const SoundBackendOps SDL_SOUND = {
    .name = "sdl",
    .start = ss_start,
    .stop = ss_stop,
    .catch_up = ss_catch_up,
};

}  // namespace plat
