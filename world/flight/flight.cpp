// The two flight frames of the player's craft.
#include "world/flight/flight.h"

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/maths/vec2.h"
#include "engine/maths/wrap.h"
#include "render/tunnel/path.h"
#include "render/view/camera.h"
#include "world/flight/corridor.h"
#include "world/player/player.h"

namespace {

// Terrain flight moves the craft by its own angles and speed, while rail flight moves it along the
// path and lets roll and pitch only bend the view. Both publish the new position and view
// direction in globals, then set the speed demand and update the course progress. Only terrain
// flight goes on to the corridor test, which relies on the progress of the same frame.
constexpr int32_t THROTTLE_AXIS = 5;
constexpr int32_t THROTTLE_FULL = 256;
constexpr int32_t RAIL_PITCH_LIMIT = 1023;
constexpr int32_t RAIL_STRAFE = -16;
constexpr int AXIS_FORWARD = 2;

// 12 bits kept, then read as -2048..2047.
Angle wrap_angle(int64_t a) {
    // The mask also folds negative angles: -1 becomes 4095 and then -1 again, while 2050 becomes
    // -2046.
    const int32_t v = static_cast<int32_t>(a & ANGLE_MASK);
    return v >= ANGLE_FULL_TURN / 2 ? v - ANGLE_FULL_TURN : v;
}

void speed_demand_step(PlayerRecord* p) {
    if (control_device == CONTROL_JOYSTICK && !(action_flags & ACTION_BOOST)) {
        int32_t t = input_axis(THROTTLE_AXIS);
        // The axis works in reverse: 256 asks for normal speed, 0 for full boost, and 64 for three
        // quarters of the way to boost.
        t = t < 0 ? 0 : (t > THROTTLE_FULL ? THROTTLE_FULL : t);
        p->speed_demand = fix_saturate(int64_t{speed_normal} +
                                       (int64_t{speed_boost} - speed_normal) * (THROTTLE_FULL - t) / THROTTLE_FULL);
        return;
    }
    const bool boost = (action_flags & ACTION_BOOST) && offcourse_damage_countdown == 0;
    p->speed_demand = boost ? speed_boost : speed_normal;
    action_flags &= ~uint32_t{ACTION_BOOST};
}

}  // namespace

void player_speed_and_progress() {
    if (!the_player) return;
    speed_demand_step(the_player);
    course_progress(the_player);
}

void player_fly_frame() {
    PlayerRecord* p = the_player;
    if (!p) return;
    const int n = frame_ticks;
    Vec3 step;
    vec3_from_angles(fix_saturate(int64_t{p->speed >> 6} * n), p->pitch, p->yaw, &step);
    player_push(step);
    camera_set_angles(p->yaw, wrap_add(p->pitch, p->camera_pitch_offset), p->roll);
    // The old position must be saved before the next line overwrites it, as hold_back goes
    // half-way back to it.
    previous_player_position = player_position;
    player_position = viewer_position = p->position;
    camera_get_axis(AXIS_FORWARD, &view_forward);
    // The count has to pass below 0 before the warning may sound again.
    if (offpath_cooldown >= 0) offpath_cooldown -= n;
    player_speed_and_progress();
    course_corridor_test(p, n);
}

void player_rail_frame() {
    PlayerRecord* p = the_player;
    if (!p) return;
    const int n = frame_ticks;
    path_advance(&rail_position, fix_saturate((int64_t{p->speed >> 3} * n) >> 2), &rail_yaw, &rail_pitch, &rail_roll);
    camera_set_position(rail_position);
    rail_yaw = fix_saturate(int64_t{rail_yaw} - (3 * int64_t{p->roll}) / 4);
    // The sum is wrapped before it is limited, so that the limit sees a signed angle. 1023 is one
    // unit short of a quarter turn, which keeps the view from pointing straight up or down.
    const Angle pitch = wrap_angle(int64_t{rail_pitch} + p->pitch);
    rail_pitch = pitch < -RAIL_PITCH_LIMIT ? -RAIL_PITCH_LIMIT : (pitch > RAIL_PITCH_LIMIT ? RAIL_PITCH_LIMIT : pitch);
    camera_set_angles(rail_yaw, rail_pitch, rail_roll);
    camera_strafe(wrap_mul(RAIL_STRAFE, p->roll), wrap_mul(RAIL_STRAFE, p->pitch));
    // Read back after the strafe, so the viewer's position includes the sideways shift.
    camera_get_position(&viewer_position);
    Vec2 map{};
    path_map_position(&map);
    // The map position holds z in x and x in y, hence the swap; the height is filled in from the
    // ground below.
    Vec3 craft = {map.y, 0, map.x};
    craft.y = player_ground_height(craft);
    p->position = player_position = craft;
    camera_get_axis(AXIS_FORWARD, &view_forward);
    player_speed_and_progress();
}
