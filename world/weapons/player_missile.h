// The player's missile in terrain flight (object type 8): a model that
// flies from under the craft, homes on the auto-target when it was locked
// (easing its nose a quarter of the way a frame), explodes where it ends
// and, for a nuke, sets off a blast.
//
// The missile holds a use of its "Cobj" record from the launch until it
// is swept. Its target is kept by id: a target that died, or answers that
// it has no centre, is dropped and the missile flies on straight.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "engine/sound/sound.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"

constexpr int32_t PLAYER_MISSILE_KIND = 8;
constexpr Fixed MISSILE_RANGE = 6 * FIX_ONE;  // from the player
constexpr Fixed MISSILE_LOD_DISTANCE = 6 * FIX_ONE;
constexpr int32_t MISSILE_TARGET_NONE = -1;
constexpr int32_t MISSILE_TARGET_PLAYER = -2;  // homes on the player's position
constexpr SoundEffectId MISSILE_HOMING_SOUND = 5;
constexpr SoundEffectId MISSILE_STRAIGHT_SOUND = 15;
constexpr int32_t MISSILE_FLIGHT_CHANNEL = 0;       // the one-shot channel
constexpr Fixed MISSILE_UP_HINT = 0x2000;           // 0.125, plus the steer
constexpr Fixed MISSILE_GROUND_CLEARANCE = 0x1000;  // 1/16 above the terrain
constexpr Fixed MISSILE_CLEARANCE_FROM = 0x8000;    // beyond 0.5 from the player
constexpr int MISSILE_SOUND_DISTANCE_SHIFT = 12;

// The launch's spawn block (the rail missile reads the same one). The
// object that takes it keeps the use of model_record the launch acquired
// and gives it back when it is destroyed.
struct MissileSpawnBlock {
    int32_t kind;  // PLAYER_MISSILE_KIND
    StreamRecord* model_record;
    Mat43 matrix;
    Fixed speed;  // x64
    int32_t turn;
    int32_t damage;
    int32_t homing;
    int32_t target_id;
    int32_t hit_points;
    int32_t missile_type;
};

struct PlayerMissile {
    GameObject head;
    ModelInstance instance;  // its distance is the distance to the viewer
    StreamRecord* model_record;
    int32_t homing;          // 1 while it homes on its target
    Vec3 previous_position;  // before the last step
    Vec3 position;
    Vec3 forward;        // unit, the model's forward axis
    Fixed speed;         // a tick
    Vec3 steer;          // eased turn, added to the up hint for banking
    int32_t hit_points;  // the damage at launch; -1 once it is to end
    int32_t damage;
    int32_t target_id;  // MISSILE_TARGET_NONE, MISSILE_TARGET_PLAYER or an object id
    int32_t type;       // MissileType
    int32_t sound_channel;
};

int32_t objtype_handle_player_missile(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
// CREATE from a missile spawn block: the model, flight, sounds, and the
// distance from `viewer` that picks its level of detail.
void missile_start(PlayerMissile* missile, const SpawnRecord* spawn, const Vec3& viewer);
// One update's flight; false when the missile is gone or ending.
bool objtype_fly_player_missile(PlayerMissile* missile, int32_t ticks);
// The homing steps the rail missile shares. The goal of a homing step, or
// false when the target is gone (it died, or answers that it has no
// centre): the missile then flies straight.
bool missile_homing_goal(const PlayerMissile* missile, Vec3* goal, GameObject** target);
// Arrival: the target takes the damage; destroyed by it, the missile goes
// at once without its own explosion (a nuke still blasts). False when the
// missile is gone.
bool missile_arrive(PlayerMissile* missile, GameObject* target);
