// Enemy shots (object type 23): small models fired from a gun point of
// the firing object's model, flying straight (aimed with lead) or homing
// on the player or on the object of a target slot; they hurt what they
// come close to and vanish. The three spawners fire only in terrain
// flight, with a projectile model and room for the shot.
//
// A shot holds a use of its projectile record from its creation until it
// is swept.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "render/model/model_instance.h"
#include "world/objects/obj.h"
#include "world/weapons/aim.h"
#include "world/weapons/gun_timer.h"

constexpr int32_t SHOT_KIND = 23;
constexpr Fixed SHOT_LOD_DISTANCE = 6 * FIX_ONE;
constexpr Fixed SHOT_RADIUS_SCALE = 4 * FIX_ONE;
constexpr Fixed SHOT_HIT_REACH = 0x1800;  // 0.09375
constexpr int32_t SHOT_SPEED_SPREAD_MASK = 0xFFF;
constexpr int32_t SHOT_SPEED_SPREAD_HALF = 0x7FF;
constexpr int SHOT_TARGET_SLOT_SHIFT = 16;  // the target word: (slot + 1) << 16 | aim mode
constexpr uint32_t SHOT_AIM_MODE_MASK = 0xFFFF;
constexpr int32_t SHOT_TARGET_PLAYER = -1;
constexpr int32_t SHOT_NONE = -1;  // a spawner's answer when nothing was fired
constexpr int SHOT_SOUND_DISTANCE_SHIFT = 12;
// A shot ends after its travel or, at the latest, after this many ticks of
// flight: four times the lead aim's horizon. A gun slower than its random
// spread can fire shots that barely move, stand or fly backwards; they
// would never use up their travel.
constexpr int32_t SHOT_LIFE_AIM_HORIZONS = 4;
constexpr int32_t SHOT_LIFE_TICKS = SHOT_LIFE_AIM_HORIZONS * AIM_LEAD_HORIZON_TICKS;

enum ShotState : int32_t {
    SHOT_STRAIGHT = 0,
    SHOT_ENDING = 1,  // one more update, shown with radius 0
    SHOT_DONE = 2,    // removed at its next update
    SHOT_HOMING = 3,
};

struct ShotSpawnBlock {
    int32_t kind;  // SHOT_KIND
    StreamRecord* projectile;
    Mat43 transform;  // the firing object's rotation, the gun point as position
    int32_t unused;
    Fixed travel;
    Fixed speed;     // x64
    Vec3 direction;  // unit
    int32_t target_word;
    int32_t damage;
};

struct Shot {
    GameObject head;
    ModelInstance instance;
    StreamRecord* projectile;
    int32_t state;  // ShotState
    Vec3 position;
    Vec3 direction;
    Fixed speed;  // a tick
    Fixed travelled;
    Fixed travel;
    Fixed half_travel;
    int32_t age;  // ticks of flight
    int32_t damage;
    int32_t sound_channel;  // negative: none
    int32_t target_slot;    // SHOT_TARGET_PLAYER or 0..7
    Vec3 target_position;   // slot shots
};

// Each answers the new shot's id, or SHOT_NONE.
int32_t shot_fire_along(const ModelInstance* instance, uint32_t owner, const Vec3* direction, const GunTimer* gun);
int32_t shot_fire_at_player(const ModelInstance* instance, uint32_t owner, const GunTimer* gun);
int32_t shot_fire_at_slot(const ModelInstance* instance, uint32_t owner, int32_t slot, const GunTimer* gun);

int32_t objtype_handle_shot(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);
void objtype_fly_shot_at_player(Shot* shot, int32_t ticks);
void objtype_fly_shot_at_slot(Shot* shot, int32_t ticks);
