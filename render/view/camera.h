// The cameras: the list with its current camera, the world-to-camera and
// camera-to-world placements, and the projection of point arrays through
// the current build's centre and focal length.
//
// world_to_camera is always the rigid inverse of camera_to_world; every
// operation that moves or turns the camera restores that before it returns.
// The operations after camera_select act on the current camera and need one
// (the start-up list makes it).
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"

struct Camera {
    Vec3 position;  // always camera_to_world's position row
    Angle roll;     // the angles last given to camera_set_angles
    Angle pitch;
    Angle yaw;
    Mat43 world_to_camera;
    Mat43 camera_to_world;
    uint8_t id;
    Camera* next;
    Camera* prev;
};

// Camera records come from a fixed pool; the game makes one.
constexpr int CAMERA_RECORDS = 512;
// camera_create's answer when the pool is used up.
constexpr int CAMERA_NO_ID = -1;
// Near limit of the array projections: 1/32 unit.
constexpr Fixed CAMERA_NEAR_LIMIT = 2048;

void camera_reset_list();
// Appends a new camera (identity placement) and returns its id 0..255;
// ids wrap after 255. CAMERA_NO_ID when no record is left.
int camera_create();
// The first camera whose id is the low byte of id; null if none (and for
// a negative id).
Camera* camera_find(int id);
// Makes camera_find's answer the current camera and returns it.
Camera* camera_select(int id);
void camera_shutdown();

void camera_set_position(const Vec3& p);
void camera_get_position(Vec3* out);
void camera_set_angles(Angle yaw, Angle pitch, Angle roll);
void camera_get_angles(Angle* yaw, Angle* pitch, Angle* roll);
// Row k of camera_to_world: 0 right, 1 up, 2 forward, 3 position.
void camera_get_axis(int k, Vec3* out);
// Moves along the camera's right axis by dx, then its up axis by dy.
void camera_strafe(Fixed dx, Fixed dy);
void camera_copy_view_matrix(Mat43* out);
// The current camera's world-to-camera placement; null without a camera.
const Mat43* camera_view_matrix();
void camera_copy_world_matrix(Mat43* out);

// The object-to-camera placement of an object-to-world placement.
void camera_to_view(const Mat43& object_to_world, Mat43* out);
// v in camera axes, without translation.
void camera_rotate_to_view(const Vec3& v, Vec3* out);
// The camera-space position of a world point.
void camera_point_to_view(const Vec3& p, Vec3* out);
// Horizontal (x-z) distance from the camera to p.
Fixed camera_distance(const Vec3& p);

// Projects n object-space points to the screen (x + cx, cy - y, camera-space
// depth) and writes one code per point: VIS_NEAR at or behind the near
// limit, else VIS_IN. The screen position of a VIS_NEAR point means
// nothing. scratch, out and codes hold n entries each, apart from in.
void camera_project_vertices(const Mat43& object_to_camera, const Vec3* in, Vec3* scratch, Vec3* out, uint8_t* codes,
                             int n);
// As camera_project_vertices, with VIS_OFF for points beyond the build's
// screen bound.
void camera_project_vertices_bounded(const Mat43& object_to_camera, const Vec3* in, Vec3* scratch, Vec3* out,
                                     uint8_t* codes, int n);
