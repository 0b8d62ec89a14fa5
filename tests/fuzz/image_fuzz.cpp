// The image item readers, the load step and the sprite validator on
// arbitrary payload bytes: no access outside the payload, no hang.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/memory/heap.h"
#include "engine/shell/build_settings.h"
#include "render/draw2d/sprite.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/payload.h"
#include "render/image/widetex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        build_select_index(0);
        heap_reset();
        widetex_reset();
        return true;
    }();
    (void)ready;
    // An exact-size copy, so reading past the payload is an error.
    std::vector<uint8_t> payload(data, data + size);
    const uint32_t length = static_cast<uint32_t>(payload.size());
    CelControlBlock cel;
    if (image_find_chunks(payload.data(), length, &cel) && image_size_valid(cel.width, cel.height)) {
        int32_t count = 0, period = 0;
        image_find_frame(payload.data(), length, 1, nullptr, &count, &period);
        const int32_t frames = image_count_frames(payload.data(), length);
        for (int32_t i = 1; i <= frames && i <= 8; ++i) {
            uint32_t bytes = 0;
            const uint8_t* pixels = chunk_find_nth(payload.data(), length, TAG_PDAT, i, &bytes);
            cel_prepare_for_display(cel, cel.palette, cel.palette_entries, pixels, bytes, nullptr);
        }
        widetex_free_owner(nullptr);
        widetex_reset();
        heap_reset();
    }
    uint32_t bytes = 0;
    chunk_find_body(TAG_PLUT, payload.data(), length, &bytes);
    if (const uint8_t* body = chunk_find_nth(payload.data(), length, TAG_PDAT, 1, &bytes)) {
        std::vector<uint8_t> sprite_bytes(body, body + bytes);
        SpriteView sprite;
        const uint32_t frame_count = size > 0 ? data[size - 1] % 5 : 1;
        if (sprite_view_init(&sprite, sprite_bytes.data(), bytes, frame_count)) {
            sprite_convert_pixels(&sprite, frame_count, [](uint16_t c) { return static_cast<uint16_t>(c ^ 1); });
        }
    }
    return 0;
}
