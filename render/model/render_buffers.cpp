/*
 * Sets up the work buffers that model drawing shares, taken from the arena as a set: if one is
 * missing the others are given back, and render_buffers_ready then reports false. The
 * material-state pool stands outside that check and outlives render_free_buffers. The flash
 * materials are computed at set-up, while the light is turned on request from the camera's current
 * state.
 */
#include "render/model/render_buffers.h"

#include "engine/memory/mem.h"
#include "engine/memory/pool.h"
#include "render/model/model_anim.h"
#include "render/view/camera.h"

RenderBuffers render_buffers = {};
ModelMaterial FLASH_MATERIALS[FLASH_MATERIAL_COUNT] = {};

namespace {

constexpr uint32_t FLASH_LIGHT_LEVEL = 1;

// Five bits a channel without masking, so no argument may exceed 31.
uint16_t colour555(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint16_t>(r << 10 | g << 5 | b); }

// Flash k: a dark base (red 16 - k, blue k + 1) lit toward red 31 - F,
// green 26, blue 13 + F with F = 5k / 4.
void build_flash_materials() {
    for (uint32_t k = 0; k < FLASH_MATERIAL_COUNT; ++k) {
        // For k = 15, F = 75 / 4 = 18: the lit colour is red 13, green 26, blue 31, and the base
        // is red 1, blue 16.
        const uint32_t f = 5 * k / 4;
        ModelMaterial& m = FLASH_MATERIALS[k];
        m = ModelMaterial{};
        m.word0 = MATERIAL_FLAT | FLASH_LIGHT_LEVEL << MATERIAL_LIGHT_SHIFT;
        m.word2 = uint32_t{colour555(16 - k, 0, k + 1)} << 16;
        m.word3 = colour555(31 - f, 26, 13 + f);
    }
}

template <class T>
T* take(int count) {
    // A count of zero or less gives null, which makes render_buffers_ready fail for that buffer.
    return count > 0 ? static_cast<T*>(
                           mem_alloc(static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count), MEM_MODE_ARENA))
                     : nullptr;
}

}  // namespace

// Called once by the start-up list; whatever an earlier call held went
// with the arena.
void render_init_buffers(int vertex_capacity, int normal_capacity, int state_arrays) {
    RenderBuffers& b = render_buffers;
    b = RenderBuffers{};
    b.vertices = take<Vec3>(vertex_capacity);
    b.screen = take<Vec3>(vertex_capacity);
    b.normals = take<Vec3>(normal_capacity);
    b.codes = take<uint8_t>(vertex_capacity);
    b.sizes = take<Fixed>(SIZE_BUFFER_ENTRIES);
    b.pairs = take<SortPair>(SORT_PAIR_ENTRIES);
    b.order = take<uint8_t>(ORDER_BUFFER_BYTES);
    b.vertex_capacity = vertex_capacity;
    b.normal_capacity = normal_capacity;
    b.order_list = {0, b.order};
    b.state_pool = state_arrays > 0 ? pool_create(state_arrays, MATERIAL_STATE_BYTES) : nullptr;
    build_flash_materials();
    if (!render_buffers_ready()) render_free_buffers();
}

void render_free_buffers() {
    RenderBuffers& b = render_buffers;
    for (void* p : {static_cast<void*>(b.vertices), static_cast<void*>(b.screen), static_cast<void*>(b.normals),
                    static_cast<void*>(b.codes), static_cast<void*>(b.sizes), static_cast<void*>(b.pairs),
                    static_cast<void*>(b.order)}) {
        mem_free(p);
    }
    // Held across the clearing, so that the pool can still be reached after the work buffers are
    // gone.
    FixedPool* pool = b.state_pool;
    b = RenderBuffers{};
    b.state_pool = pool;
}

void render_update_light() { camera_rotate_to_view(WORLD_LIGHT, &render_buffers.light); }

bool render_buffers_ready() {
    const RenderBuffers& b = render_buffers;
    return b.vertices && b.screen && b.normals && b.codes && b.sizes && b.pairs && b.order;
}
