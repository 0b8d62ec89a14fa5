/*
 * Keeps the cameras in a list over a fixed pool, and converts points and placements between world
 * and camera space for the current one. camera_select must find a camera first: the functions that
 * move, turn or read it use camera_current untested, except camera_view_matrix. Turning rebuilds
 * both placements, while moving only refreshes their position rows. The projections take their
 * placement as an argument, such as one from camera_to_view, and read focal length, centre and
 * bounds from the build settings.
 */
#include "render/view/camera.h"

#include "engine/build/build_settings.h"
#include "engine/maths/points.h"
#include "render/view/view.h"

namespace {

Camera camera_pool[CAMERA_RECORDS];
// Only rises until camera_reset_list; single records are not given back.
int camera_pool_used = 0;
Camera* camera_list_head = nullptr;
Camera* camera_current = nullptr;
// Wraps after 255 while the pool holds 512, so the 257th camera gets id 0 again and camera_find
// still answers the first one.
uint8_t camera_next_id = 0;

Camera* camera_take_record() {
    if (camera_pool_used >= CAMERA_RECORDS) return nullptr;
    // The record is cleared as it is taken, since a list reset leaves old contents in the pool and
    // a stale next pointer would corrupt the new list.
    Camera* camera = &camera_pool[camera_pool_used++];
    *camera = Camera{};
    return camera;
}

// world_to_camera's position row from the position and its rotation.
void camera_update_view_position(Camera* camera) {
    Vec3 p;
    // The camera itself must land on the origin, so the row is minus the rotated position:
    // unrotated at (5, 0, 2) it becomes (-5, 0, -2). The rotation rows must be up to date before
    // this runs.
    mat33_transform(camera->world_to_camera, camera->position, &p);
    camera->world_to_camera.position = {wrap_neg(p.x), wrap_neg(p.y), wrap_neg(p.z)};
}

Fixed fixed_from_pixels(int pixels) { return pixels << FIX_SHIFT; }

template <bool BOUNDED>
void project_vertices(const Mat43& object_to_camera, const Vec3* in, Vec3* scratch, Vec3* out, uint8_t* codes, int n) {
    if (n <= 0) return;
    // The translation goes into object space first, so the job only rotates.
    Mat33 transpose;
    // For a rotation R the transpose is the inverse, so R*p + t equals R*(p + transpose(R)*t). The
    // offset is that second term, and scratch receives the shifted points.
    mat33_transpose_copy(object_to_camera, &transpose);
    Vec3 offset;
    mat33_transform(transpose, object_to_camera.position, &offset);
    vec3_array_translate(n, in, offset, scratch);
    ProjectJob job{out, scratch, object_to_camera, fixed_from_pixels(build->focal_length), n};
    points_project(job);

    // Held in 64 bits so that adding the centre cannot overflow before fix_saturate limits the
    // result.
    const int64_t cx = fixed_from_pixels(build->projection_centre_x);
    const int64_t cy = fixed_from_pixels(build->projection_centre_y);
    const int64_t bound_x = fixed_from_pixels(build->project_bound_x);
    const int64_t bound_y = fixed_from_pixels(build->project_bound_y);
    for (int i = 0; i < n; ++i) {
        const int64_t x = out[i].x;
        const int64_t y = out[i].y;
        uint8_t code = VIS_IN;
        // Tested first, so a point that is both too near and out of bounds is VIS_NEAR. The bounds
        // are compared before the centre is added, and a point exactly on a bound counts as off.
        if (out[i].z <= CAMERA_NEAR_LIMIT) code = VIS_NEAR;
        else if (BOUNDED && !(x > -bound_x && x < bound_x && y > -bound_y && y < bound_y)) code = VIS_OFF;
        codes[i] = code;
        out[i].x = fix_saturate(x + cx);
        // Camera y points up and screen y down, hence the subtraction.
        out[i].y = fix_saturate(cy - y);
    }
}

}  // namespace

void camera_reset_list() {
    // Records are handed out again from the start, so Camera pointers held from before must not be
    // used.
    camera_pool_used = 0;
    camera_list_head = nullptr;
    camera_current = nullptr;
    camera_next_id = 0;
}

