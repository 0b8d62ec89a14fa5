// The player's missiles: the stock and the three missile types, the
// request on the tick when the missile key is pressed after the reload,
// and the launch on the next frame from under the craft.
//
// The stock is script variable 36 and lights the cockpit's lamps; the
// type's values are loaded before play, at a restart from the saved
// PlayerVars, and by supply pick-ups.
#pragma once

#include <cstdint>

#include "engine/maths/mat.h"
#include "engine/sound/sound.h"

enum MissileType : int32_t {
    MISSILE_TYPE_MISSILES = 0,
    MISSILE_TYPE_NUKES = 1,
    MISSILE_TYPE_HELLFIRES = 2,
};
constexpr int32_t MISSILE_TYPES = 3;

constexpr int32_t MAX_MISSILES = 14;        // one lamp each
constexpr int32_t MISSILE_LOW_STOCK = 5;    // a request at this stock warns
constexpr int32_t MISSILE_RELOAD_MIN = 20;  // ticks, for pick-ups
constexpr int32_t MISSILE_MODEL_FIRST = 4;  // "Cobj" id of type 0; type t uses 4 + t
constexpr int32_t EXPLOSION_MODEL_ID = 7;   // "Cobj" id of the missiles' explosion
constexpr SoundEffectId MISSILE_LOW_SOUND = 10;
constexpr SoundEffectId MISSILE_EMPTY_SOUND = 11;
// Carried in the spawn block as the missile's turn; only whether it is
// non-zero matters (a missile launched with a turn homes when it has a
// target). The easing itself is always a quarter of the way a frame.
constexpr int32_t MISSILE_HOMING_TURN = 0x4000;

struct MissileTypeInfo {
    int32_t damage;
    Fixed speed;  // x64: the missile moves speed / 64 a tick
    int32_t reload_ticks;
    int32_t model_id;     // "Cobj" id
    int32_t status_word;  // pending_status_word, shown without the chime
};
extern const MissileTypeInfo MISSILE_TYPE_TABLE[MISSILE_TYPES];

extern int32_t missile_stock;  // 0 .. MAX_MISSILES in play; script variable 36
extern int32_t missile_type;   // 0 .. MISSILE_TYPES - 1
extern int32_t missile_damage;
extern Fixed missile_speed;
extern int32_t missile_reload_ticks;
extern uint8_t missile_launch_requested;
extern int missile_blast_enabled;  // the option "noexplode" clears it

// The missile state as a process starts it (type 0, no stock, no request;
// the blast flag is the options').
void missiles_reset();

// Before play: the mission's type and count (at a restart PlayerVars ints
// 34 and 35). A type outside the table becomes the nearest type in it and
// the count is held to 0 .. MAX_MISSILES.
void weapon_set_type(int type, int count);
// missile_stock := min(n, MAX_MISSILES).
void missiles_set_count(int n);
// A supply pick-up: count more missiles of a type with its own damage,
// speed and reload (two further words of the depot are not used). Answers
// the new reload for the player to keep, or 0 when count is 0 and nothing
// changed.
int32_t weapon_pickup(int32_t count, int32_t type, int32_t damage, Fixed speed, int32_t unused_a, int32_t unused_b,
                      int32_t reload);
// The type's status word on the message line.
void weapon_show_name();
int32_t weapon_reload_time();
int32_t weapon_type();

// On the tick: the key was pressed after the reload.
void missile_request();
// Once a frame: launches a requested missile.
void missile_launch_pending();
// The launch frame under the craft for side 1 (right) or 0 (left); false
// when no missile was created.
bool missile_launch(int32_t model_id, int32_t damage, Fixed speed, int32_t turn, int32_t side);
// The player missile (terrain flight) or the rail missile (rail flight);
// the new object's id, 0 when none was created.
uint32_t missile_spawn(int32_t model_id, int32_t damage, Fixed speed, int32_t turn, const Mat43& matrix,
                       int32_t target_id);
