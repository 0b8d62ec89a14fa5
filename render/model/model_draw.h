// Drawing a tested instance: the draw entries the objects call, the set-up
// of each face's four screen points by face type (quads with back-face
// culling and double sides, sprite squares, tapered beams) and the shading
// by material kind (lit flat colour, animated colour, light-angle ramp,
// textures, multi-level textures, animated textures), with the distance
// fog and the hit flash. Faces are drawn one at a time in the instance's
// order through the quad drawers of the cel module; nothing is
// depth-buffered. Game thread, between canvas_open and canvas_close.
#pragma once

#include <cstdint>

#include "render/image/cel.h"
#include "render/model/model_instance.h"

// Drawing ranges beyond which instances fade out over 1.0.
constexpr Fixed MODEL_DRAW_RANGE = 0x3A000;      // 3.625
constexpr Fixed MODEL_DRAW_RANGE_FAR = 0x6A000;  // 6.625

struct FaceDrawContext {
    Vec3 view_vector;  // unit, from the surface toward the eye, camera space
    Vec3 normal;       // camera space, reversed for a double-sided face seen from behind
    ScreenQuad quad;
    const ModelFace* face;
    Angle roll;     // the camera's
    int view_mode;  // 0: one view vector for the model, 1: one per face
    bool visible;
};

// The bits of a look word that the draw entries read: the object's flag
// word is passed as it is, and the object flags of the same meaning have
// these values (checked where the world defines them).
constexpr uint32_t MODEL_LOOK_HIT = 0x008;       // show the hit flash once; the bit is cleared then
constexpr uint32_t MODEL_LOOK_FROZEN = 0x020;    // the frozen look
constexpr uint32_t MODEL_LOOK_NO_FLASH = 0x080;  // never the hit flash

// The draw entries: 1 when drawn. look is the object's flag word
// (MODEL_LOOK_HIT is cleared by the hit flash it shows).
uint8_t model_draw(ModelInstance* inst, uint8_t* under_aim, uint32_t* look);
uint8_t model_draw_far(ModelInstance* inst, uint8_t* under_aim, uint32_t* look);
// As model_draw with the flash material chosen by the fraction a / b.
uint8_t model_draw_with_damage_flash(ModelInstance* inst, uint8_t* under_aim, uint32_t* look, int32_t a, int32_t b);
// The flash material index model_draw_with_damage_flash uses.
int model_damage_flash_index(int32_t a, int32_t b);

// The drawers (after model_prepare_view and model_sort_faces).
void model_draw_faces(ModelInstance* inst);
void model_draw_frozen(ModelInstance* inst);
void model_draw_flash(ModelInstance* inst, const ModelMaterial& material);
void model_draw_sprite(ModelInstance* inst);
uint8_t model_prepare_sprite_view(ModelInstance* inst, uint8_t* under_aim, Fixed range);

void model_setup_face(FaceDrawContext* context);
void model_shade_face(const ModelInstance& inst, FaceDrawContext* context);
// The lit colour of a flat material (in both halves of the word).
uint32_t model_lit_colour(const Vec3& normal, const ModelMaterial& m);
// The ramp index 0..31 of a ramp face (16 when the light lies along its
// edge, or the face has no edge).
int32_t model_ramp_index(const FaceDrawContext& context);
