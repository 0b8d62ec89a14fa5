// Which sound effects a piece of game code played: the headless sound
// device with a sample in every slot, and its call log read back as effect
// numbers.
#pragma once

#include <string>
#include <vector>

#include "engine/flags/shell_flags.h"
#include "engine/sound/sound.h"
#include "platform/headless_sound.h"

class EffectsHeard {
public:
    EffectsHeard() {
        tick_seen.store(1);  // no first-tick wait
        sound_init();
        std::vector<uint8_t> payload;
        for (int slot = 0; slot < SOUND_SLOTS; ++slot) {
            const uint32_t n = 64;
            for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(n >> (8 * i)));
            payload.insert(payload.end(), n, static_cast<uint8_t>(0x90 + slot));
        }
        sound_load_sample_payload(payload.data(), static_cast<uint32_t>(payload.size()));
        plat::headless::sound_log(true);
        plat::headless::sound_log_take();
    }
    ~EffectsHeard() {
        plat::headless::sound_log(false);
        sound_shutdown();
    }
    EffectsHeard(const EffectsHeard&) = delete;
    EffectsHeard& operator=(const EffectsHeard&) = delete;

    // The effects played once since the last call, in order.
    std::vector<int> take() {
        std::vector<int> out;
        for (const std::string& line : plat::headless::sound_log_take()) {
            for (SoundEffectId id = 0; id < SOUND_EFFECTS; ++id) {
                if (line == "play " + effect_buffer(id) + " once") out.push_back(id);
            }
        }
        return out;
    }

private:
    static std::string effect_buffer(SoundEffectId id) {
        static const int SLOT_OF_EFFECT[SOUND_EFFECTS] = {17, 14, 16, 22, 11, 13, 10, 19, 21,
                                                          7,  12, 8,  15, 9,  20, 23, 18};
        return "#" + std::to_string(plat::headless::sound_buffer_serial(sound_slot_buffer(SLOT_OF_EFFECT[id])));
    }
};
