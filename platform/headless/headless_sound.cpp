// Headless sound: the output "plays" at the virtual clock. Before every
// call the service asks it to catch up, and it mixes exactly the frames
// between the last catch-up and the clock's now (22050 per virtual second
// since the device was created). Nothing moves between calls, so this
// gives the same cursors and the same output as mixing continuously.
//
// Fault "ds_stall:AT+FOR" (milliseconds since the device was created):
// from AT on, for FOR, the device plays nothing, as a real one held up:
// every play cursor stands and the output is silent.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/faults.h"
#include "platform/common/sound/sound_backend.h"
#include "platform/headless.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr uint64_t MS_PER_SECOND = 1000;
constexpr int CATCH_UP_CHUNK = 1 << 20;
constexpr unsigned long STALL_MS_MAX = 24ul * 3600 * 1000;

uint64_t origin_ms = 0;
uint64_t frames_mixed = 0;
// The stall, in output frames: [stall_from, stall_to).
uint64_t stall_from = 0;
uint64_t stall_to = 0;

// "AT+FOR", both whole milliseconds up to a day; false for anything else.
bool parse_stall(const std::string& text, unsigned long* at, unsigned long* length) {
    const char* p = text.c_str();
    char* end = nullptr;
    if (*p < '0' || *p > '9') return false;
    *at = std::strtoul(p, &end, 10);
    if (*end != '+' || end[1] < '0' || end[1] > '9') return false;
    *length = std::strtoul(end + 1, &end, 10);
    return *end == '\0' && *at <= STALL_MS_MAX && *length <= STALL_MS_MAX;
}

void stall_load() {
    stall_from = stall_to = 0;
    std::string text;
    if (!fault_argument("ds_stall", &text)) return;
    unsigned long at = 0, length = 0;
    if (!parse_stall(text, &at, &length)) {
        std::fprintf(stderr, "BL_FAULTS: ds_stall:%s ignored (expected ds_stall:AT+FOR in ms)\n", text.c_str());
        return;
    }
    stall_from = uint64_t{at} * SOUND_RATE / MS_PER_SECOND;
    stall_to = uint64_t{at + length} * SOUND_RATE / MS_PER_SECOND;
}

bool hs_start() {
    origin_ms = headless::clock_ms();
    frames_mixed = 0;
    stall_load();
    return true;
}

void hs_stop() {}

void hs_catch_up() {
    const uint64_t now = headless::clock_ms();
    const uint64_t target = now > origin_ms ? (now - origin_ms) * SOUND_RATE / MS_PER_SECOND : 0;
    while (frames_mixed < target) {
        const bool stalled = frames_mixed >= stall_from && frames_mixed < stall_to;
        uint64_t end = target;
        if (stalled && stall_to < end) end = stall_to;
        if (frames_mixed < stall_from && stall_from < end) end = stall_from;
        const uint64_t left = end - frames_mixed;
        const int n = left > CATCH_UP_CHUNK ? CATCH_UP_CHUNK : static_cast<int>(left);
        if (stalled) {
            sound_stall_locked(n);
        } else {
            sound_mix_locked(nullptr, n);
        }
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
