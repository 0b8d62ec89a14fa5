// Fixed camera places over the kit's landscape, shared by the terrain's
// golden pictures and its benchmark (header only: the benchmark does not
// link the test support).
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "render/frame/render_frame.h"
#include "render/view/camera.h"

struct TerrainViewpoint {
    double x, y, z;  // map units from the terrain's origin
    Angle yaw, pitch, roll;
};

// Along the course towards the lake, down on the valley, low and tilted
// across it at the hills, and high above looking straight on.
constexpr TerrainViewpoint TERRAIN_VIEWPOINTS[] = {
    {16.0, 0.55, 13.0, 0, 60, 0},
    {16.4, 1.3, 12.0, -120, 420, 0},
    {11.6, 0.9, 15.0, 1024 + 200, 120, 90},
    {16.0, 0.4, 26.0, 2048, 60, 0},
};
// The golden pictures stack the first three.
constexpr int TERRAIN_GOLDEN_VIEWPOINTS = 3;

// Puts the camera, and the viewer with it, at v.
inline void terrain_viewpoint_enter(const TerrainViewpoint& v, const Vec3& origin) {
    constexpr double UNIT = 65536.0;
    const Vec3 p{origin.x + static_cast<int32_t>(v.x * UNIT), origin.y + static_cast<int32_t>(v.y * UNIT),
                 origin.z + static_cast<int32_t>(v.z * UNIT)};
    camera_set_angles(v.yaw, v.pitch, v.roll);
    camera_set_position(p);
    render_frame.viewer_position = p;
}
