// The player record and its queries.
#include "world/player/player.h"

#include "engine/maths/wrap.h"
#include "engine/memory/mem.h"
#include "render/terrain/terrain.h"
#include "render/view/camera.h"
#include "world/course/course.h"
#include "world/maneuver/maneuver.h"

// The storage behind the_player: loading points the_player here, and shutdown only clears that
// pointer, since this record is static and not from the allocator.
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

Vec3 add(const Vec3& a, const Vec3& b) { return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)}; }

}  // namespace

// Forgets the source record without freeing it, where player_shutdown frees it.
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

// Takes over the record, which is freed by the next load or by player_shutdown. It must not be the
// one already held, because that one is freed first. Position, speed, yaw, roll and the camera
// offset are not set here and keep their earlier values.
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

void player_place_at_start(int32_t missile_reload) {
    if (!the_player) return;
    // course_place_player gets a copy of the course position by address, and whatever it leaves
    // there is stored back. The camera follows only once the new position is filled in.
    CoursePosition position = the_player->course_position;
    course_place_player(&the_player->position, &position, &the_player->yaw);
    the_player->course_position = position;
    camera_set_position(the_player->position);
    the_player->camera_pitch_offset = PLAYER_CAMERA_PITCH_OFFSET;
    the_player->missile_reload = missile_reload;
}

// The heading is read at course_position, so that has to be set before this call. An arc tangent
// of 64 gives a yaw of 16 x 64 = 1024.
void player_face_course() {
    if (!the_player) return;
    Fixed dz = 0, dx = 0;
    course_heading(the_player->course_position, &dz, &dx);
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

// Uses the craft's own angles even in rail flight, where player_get_angles gives the rail's.
// Without a player the angles are 0.
void player_rotation(Mat33* out) {
    Angle y = 0, p = 0, r = 0;
    if (the_player) {
        y = the_player->yaw;
        p = the_player->pitch;
        r = the_player->roll;
    }
    mat33_from_angles(y, p, r, out);
}

// The flight mode is tested first, so the rail angles are given even when no player is loaded.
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

bool player_start_maneuver(int kind) {
    Angle y = 0, p = 0, r = 0;
    player_get_angles(&y, &p, &r);
    return maneuver_start(kind, y, p, r);
}

void player_set_reload(int32_t ticks) {
    if (the_player) the_player->missile_reload = ticks;
}

Fixed player_ground_height(const Vec3& p) { return wrap_add(terrain_height(p), PLAYER_CLEARANCE); }

// The height is taken after the move, at the new point, and replaces y, so the y of delta does not
// lift the craft.
void player_push(const Vec3& delta) {
    if (!the_player) return;
    Vec3& p = the_player->position;
    p = add(p, delta);
    p.y = player_ground_height(p);
    camera_set_position(p);
}

// Mode 1, a request not yet taken up, answers false here, although player_get_angles already gives
// the rail angles then. Modes 2 and 4 answer true.
bool player_in_rail_flight() { return flight_mode != FLIGHT_TERRAIN && flight_mode != FLIGHT_RAIL_REQUESTED; }