int camera_create() {
    Camera* camera = camera_take_record();
    if (!camera) return CAMERA_NO_ID;
    // A cleared matrix is no placement; two identities are each other's inverse, which is the
    // state the later calls rely on. The new camera is not made current.
    mat43_identity(&camera->world_to_camera);
    mat43_identity(&camera->camera_to_world);
    camera->id = camera_next_id++;
    if (!camera_list_head) {
        camera_list_head = camera;
    } else {
        // Appending at the tail keeps creation order, which decides which camera wins when ids
        // repeat.
        Camera* tail = camera_list_head;
        while (tail->next) tail = tail->next;
        tail->next = camera;
        camera->prev = tail;
    }
    return camera->id;
}

Camera* camera_find(int id) {
    if (id < 0) return nullptr;
    const uint8_t wanted = static_cast<uint8_t>(id);
    for (Camera* c = camera_list_head; c; c = c->next) {
        if (c->id == wanted) return c;
    }
    return nullptr;
}

Camera* camera_select(int id) {
    // An id that is not found leaves no current camera, so check the result before calling the
    // functions that need one.
    camera_current = camera_find(id);
    return camera_current;
}

// The records go with the process.
void camera_shutdown() {}

void camera_set_position(const Vec3& p) {
    camera_current->position = p;
    camera_current->camera_to_world.position = p;
    // A move leaves the rotation alone, so only the view's position row needs computing again.
    camera_update_view_position(camera_current);
}

void camera_get_position(Vec3* out) { *out = camera_current->position; }

void camera_set_angles(Angle yaw, Angle pitch, Angle roll) {
    Camera* c = camera_current;
    mat33_from_angles(yaw, pitch, roll, &c->camera_to_world);
    // Inverts the whole placement, so the view's position row is also right for the new rotation.
    mat43_invert_rigid(c->camera_to_world, &c->world_to_camera);
    c->roll = roll;
    c->pitch = pitch;
    c->yaw = yaw;
}

void camera_get_angles(Angle* yaw, Angle* pitch, Angle* roll) {
    *yaw = camera_current->yaw;
    *pitch = camera_current->pitch;
    *roll = camera_current->roll;
}

void camera_get_axis(int k, Vec3* out) { mat_get_row(camera_current->camera_to_world, k, out); }

void camera_strafe(Fixed dx, Fixed dy) {
    Camera* c = camera_current;
    vec3_add_scaled(c->position, c->camera_to_world.row[0], dx, &c->position);
    c->camera_to_world.position = c->position;
    vec3_add_scaled(c->position, c->camera_to_world.row[1], dy, &c->position);
    c->camera_to_world.position = c->position;
    // Once at the end is enough, because the row depends only on the final position.
    camera_update_view_position(c);
}

void camera_copy_view_matrix(Mat43* out) { *out = camera_current->world_to_camera; }

const Mat43* camera_view_matrix() { return camera_current ? &camera_current->world_to_camera : nullptr; }

void camera_copy_world_matrix(Mat43* out) { *out = camera_current->camera_to_world; }

void camera_to_view(const Mat43& object_to_world, Mat43* out) {
    const Mat43& view = camera_current->world_to_camera;
    Mat43 result;
    // The three axis rows are directions and are only rotated; the position below also gets the
    // view's translation. Building in a local lets out be the same matrix as object_to_world.
    vec3_array_rotate(view, object_to_world.row, result.row, 3);
    mat33_transform(view, object_to_world.position, &result.position);
    result.position.x = wrap_add(result.position.x, view.position.x);
    result.position.y = wrap_add(result.position.y, view.position.y);
    result.position.z = wrap_add(result.position.z, view.position.z);
    *out = result;
}

void camera_rotate_to_view(const Vec3& v, Vec3* out) {
    // The rows of camera_to_world are the camera's axes in world space, so each dot product is the
    // part of v along one axis.
    const Mat43& m = camera_current->camera_to_world;
    *out = {vec3_dot(v, m.row[0]), vec3_dot(v, m.row[1]), vec3_dot(v, m.row[2])};
}

void camera_point_to_view(const Vec3& p, Vec3* out) { mat43_transform(camera_current->world_to_camera, p, out); }

Fixed camera_distance(const Vec3& p) { return vec3_distance_xz_fast(camera_current->position, p); }

void camera_project_vertices(const Mat43& object_to_camera, const Vec3* in, Vec3* scratch, Vec3* out, uint8_t* codes,
                             int n) {
    project_vertices<false>(object_to_camera, in, scratch, out, codes, n);
}

void camera_project_vertices_bounded(const Mat43& object_to_camera, const Vec3* in, Vec3* scratch, Vec3* out,
                                     uint8_t* codes, int n) {
    project_vertices<true>(object_to_camera, in, scratch, out, codes, n);
}
