// The image item readers, the load step and the sprite validator on
// arbitrary payload bytes: no access outside the payload, no hang. The last
// byte picks the build (wide copies, or palette indices in place) and the
// sprite conversion (display pixels, or one-byte pixels then drawn).
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/heap.h"
#include "render/draw2d/sprite.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/payload.h"
#include "render/image/widetex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        heap_reset();
        widetex_reset();
        return true;
    }();
    (void)ready;
    constexpr int BUILD_640_16 = 0;
    constexpr int BUILD_640_8 = 2;
    const uint8_t choice = size > 0 ? data[size - 1] : 0;
    build_select_index(choice & 0x80 ? BUILD_640_8 : BUILD_640_16);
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
            if (choice & 0x40) {
                sprite_pack_pixels(&sprite, frame_count, [](uint16_t c) { return static_cast<uint8_t>(c ^ 1); });
                // Every converted frame drawn, across the target's corner.
                std::vector<uint8_t> canvas(32 * 32);
                uint8_t* rows[32];
                for (int y = 0; y < 32; ++y) rows[y] = canvas.data() + 32 * y;
                const DrawTarget target{rows, 32, 32, 32, 32, {0, 31, 0, 31}, nullptr, 0, 0};
                for (uint32_t f = 0; f < sprite.frame_count; ++f) {
                    sprite.current_frame = f;
                    canvas_blit_sprite<uint8_t>(target, -8, -8, sprite);
                }
            } else {
                sprite_convert_pixels(&sprite, frame_count, [](uint16_t c) { return static_cast<uint16_t>(c ^ 1); });
            }
        }
    }
    return 0;
}
