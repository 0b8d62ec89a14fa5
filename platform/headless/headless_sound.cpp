// Headless sound: the output "plays" at the virtual clock. Before every
// call the service asks it to catch up, and it mixes exactly the frames
// between the last catch-up and the clock's now (22050 per virtual second
// since the device was created). Nothing moves between calls, so this
// gives the same cursors and the same output as mixing continuously.
#include "platform/common/sound/sound_backend.h"
#include "platform/headless.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr uint64_t MS_PER_SECOND = 1000;
constexpr int CATCH_UP_CHUNK = 1 << 20;

uint64_t origin_ms = 0;
uint64_t frames_mixed = 0;

bool hs_start() {
    origin_ms = headless::clock_ms();
    frames_mixed = 0;
    return true;
}

void hs_stop() {}

void hs_catch_up() {
    const uint64_t now = headless::clock_ms();
    const uint64_t target = now > origin_ms ? (now - origin_ms) * SOUND_RATE / MS_PER_SECOND : 0;
    while (frames_mixed < target) {
        const uint64_t left = target - frames_mixed;
        const int n = left > CATCH_UP_CHUNK ? CATCH_UP_CHUNK : static_cast<int>(left);
        sound_mix_locked(nullptr, n);
        frames_mixed += static_cast<uint64_t>(n);
    }
}

}  // namespace

const SoundBackendOps HEADLESS_SOUND = {
    .name = "headless",
    .start = hs_start,
    .stop = hs_stop,
    .catch_up = hs_catch_up,
};

}  // namespace plat
