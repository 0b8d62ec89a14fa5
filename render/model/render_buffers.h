// The 3-D work buffers shared by the model drawing: one instance at a
// time is tested and projected into them (model_instance.h) and its faces
// are drawn from them (model_draw.h) before the next is tested. Also the
// material-state pool, the sixteen hit-flash materials and the light turned
// into camera space once a frame.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "render/model/model.h"

struct FixedPool;

constexpr int FLASH_MATERIAL_COUNT = 16;
constexpr int SORT_PAIR_ENTRIES = 257;
constexpr int ORDER_BUFFER_BYTES = 264;
constexpr int SIZE_BUFFER_ENTRIES = MODEL_MAX_SPRITE_SIZES;
constexpr int MATERIAL_STATE_ARRAYS = 70;

// The world light, (-0.57735, 0.57735, -0.57735): a face is lit when its
// normal points toward it.
constexpr Vec3 WORLD_LIGHT = {-37837, 37837, -37837};

struct SortPair {
    int32_t depth;
    int32_t face;
};

struct RenderBuffers {
    Vec3* vertices;   // camera-space positions; [0] the view centre
    Vec3* screen;     // 16.16 screen x, y and camera-space depth; [0] the projected centre
    Vec3* normals;    // face normals in camera axes
    uint8_t* codes;   // visibility per vertex; [0] the sphere test
    Fixed* sizes;     // projected sprite sizes
    SortPair* pairs;  // the depth sort's scratch
    uint8_t* order;   // the computed order's face indices
    int32_t vertex_capacity;
    int32_t normal_capacity;
    Fixed projected_radius;
    ModelFaceOrder order_list;  // {count, order}: the computed face order
    Vec3 light;                 // WORLD_LIGHT in camera axes (render_update_light)
    FixedPool* state_pool;      // MaterialAnimState arrays
};

extern RenderBuffers render_buffers;
extern ModelMaterial FLASH_MATERIALS[FLASH_MATERIAL_COUNT];

// Start-up: the work buffers (vertex_capacity vertices and screen points,
// normal_capacity normals), the material-state pool of state_arrays arrays
// and the flash materials. Without arena room nothing is drawn.
void render_init_buffers(int vertex_capacity, int normal_capacity, int state_arrays);
// Shut-down: the work buffers go back (the pool stays with the arena).
void render_free_buffers();
// Once a frame, after the camera moved.
void render_update_light();
// Whether render_init_buffers got its buffers.
bool render_buffers_ready();
