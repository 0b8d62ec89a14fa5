/*
 * Defines the empty model and answers questions about a model's frames; each query accepts a null
 * model.
 */
#include "render/model/model.h"

namespace {

const Vec3 EMPTY_CENTRE = {0, 0, 0};
// The count is 1 because v[0] is the frame's centre, which a reader may fetch without checking for
// vertices.
const ModelVertexList EMPTY_VERTICES = {1, &EMPTY_CENTRE};
const ModelNormalList EMPTY_NORMALS = {0, nullptr};
const ModelSpriteSizeList EMPTY_SIZES = {0, nullptr};
// One entry each, to match the model's frame_count of 1.
const ModelVertexList* const EMPTY_VERTEX_LISTS[1] = {&EMPTY_VERTICES};
const ModelNormalList* const EMPTY_NORMAL_LISTS[1] = {&EMPTY_NORMALS};
const ModelSpriteSizeList* const EMPTY_SIZE_LISTS[1] = {&EMPTY_SIZES};
const Fixed EMPTY_RADII[1] = {0};

}  // namespace

const ModelHeader MODEL_EMPTY = {
    0, 1, {}, EMPTY_RADII, EMPTY_VERTEX_LISTS, EMPTY_NORMAL_LISTS, EMPTY_SIZE_LISTS, nullptr, 0, nullptr, 0, 0, {0, 0},
};

bool model_is_animated(const ModelHeader* model) {
    return model != nullptr && (model->flags & MODEL_FLAG_ANIMATED) != 0 && model->frame_count > 1;
}

int32_t model_frame_count(const ModelHeader* model) { return model == nullptr ? 0 : model->frame_count; }

int32_t model_first_material_frames(const ModelHeader* model) {
    // The count test guards materials[0]: in MODEL_EMPTY that pointer is null.
    if (model == nullptr || model->material_count <= 0) return 0;
    return model->materials[0].list_count;
}
