// Material animation: the per-instance states of the animated colour
// (kind 2) and animated texture (kind 6) materials, one array of 16 from
// the material-state pool per animated model, stepped once per draw.
#pragma once

#include <cstdint>

#include "render/model/model_instance.h"

// The model's state array (none for a model without animated materials
// among its first 16, or when the pool is empty: it is then drawn
// unanimated); sets INSTANCE_ANIMATED_MATERIALS in flags when it took one.
void model_alloc_anim_state(const ModelHeader* model, uint32_t* flags, MaterialAnimState** states);
// Gives both arrays back to the pool.
void model_release_anim_state(ModelInstance* inst);
// Sets INSTANCE_SINGLE_SPRITE when the model's one face is a sprite.
void model_sprite_flags(const ModelHeader* model, uint32_t* flags);
bool face_is_sprite(uint8_t type);

// One draw's step of every animated material.
void model_advance_anim(ModelInstance* inst);
// Every animated material back to frame 0 (direction and hold kept).
void model_freeze_anim(ModelInstance* inst);

// The state of material i, or none (no array, or i beyond the 16).
MaterialAnimState* model_material_state(const ModelInstance& inst, uint32_t i);
// Frame `frame` when a list of count frames has it, else 0.
inline int32_t anim_frame_index(int32_t frame, int32_t count) { return frame >= 0 && frame < count ? frame : 0; }
