// The model loader on arbitrary payloads, and every model it accepts drawn
// from a few sides: no access outside the payload, the native view or the
// work buffers, no hang; everything it made is given back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/memory/native.h"
#include "engine/stream/record.h"
#include "game/game_hooks.h"
#include "render/image/widetex.h"
#include "render/model/model_anim.h"
#include "render/model/model_draw.h"
#include "render/model/model_load.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"
#include "render/view/view.h"
#include "tests/support/render_world.h"
#include "world/objects/obj.h"

namespace {

std::vector<uint16_t> screen;

bool setup() {
    render_world_reset(0);
    render_models_setup();
    render_screen_open(&screen);
    return true;
}

void draw_from(const ModelHeader* model, Angle yaw, Fixed z) {
    camera_set_angles(yaw, 0, static_cast<Angle>(yaw / 3));
    render_update_light();
    ModelInstance inst;
    model_init_instance(&inst, model, model, FIX_ONE / 2);
    model_set_frame(&inst, model->frame_count - 1);
    Vec3 forward;
    camera_get_axis(2, &forward);
    model_set_position(
        {static_cast<Fixed>((int64_t{forward.x} * z) >> 16), 0, static_cast<Fixed>((int64_t{forward.z} * z) >> 16)},
        &inst);
    model_update_transform(&inst);
    uint8_t aim = 0;
    uint32_t flags = yaw & 1 ? OBJ_FLAG_HIT : 0;
    model_draw(&inst, &aim, &flags);
    Vec3 gun;
    model_gun_point(&inst, 1, &gun);
    model_release_anim_state(&inst);
}

}  // namespace

// The engine runs with the game's hooks, as in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game_register_hooks();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = setup();
    (void)ready;
    static StreamRecord owner{};
    // An exact-size copy, so reading past the payload is an error.
    std::vector<uint8_t> payload(data, data + size);
    ModelLoadFault fault = MODEL_FAULT_NONE;
    const ModelHeader* model = model_link(payload.data(), static_cast<uint32_t>(payload.size()), &owner, &fault);
    if (model != nullptr) {
        for (Angle yaw : {0, 700, 2048, 3333}) {
            for (Fixed z : {FIX_ONE / 4, 2 * FIX_ONE}) draw_from(model, yaw, z);
        }
        // Given back as the game gives back a model: by its record's
        // release callback (the view lives outside the arena).
        owner.user_word = reinterpret_cast<intptr_t>(model);
        model_chunk_free(&owner);
    }
    widetex_free_owner(&owner);
    if (native_views_held() != 0) __builtin_trap();
    return 0;
}
