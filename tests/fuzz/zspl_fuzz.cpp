// Fuzzes the "Zspl" walk: the input is the payload, held in a block of
// exactly its size, loaded into the slots of a headless sound device.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/flags/shell_flags.h"
#include "engine/sound/sound.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("BL_PLATFORM", "headless", 1);
        tick_seen.store(1);  // no first-tick wait
        if (!plat::init()) std::abort();
        sound_init();
        return true;
    }();
    (void)ready;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(payload.get(), data, size);
    sound_load_sample_payload(payload.get(), static_cast<uint32_t>(size));
    return 0;
}
