// SDL sound: one output device at 22050 Hz, 16-bit stereo; its callback
// runs the common mixer under the service lock. SDL converts to whatever
// the real device wants.
//
// The device is looked for driver by driver (sdl_sound.h). The ALSA
// library reports its own failures on standard error through a handler of
// its own; while we look, and as long as the device is open, that handler
// is ours (found in the library SDL loads, which we load by name too, as
// SDL does), so the library's words go to the trace with the rest.
#include "platform/sdl/sdl_sound.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/common/sound/sound_backend.h"
#include "platform/sound.h"
#include "platform/trace.h"

namespace plat {
namespace {

constexpr int OUTPUT_CHANNELS = 2;
constexpr int OUTPUT_FRAME_BYTES = OUTPUT_CHANNELS * 2;
constexpr Uint16 CALLBACK_FRAMES = 512;  // about 23 ms a callback

constexpr const char* DRIVER_PULSE = "pulseaudio";
constexpr const char* DRIVER_PIPEWIRE = "pipewire";
constexpr const char* DRIVER_SNDIO = "sndio";
constexpr const char* DRIVER_ALSA = "alsa";
constexpr const char* DRIVER_OSS = "dsp";

constexpr const char* ALSA_LIBRARY = "libasound.so.2";
constexpr size_t ALSA_TEXT_MAX = 256;

SDL_AudioDeviceID device = 0;

void SDLCALL audio_callback(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> lock(sound_service_mutex());
    sound_mix_locked(reinterpret_cast<int16_t*>(stream), len / OUTPUT_FRAME_BYTES);
}

// The ALSA library's error handler (its own type, declared here so that we
// need neither its header nor a link to it).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

std::mutex alsa_mutex;
void* alsa_library = nullptr;
AlsaSetErrorHandler alsa_set_handler = nullptr;
bool alsa_collecting = false;  // while a driver is tried: counted, the last kept
int alsa_messages = 0;
char alsa_last[ALSA_TEXT_MAX] = {};

void alsa_message(const char*, int, const char*, int, const char* format, ...) __attribute__((format(printf, 5, 6)));
void alsa_message(const char*, int, const char*, int, const char* format, ...) {
    char text[ALSA_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(alsa_mutex);
    if (!alsa_collecting) {
        trace("sound", "libasound: %s", text);
        return;
    }
    ++alsa_messages;
    std::snprintf(alsa_last, sizeof alsa_last, "%s", text);
}

// The library stays loaded once we have loaded it: unloaded, the
// configuration it keeps would be lost memory to a leak checker.
void alsa_quiet_begin() {
    std::lock_guard<std::mutex> lock(alsa_mutex);
    if (!alsa_library) alsa_library = dlopen(ALSA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!alsa_library) return;  // then no driver can use it either
    if (!alsa_set_handler) {
        alsa_set_handler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa_library, "snd_lib_error_set_handler"));
    }
    if (alsa_set_handler) alsa_set_handler(alsa_message);
}

void alsa_quiet_end() {
    std::lock_guard<std::mutex> lock(alsa_mutex);
    if (alsa_set_handler) alsa_set_handler(nullptr);  // the library's own again
}

void alsa_collect(bool on) {
    std::lock_guard<std::mutex> lock(alsa_mutex);
    alsa_collecting = on;
    alsa_messages = 0;
    alsa_last[0] = '\0';
}

// One trace line for a driver that did not open, with what the ALSA
// library said meanwhile.
void trace_failed_attempt(const char* driver) {
    std::lock_guard<std::mutex> lock(alsa_mutex);
    if (alsa_messages == 0) {
        trace("sound", "%s: %s", driver, SDL_GetError());
    } else {
        trace("sound", "%s: %s (libasound: %d messages, the last: %s)", driver, SDL_GetError(), alsa_messages,
              alsa_last);
    }
}

// Opens the output through one driver (null: SDL's own choice, from
// SDL_AUDIODRIVER); label names the attempt in the trace.
bool open_device(const char* driver, const char* label) {
    // Over the environment's value: an empty SDL_AUDIODRIVER still counts
    // as set for SDL.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    alsa_collect(true);
    bool opened = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(SOUND_RATE);
        want.format = AUDIO_S16SYS;
        want.channels = OUTPUT_CHANNELS;
        want.samples = CALLBACK_FRAMES;
        want.callback = audio_callback;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        opened = device != 0;
        if (!opened) {
            trace_failed_attempt(label);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    } else {
        trace_failed_attempt(label);
    }
    alsa_collect(false);
    return opened;
}

std::vector<std::string> compiled_drivers() {
    std::vector<std::string> names;
    const int n = SDL_GetNumAudioDrivers();
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (name) names.emplace_back(name);
    }
    return names;
}

bool ss_start() {
    alsa_quiet_begin();
    bool opened = false;
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) {
        opened = open_device(nullptr, chosen);
    } else {
        for (const std::string& driver : sdl_audio_driver_order(compiled_drivers(), sdl_audio_host_probe())) {
            opened = open_device(driver.c_str(), driver.c_str());
            if (opened) break;
        }
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) {
        trace("sound", "no audio device could be opened");
        alsa_quiet_end();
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
    alsa_quiet_end();
}

void ss_catch_up() {}

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

bool path_exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool runtime_path_exists(const char* name) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir && *dir && path_exists(std::string(dir) + "/" + name);
}

}  // namespace

AudioHost sdl_audio_host_probe() {
    AudioHost host;
    host.pulse_server = env_set("PULSE_SERVER") || runtime_path_exists("pulse/native");
    host.pipewire_server = env_set("PIPEWIRE_REMOTE") || runtime_path_exists("pipewire-0");
    host.sndio_server = env_set("AUDIODEVICE") || path_exists("/tmp/sndio");
    host.oss_device = path_exists("/dev/dsp");
    return host;
}

std::vector<std::string> sdl_audio_driver_order(const std::vector<std::string>& compiled, const AudioHost& host) {
    std::vector<std::string> order;
    const auto add = [&](const char* name, bool wanted) {
        const bool known = std::find(compiled.begin(), compiled.end(), name) != compiled.end();
        if (wanted && known && std::find(order.begin(), order.end(), name) == order.end()) order.emplace_back(name);
    };
    add(DRIVER_PULSE, host.pulse_server);
    add(DRIVER_PIPEWIRE, host.pipewire_server);
    add(DRIVER_SNDIO, host.sndio_server);
    add(DRIVER_ALSA, true);
    add(DRIVER_PULSE, true);
    add(DRIVER_PIPEWIRE, true);
    add(DRIVER_OSS, host.oss_device);
    return order;
}

const SoundBackendOps SDL_SOUND = {
    .name = "sdl",
    .start = ss_start,
    .stop = ss_stop,
    .catch_up = ss_catch_up,
};

}  // namespace plat
