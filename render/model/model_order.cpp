/*
 * Leaves an instance's face order in inst->face_order. A model with precomputed orders gets one
 * picked by the eye's sector and the frame; otherwise the faces get depths from the camera-space
 * vertices in render_buffers, are sorted far to near and written out as byte indices. That
 * computed list lies in the shared buffers, so sorting another instance overwrites it.
 */
#include "render/model/model_order.h"

#include <utility>

#include "engine/maths/wrap.h"

namespace {

constexpr int SECTOR_BELOW = 4;

// Widened so that a sum of four depths cannot overflow 32 bits.
int64_t z_of(const Vec3* vertices, uint8_t i) { return vertices[i].z; }

}  // namespace

int32_t model_face_depth(const ModelFace& face, const Vec3* vertices) {
    const uint8_t* v = face.vertex;
    switch (face.type) {
        case FACE_QUAD:
        case FACE_QUAD_ALSO:
            return static_cast<int32_t>(
                (z_of(vertices, v[0]) + z_of(vertices, v[1]) + z_of(vertices, v[2]) + z_of(vertices, v[3])) >> 2);
        case FACE_SPRITE:
        case FACE_SPRITE_ROLLED:
        case FACE_SPRITE_UPRIGHT:
        case FACE_SPRITE_RADIUS:
        case FACE_SPRITE_RADIUS_ROLLED: return vertices[v[0]].z;
        case FACE_BEAM:
        case FACE_BEAM_ALSO: return static_cast<int32_t>((z_of(vertices, v[0]) + z_of(vertices, v[1])) >> 1);
        default: return -1;
    }
}

void model_sort_pairs(SortPair* pairs, int32_t lo, int32_t hi) {
    for (;;) {
        // The middle pair is the pivot. The sort is not stable, so this choice and the strict
        // comparison below settle the order of equal depths.
        std::swap(pairs[lo], pairs[lo + (hi - lo) / 2]);
        int32_t last = lo;
        for (int32_t j = lo + 1; j <= hi; ++j) {
            if (pairs[j].depth > pairs[lo].depth) std::swap(pairs[++last], pairs[j]);
        }
        std::swap(pairs[lo], pairs[last]);
        if (lo < last - 1) model_sort_pairs(pairs, lo, last - 1);
        if (last + 1 >= hi) return;
        lo = last + 1;
    }
}

void model_sort_faces(ModelInstance* inst) {
    const ModelHeader& model = *inst->model;
    if (model.flags & MODEL_FLAG_SECTOR_ORDERS) {
        model_pick_sector_order(inst);
        return;
    }
    RenderBuffers& b = render_buffers;
    int32_t n = 0;
    for (int32_t i = 0; i < model.face_count; ++i) {
        const int32_t depth = model_face_depth(model.faces[i], b.vertices);
        if (depth >= 0) b.pairs[n++] = {depth, i};
    }
    if (n >= 2) model_sort_pairs(b.pairs, 0, n - 1);
    for (int32_t i = 0; i < n; ++i) b.order[i] = static_cast<uint8_t>(b.pairs[i].face);
    b.order_list = {n, b.order};
    inst->face_order = &b.order_list;
}

int model_view_sector(const Vec3& e) {
    // 64 bits keep -x defined for the lowest int32. With e = (10, -5, 3) both tests fail, giving
    // 1, and y <= 0 makes it 5.
    const int64_t x = e.x, z = e.z;
    int quadrant;
    if (z > x) {
        quadrant = -x >= z ? 3 : 0;
    } else {
        quadrant = -x >= z ? 2 : 1;
    }
    return quadrant + (e.y <= 0 ? SECTOR_BELOW : 0);
}

void model_pick_sector_order(ModelInstance* inst) {
    Mat33 back;
    mat33_transpose_copy(inst->object_to_camera, &back);
    Vec3 e;
    mat33_transform(back, inst->view_centre, &e);
    // The transpose undoes the rotation; negating the centre then gives the direction from the
    // model to the eye in the model's own axes.
    e = {wrap_neg(e.x), wrap_neg(e.y), wrap_neg(e.z)};
    const ModelHeader& model = *inst->model;
    inst->face_order = model.sector_orders[model_view_sector(e)][model_frame_index(model, inst->frame)];
}
