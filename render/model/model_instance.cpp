/*
 * Holds the placement of a model instance and readies it for drawing. An instance is initialised
 * once, then positioned; after each move of it or the camera, an update call renews its camera
 * matrix, centres and distance, and model_prepare_view uses these to choose the fade and level of
 * detail, test visibility and fill render_buffers. Those buffers are shared, so the next prepared
 * instance overwrites them. Slot 0 of the vertex, screen and code buffers is the model's centre,
 * which is also vertex 0 of a frame's list.
 */
#include "render/model/model_instance.h"

#include "engine/build/build_settings.h"
#include "engine/maths/wrap.h"
#include "render/model/model_anim.h"
#include "render/model/render_buffers.h"
#include "render/view/camera.h"
#include "render/view/view.h"

namespace {

// Keeps the near model from ever being null after set-up, so that radius and height can be read
// without a test.
const ModelHeader* or_empty(const ModelHeader* model) { return model != nullptr ? model : &MODEL_EMPTY; }

const ModelVertexList& vertex_list(const ModelHeader& model, int32_t frame) {
    return *model.vertex_lists[model_frame_index(model, frame)];
}

Fixed radius_of(const ModelHeader& model, int32_t frame) { return model.radii[model_frame_index(model, frame)]; }

// Vertex 0 is the centre, so the height is twice its y: a centre at 0.75 gives 1.5.
Fixed height_of(const ModelHeader& model, int32_t frame) { return wrap_mul(vertex_list(model, frame).v[0].y, 2); }

// Set-up step 1: 0x7FFF0000 stands for "never switch".
Fixed lod_distance(const ModelHeader* far_model, Fixed lod) {
    // Widened before the shift, so that a large lod saturates instead of overflowing.
    const int64_t d = int64_t{lod} << build->lod_distance_shift;
    if (d == 0 || far_model == nullptr) return LOD_DISTANCE_NONE;
    return fix_saturate(d);
}

// What set-up and re-pointing share (steps 1 and 3 to 6, without the
// matrices, the centres and the distance).
void point_at(ModelInstance* inst, const ModelHeader* near_model, const ModelHeader* far_model, Fixed lod) {
    near_model = or_empty(near_model);
    inst->lod_distance = lod_distance(far_model, lod);
    inst->model = near_model;
    inst->near_model = near_model;
    inst->far_model = far_model;
    inst->frame = 0;
    inst->radius = radius_of(*near_model, 0);
    inst->fade_level = 0;
    // Must come before the two allocations, which only add bits and then test them to decide
    // whether to keep an array.
    inst->flags = inst->near_flags = inst->far_flags = 0;
    inst->face_order = nullptr;
    model_alloc_anim_state(near_model, &inst->near_flags, &inst->near_material_states);
    model_alloc_anim_state(far_model, &inst->far_flags, &inst->far_material_states);
    inst->material_states = inst->near_material_states;
    inst->flags = inst->near_flags;
    inst->frame_height = height_of(*near_model, 0);
    // After the flags were taken over: the sprite path starts with the
    // first level-of-detail choice.
    model_sprite_flags(near_model, &inst->near_flags);
    model_sprite_flags(far_model, &inst->far_flags);
}

void transform(ModelInstance* inst, Fixed limit) {
    if (inst->model == nullptr) return;
    camera_to_view(inst->object_to_world, &inst->object_to_camera);
    const Vec3& centre = vertex_list(*inst->model, inst->frame).v[0];
    mat43_transform(inst->object_to_world, centre, &inst->world_centre);
    inst->distance = camera_distance(inst->world_centre);
    // Beyond the limit view_centre keeps its earlier value, so distance has to be checked before
    // it is used; model_prepare_view does so through model_fade_and_lod.
    if (inst->distance <= limit) mat43_transform(inst->object_to_camera, centre, &inst->view_centre);
}

}  // namespace

// Returns false once the instance has faded out entirely, leaving the model choice as it was. The
// fade starts at level 0 just past the range and rises by one per step of distance.
bool model_fade_and_lod(ModelInstance* inst, Fixed range) {
    if (inst->distance > range) {
        inst->fade_level = (inst->distance - range) >> FADE_STEP_SHIFT;
        if (inst->fade_level >= FADE_LEVELS) return false;
    } else {
        inst->fade_level = 0;
    }
    // At exactly lod_distance the near model is still used. Model, states and flags must change
    // together, since the states are indexed by that model's materials. The radius and frame
    // height are not touched here.
    if (inst->lod_distance < inst->distance && inst->far_model != nullptr) {
        inst->model = inst->far_model;
        inst->material_states = inst->far_material_states;
        inst->flags = inst->far_flags;
    } else {
        inst->model = inst->near_model;
        inst->material_states = inst->near_material_states;
        inst->flags = inst->near_flags;
    }
    return true;
}

