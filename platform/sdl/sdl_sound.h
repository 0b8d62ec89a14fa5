// Which of SDL's audio drivers the SDL sound backend tries, and in what
// order. SDL itself settles on the first driver whose library loads (ALSA
// on a machine with no sound card) and gives up when that one cannot open
// a device; we try each in turn until one opens, the likely one first,
// and say nothing about the failed ones except in the trace (BL_TRACE=1).
#pragma once

#include <string>
#include <vector>

namespace plat {

// What the machine shows of its sound servers and devices.
struct AudioHost {
    bool pulse_server = false;     // PULSE_SERVER, or $XDG_RUNTIME_DIR/pulse/native
    bool pipewire_server = false;  // PIPEWIRE_REMOTE, or $XDG_RUNTIME_DIR/pipewire-0
    bool sndio_server = false;     // AUDIODEVICE, or /tmp/sndio
    bool oss_device = false;       // /dev/dsp
};

AudioHost sdl_audio_host_probe();

// The drivers to try of those SDL has (compiled, in SDL's order): the
// sound servers found running, then ALSA, then PulseAudio and PipeWire
// even when not found (they fail quietly, and a server may still answer,
// e.g. one announced on the X display), then OSS when its device exists.
// Never sndio without its server (on Linux it goes through ALSA and
// prints its own errors) and never the disk or dummy drivers, which play
// to nobody. SDL_AUDIODRIVER, when set, is SDL's own choice instead.
std::vector<std::string> sdl_audio_driver_order(const std::vector<std::string>& compiled, const AudioHost& host);

}  // namespace plat
