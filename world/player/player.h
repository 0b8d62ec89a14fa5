// The player's craft: the one player record loaded by "Cplr" and the global
// vectors through which the rest of the game sees it (world/flight/ moves
// it each frame).
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "engine/sound/sound.h"

struct StreamRecord;

using CoursePosition = Fixed;

struct PlayerRecord {
    Vec3 position;
    Fixed speed;
    Angle yaw;  // kept in -2048..2048
    Angle pitch;
    Angle roll;
    CoursePosition course_position;
    Angle camera_pitch_offset;
    int32_t last_laser_tick;
    int32_t laser_interval;
    int32_t laser_cost;
    int32_t next_missile_tick;
    int32_t missile_reload;
    Fixed speed_command;
    Fixed speed_demand;
};

enum FlightMode : int {
    FLIGHT_TERRAIN = 0,
    FLIGHT_RAIL_REQUESTED = 1,
    FLIGHT_RAIL = 2,
    FLIGHT_RAIL_FINISHED = 4,
};

enum ActionFlag : uint32_t {
    ACTION_FIRE = 0x001,
    ACTION_MISSILE = 0x002,
    ACTION_BOOST = 0x004,
    ACTION_ROLL_RIGHT = 0x100,
    ACTION_ROLL_LEFT = 0x200,
};

constexpr Fixed PLAYER_CLEARANCE = 0x2666;   // 0.15 above the ground
constexpr Fixed SPEED_COMMAND_STEP = 0x400;  // 1/64 a tick
constexpr Fixed SPEED_NORMAL = 0x6000;       // 0.375
constexpr Fixed SPEED_BOOST = 0x10000;       // 1.0
constexpr Angle PLAYER_LOAD_PITCH = -400;
constexpr Angle PLAYER_CAMERA_PITCH_OFFSET = 120;
constexpr int32_t PLAYER_LASER_INTERVAL = 6;
constexpr int32_t PLAYER_LASER_COST = 1;
constexpr int32_t PLAYER_MISSILE_RELOAD = 120;

extern PlayerRecord player_record;
extern PlayerRecord* the_player;  // null while no player is loaded
extern StreamRecord* player_source_record;
extern Fixed speed_normal;
extern Fixed speed_boost;
extern uint32_t action_flags;
extern Vec3 player_position;
extern Vec3 viewer_position;
extern Vec3 view_forward;
extern Vec3 previous_player_position;
extern int flight_mode;
extern Vec3 rail_position;
extern Angle rail_yaw, rail_pitch, rail_roll;

// The frames drawn in the tunnel: from the frame that takes up the gate's
// request until the frame that turns back to terrain flight.
bool player_in_rail_flight();

void player_reset();
void player_shutdown();
void player_load(StreamRecord* record);
// The craft at the course start, keeping the missiles' present reload.
void player_place_at_start(int32_t missile_reload);
void player_face_course();
void player_mission_end_hook();
// Zeroes the player, viewer and view vectors (start of a mission).
void player_clear_positions();
// Zeroes the rail point when rail flight starts.
void rail_position_clear();

Fixed player_speed();
CoursePosition player_course_position();
void player_rotation(Mat33* out);
void player_get_angles(Angle* yaw, Angle* pitch, Angle* roll);
// Starts a manoeuvre (maneuver_start) from the player's present angles.
bool player_start_maneuver(int kind);
void player_set_reload(int32_t ticks);
// The craft's height at p: PLAYER_CLEARANCE over the ground.
Fixed player_ground_height(const Vec3& p);
// Moves the craft by delta, kept over the ground, with the camera.
void player_push(const Vec3& delta);
// Where the player hears the world from: the camera, over the terrain or not.
SoundListener player_listener();
