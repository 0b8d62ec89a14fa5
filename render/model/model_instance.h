// Model instances: the placement of a model in the world that every
// object drawn as a model embeds. Set-up and re-pointing, the per-frame
// transform, the fade and level-of-detail choice, the sphere test against
// the view and the projection of the frame into the work buffers
// (render_buffers.h). The face order is model_order.h, the material
// animation model_anim.h, the drawing model_draw.h.
//
// The models an instance points to must stay loaded while it shows them:
// its object holds their records (resident_list_acquire), and a record
// that expires while held keeps its model until the last release.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "engine/maths/vec2.h"
#include "render/model/model.h"

// One entry per material index of an animated model.
struct MaterialAnimState {
    uint8_t direction;  // 0 forward, 1 backward
    uint8_t unused;
    int16_t frame;
    int32_t hold;  // draws already spent on the frame
};
static_assert(sizeof(MaterialAnimState) == 8);

constexpr int MATERIAL_STATE_ENTRIES = 16;  // only materials 0..15 animate
constexpr uint32_t MATERIAL_STATE_BYTES = MATERIAL_STATE_ENTRIES * sizeof(MaterialAnimState);
constexpr uint8_t ANIM_FORWARD = 0;
constexpr uint8_t ANIM_BACKWARD = 1;

// Instance flags (of the model chosen last, and of the near and far ones).
constexpr uint32_t INSTANCE_ANIMATED_MATERIALS = 1;
constexpr uint32_t INSTANCE_SINGLE_SPRITE = 2;

constexpr Fixed LOD_DISTANCE_NONE = 0x7FFF0000;
constexpr Fixed INSTANCE_CENTRE_UNSET = 255 * FIX_ONE;
constexpr Fixed INSTANCE_DISTANCE_UNSET = 0x7FFFFFFF;
// The view centre follows objects within these distances.
constexpr Fixed TRANSFORM_LIMIT = 5 * FIX_ONE;
constexpr Fixed TRANSFORM_LIMIT_FAR = 8 * FIX_ONE;
// Fog steps of 0.125 beyond the drawing range; level 8 is not drawn.
constexpr int FADE_STEP_SHIFT = 13;
constexpr int32_t FADE_LEVELS = 8;
constexpr Fixed AIM_MARGIN = 2 * FIX_ONE;

struct ModelInstance {
    const ModelHeader* model;      // near or far, chosen by the last visibility test
    const ModelHeader* far_model;  // or none
    const ModelHeader* near_model;
    Fixed lod_distance;  // beyond it the far model shows
    Mat43 object_to_world;
    Mat43 object_to_camera;
    int32_t frame;
    const ModelFaceOrder* face_order;
    MaterialAnimState* material_states;  // of the model in `model`
    MaterialAnimState* far_material_states;
    MaterialAnimState* near_material_states;
    Vec3 world_centre;
    Vec3 view_centre;
    Fixed radius;
    int32_t fade_level;  // 0..7, the fog level of the faces
    Fixed distance;      // horizontal viewer distance of the world centre
    uint32_t flags;      // INSTANCE_* of `model`
    uint32_t near_flags;
    uint32_t far_flags;
    Fixed frame_height;  // 2 x the y of the frame's sphere centre
};

// The screen point of the under-the-aim test: (320.0, 120.0) in the
// 640-wide programs, (160.0, 60.0) in the 320-wide ones.
Vec2 aim_point();

// A new instance of near (none stands for the empty model) and far (or
// none); lod is the level-of-detail distance as the object gives it.
void model_init_instance(ModelInstance* inst, const ModelHeader* near_model, const ModelHeader* far_model, Fixed lod);
// Other models for the instance (wreck, morph), keeping its matrices,
// centres and distance.
void model_switch_model(ModelInstance* inst, const ModelHeader* near_model, const ModelHeader* far_model, Fixed lod);
void model_set_position(const Vec3& position, ModelInstance* inst);
void model_get_position(Vec3* out, const ModelInstance* inst);
// Frame n of the near model; a frame it does not have is ignored.
void model_set_frame(ModelInstance* inst, int32_t n);
// The object's direction from the camera in 256ths of a turn: 64 ahead,
// 128 right, 0 left (behind counts as its mirror image in front).
int32_t model_get_pan(const ModelInstance* inst);
// Gun point 0 or 1 of the current frame in world coordinates.
void model_gun_point(const ModelInstance* inst, int barrel, Vec3* out);

void model_update_transform(ModelInstance* inst);
void model_update_transform_far(ModelInstance* inst);
void model_update_camera_matrix(ModelInstance* inst);

// The fade level for the viewer distance against range and the model
// (near or far) for it; false when faded out.
bool model_fade_and_lod(ModelInstance* inst, Fixed range);

// The visibility test and projection into the work buffers: 1 when the
// instance is to be drawn. under_aim receives whether it covers the aim
// point.
uint8_t model_prepare_view(ModelInstance* inst, uint8_t* under_aim, Fixed range);
