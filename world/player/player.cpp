// The player record, its queries and the two flight frames.
#include "world/player/player.h"

#include "engine/frame/frame.h"
#include "engine/input/input.h"
#include "engine/maths/vec2.h"
#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "render/terrain/terrain.h"
#include "render/tunnel/path.h"
#include "render/view/camera.h"
#include "world/course/corridor.h"
#include "world/course/course.h"
#include "world/maneuver/maneuver.h"
#include "world/weapons/missile.h"

PlayerRecord player_record = {};
PlayerRecord* the_player = nullptr;
StreamRecord* player_source_record = nullptr;
Fixed speed_normal = SPEED_NORMAL;
Fixed speed_boost = SPEED_BOOST;
uint32_t action_flags = 0;
Vec3 player_position = {};
Vec3 viewer_position = {};
Vec3 view_forward = {};
Vec3 previous_player_position = {};
int flight_mode = FLIGHT_TERRAIN;
Vec3 rail_position = {};
Angle rail_yaw = 0, rail_pitch = 0, rail_roll = 0;

namespace {

constexpr Angle FACE_COURSE_PITCH = -800;
constexpr int ATAN_TO_ANGLE = 16;
constexpr int32_t THROTTLE_AXIS = 5;
constexpr int32_t THROTTLE_FULL = 256;
constexpr int32_t RAIL_PITCH_LIMIT = 1023;
constexpr int32_t RAIL_STRAFE = -16;
constexpr int AXIS_FORWARD = 2;

Vec3 add(const Vec3& a, const Vec3& b) { return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)}; }

Fixed ground_height(const Vec3& p) { return wrap_add(terrain_height(p), PLAYER_CLEARANCE); }

// 12 bits kept, then read as -2048..2047.
Angle wrap_angle(int64_t a) {
    const int32_t v = static_cast<int32_t>(a & ANGLE_MASK);
    return v >= ANGLE_FULL_TURN / 2 ? v - ANGLE_FULL_TURN : v;
}

void speed_demand_step(PlayerRecord* p) {
    if (control_device == CONTROL_JOYSTICK && !(action_flags & ACTION_BOOST)) {
        int32_t t = input_axis(THROTTLE_AXIS);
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

void player_reset() {
    the_player = nullptr;
    player_source_record = nullptr;
    action_flags = 0;
    maneuver_reset();
}

void player_shutdown() {
    if (!the_player) return;
    mem_free(player_source_record);
    player_source_record = nullptr;
    the_player = nullptr;
}

void player_load(StreamRecord* record) {
    mem_free(player_source_record);
    player_source_record = record;
    the_player = &player_record;
    PlayerRecord& p = player_record;
    p.pitch = PLAYER_LOAD_PITCH;
    p.course_position = 0;
    p.last_laser_tick = 0;
    p.laser_interval = PLAYER_LASER_INTERVAL;
    p.laser_cost = PLAYER_LASER_COST;
    p.next_missile_tick = 0;
    p.missile_reload = PLAYER_MISSILE_RELOAD;
    speed_normal = SPEED_NORMAL;
    speed_boost = SPEED_BOOST;
    p.speed_command = p.speed_demand = speed_normal;
}

void player_place_at_start() {
    if (!the_player) return;
    CoursePosition position = the_player->course_position;
    course_place_player(the_player, &position, &the_player->yaw);
    the_player->course_position = position;
    camera_set_position(the_player->position);
    the_player->camera_pitch_offset = PLAYER_CAMERA_PITCH_OFFSET;
    the_player->missile_reload = weapon_reload_time();
}

void player_face_course() {
    if (!the_player) return;
    Fixed dz = 0, dx = 0;
    course_heading(&dz, &dx);
    the_player->yaw = ATAN_TO_ANGLE * fix_atan2(dz, dx);
    the_player->pitch = FACE_COURSE_PITCH;
    the_player->roll = 0;
}

void player_mission_end_hook() {}

void player_clear_positions() { player_position = viewer_position = view_forward = {}; }

void rail_position_clear() { rail_position = {}; }

Fixed player_speed() { return the_player ? the_player->speed : 0; }

CoursePosition player_course_position() { return the_player ? the_player->course_position : 0; }

SoundListener player_listener() { return {camera_view_matrix(), flight_mode == FLIGHT_TERRAIN}; }

void player_rotation(Mat33* out) {
    Angle y = 0, p = 0, r = 0;
    if (the_player) {
        y = the_player->yaw;
        p = the_player->pitch;
        r = the_player->roll;
    }
    mat33_from_angles(y, p, r, out);
}

void player_get_angles(Angle* yaw, Angle* pitch, Angle* roll) {
    if (flight_mode != FLIGHT_TERRAIN) {
        *yaw = rail_yaw;
        *pitch = rail_pitch;
        *roll = rail_roll;
    } else if (the_player) {
        *yaw = the_player->yaw;
        *pitch = the_player->pitch;
        *roll = the_player->roll;
    } else {
        *yaw = *pitch = *roll = 0;
    }
}

void player_set_reload(int32_t ticks) {
    if (the_player) the_player->missile_reload = ticks;
}

void player_push(const Vec3& delta) {
    if (!the_player) return;
    Vec3& p = the_player->position;
    p = add(p, delta);
    p.y = ground_height(p);
    camera_set_position(p);
}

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
    p->position = add(p->position, step);
    p->position.y = ground_height(p->position);
    camera_set_position(p->position);
    camera_set_angles(p->yaw, wrap_add(p->pitch, p->camera_pitch_offset), p->roll);
    previous_player_position = player_position;
    player_position = viewer_position = p->position;
    camera_get_axis(AXIS_FORWARD, &view_forward);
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
    const Angle pitch = wrap_angle(int64_t{rail_pitch} + p->pitch);
    rail_pitch = pitch < -RAIL_PITCH_LIMIT ? -RAIL_PITCH_LIMIT : (pitch > RAIL_PITCH_LIMIT ? RAIL_PITCH_LIMIT : pitch);
    camera_set_angles(rail_yaw, rail_pitch, rail_roll);
    camera_strafe(wrap_mul(RAIL_STRAFE, p->roll), wrap_mul(RAIL_STRAFE, p->pitch));
    camera_get_position(&viewer_position);
    Vec2 map{};
    path_map_position(&map);
    Vec3 craft = {map.y, 0, map.x};
    craft.y = ground_height(craft);
    p->position = player_position = craft;
    camera_get_axis(AXIS_FORWARD, &view_forward);
    player_speed_and_progress();
}
