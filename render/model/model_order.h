// The painter's order of a tested instance's faces: a depth sort of the
// faces in camera space, or, for models with eight precomputed orders, the
// order of the view sector the eye lies in.
#pragma once

#include <cstdint>

#include "render/model/model_instance.h"
#include "render/model/render_buffers.h"

// Fills the instance's face order (after model_prepare_view).
void model_sort_faces(ModelInstance* inst);
// The quicksort of pairs[lo .. hi] into descending depth, exactly as the
// drawing expects (it decides the order of equal depths).
void model_sort_pairs(SortPair* pairs, int32_t lo, int32_t hi);
// The sector 0..7 of the eye seen from the model: 0 +z side, 1 +x, 2 -z,
// 3 -x, plus 4 when the eye is not above it.
int model_view_sector(const Vec3& eye_direction);
void model_pick_sector_order(ModelInstance* inst);
// The depth a face is sorted by; negative for faces left out.
int32_t model_face_depth(const ModelFace& face, const Vec3* vertices);