namespace {

// Vertices and normals of the current frame into the buffers; false when
// the frame is larger than the buffers.
bool project_frame(const ModelInstance& inst) {
    RenderBuffers& b = render_buffers;
    const ModelHeader& model = *inst.model;
    const int32_t frame = model_frame_index(model, inst.frame);
    const ModelNormalList& normals = *model.normal_lists[frame];
    const ModelVertexList& vertices = *model.vertex_lists[frame];
    // Checked before anything is written, as the calls below fill the buffers without a bound of
    // their own.
    if (normals.count > b.normal_capacity || vertices.count > b.vertex_capacity) return false;
    vec3_array_rotate(inst.object_to_camera, normals.normal, b.normals, normals.count);
    // Vertex 0 is left out: the caller fills slot 0 from view_centre.
    const int32_t n = vertices.count - 1;
    camera_project_vertices(inst.object_to_camera, vertices.v + 1, b.vertices + 1, b.screen + 1, b.codes + 1, n);
    // Must follow the projection, which is handed the same buffer; the view vectors and the ramp
    // need plain camera-space points in it.
    vec3_array_transform(inst.object_to_camera, vertices.v + 1, b.vertices + 1, n);
    const ModelSpriteSizeList& sizes = *model.sprite_size_lists[frame];
    if (sizes.count > 0) view_project_sizes(b.screen, vertices.count, sizes.entries, b.sizes, sizes.count);
    return true;
}

}  // namespace

Vec2 aim_point() { return {build->aim_x * FIX_ONE, build->aim_y * FIX_ONE}; }

// For a new instance only: state arrays it already held would be dropped without going back to the
// pool. model_switch_model is the call for an instance in use.
void model_init_instance(ModelInstance* inst, const ModelHeader* near_model, const ModelHeader* far_model, Fixed lod) {
    mat43_identity(&inst->object_to_world);
    mat43_identity(&inst->object_to_camera);
    inst->world_centre = inst->view_centre = {INSTANCE_CENTRE_UNSET, INSTANCE_CENTRE_UNSET, INSTANCE_CENTRE_UNSET};
    inst->distance = INSTANCE_DISTANCE_UNSET;
    inst->near_material_states = inst->far_material_states = inst->material_states = nullptr;
    point_at(inst, near_model, far_model, lod);
}

void model_switch_model(ModelInstance* inst, const ModelHeader* near_model, const ModelHeader* far_model, Fixed lod) {
    // Release comes first, because point_at overwrites the array pointers. Position, matrices,
    // centres and distance stay as they were.
    model_release_anim_state(inst);
    point_at(inst, near_model, far_model, lod);
}

void model_set_position(const Vec3& position, ModelInstance* inst) {
    mat_set_row(&inst->object_to_world, MAT_ROW_POSITION, position);
}

void model_get_position(Vec3* out, const ModelInstance* inst) {
    mat_get_row(inst->object_to_world, MAT_ROW_POSITION, out);
}

void model_set_frame(ModelInstance* inst, int32_t n) {
    if (n == inst->frame || inst->near_model == nullptr) return;
    // The near model's frame count sets the range, even while the far model is in use; a frame out
    // of range is ignored and the old one stays.
    if (n < 0 || n >= inst->near_model->frame_count) return;
    inst->frame = n;
    const ModelHeader& model = *or_empty(inst->model);
    inst->radius = radius_of(model, n);
    inst->frame_height = height_of(model, n);
}

int32_t model_get_pan(const ModelInstance* inst) {
    // The absolute z treats a point behind the eye like its mirror image in front, so only the
    // side and angle count.
    return 128 - fix_atan2(inst->view_centre.x, wrap_abs(inst->view_centre.z));
}

void model_gun_point(const ModelInstance* inst, int barrel, Vec3* out) {
    const ModelHeader& model = *or_empty(inst->model);
    const ModelVertexList& vertices = vertex_list(model, inst->frame);
    // Barrels alternate between two vertices: 0 and 2 use the first, 1 and 3 the second. An index
    // beyond the list falls back to the centre.
    const uint8_t v = model.gun_vertex[barrel & 1];
    mat43_transform(inst->object_to_world, vertices.v[v < vertices.count ? v : 0], out);
}

void model_update_transform(ModelInstance* inst) { transform(inst, TRANSFORM_LIMIT); }

void model_update_transform_far(ModelInstance* inst) { transform(inst, TRANSFORM_LIMIT_FAR); }

// Renews the matrix alone; both centres and the distance keep the values of the last full update.
void model_update_camera_matrix(ModelInstance* inst) { camera_to_view(inst->object_to_world, &inst->object_to_camera); }

uint8_t model_prepare_view(ModelInstance* inst, uint8_t* under_aim, Fixed range) {
    *under_aim = 0;
    // With under_aim already cleared, each early return reports the instance as not under the aim.
    RenderBuffers& b = render_buffers;
    if (inst->model == nullptr || !render_buffers_ready() || !model_fade_and_lod(inst, range)) return 0;
    const uint8_t code = view_sphere_visible_lenient(inst->view_centre, inst->radius);
    b.codes[0] = code;
    if (code != VIS_IN) return 0;
    b.vertices[0] = inst->view_centre;
    if (!project_frame(*inst)) return 0;
    if (view_project_point(inst->radius, &b.projected_radius, inst->view_centre, &b.screen[0]) == VIS_NEAR) {
        // The centre itself is at the near limit (a large sphere around the
        // eye): no projected centre, so nothing leans on one.
        b.projected_radius = 0;
        b.codes[0] = VIS_NEAR;
        return 1;
    }
    // The instance is under the aim when its projected radius plus a margin exceeds the distance
    // from its centre to the aim point on screen; the sum is 64-bit so that a huge radius cannot
    // overflow.
    const Vec2 centre = {b.screen[0].x, b.screen[0].y};
    *under_aim = int64_t{b.projected_radius} + AIM_MARGIN > vec2_distance_approx(centre, aim_point());
    return 1;
}
