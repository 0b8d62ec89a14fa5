// Missile stock, types, the request on the tick and the launch frame.
#include "world/weapons/missile.h"

#include "render/view/camera.h"
#include "world/cockpit/text.h"
#include "world/gauges/gauges.h"
#include "world/objects/obj.h"
#include "world/player/player.h"
#include "world/weapons/gun_target.h"

const MissileTypeInfo MISSILE_TYPE_TABLE[MISSILE_TYPES] = {
    {35, 0x28000, 90, 4, -23},    // "MISSILES": 2.5
    {120, 0x20000, 140, 5, -22},  // "NUKES": 2.0
    {60, 0x38000, 50, 6, -21},    // "HELLFIRES": 3.5
};

int32_t missile_stock = 0;
int32_t missile_type = MISSILE_TYPE_MISSILES;
int32_t missile_damage = MISSILE_TYPE_TABLE[0].damage;
Fixed missile_speed = MISSILE_TYPE_TABLE[0].speed;
int32_t missile_reload_ticks = MISSILE_TYPE_TABLE[0].reload_ticks;
uint8_t missile_launch_requested = 0;
int missile_blast_enabled = 1;

namespace {

constexpr int LAUNCH_OFFSET_SHIFT = 4;  // a sixteenth of the craft's axes

int32_t clamp_to(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v); }

void load_type(int32_t type) {
    const MissileTypeInfo& t = MISSILE_TYPE_TABLE[type];
    missile_damage = t.damage;
    missile_speed = t.speed;
    missile_reload_ticks = t.reload_ticks;
}

Vec3 axis_sixteenth(const Mat33& m, int row) {
    return {m.row[row].x >> LAUNCH_OFFSET_SHIFT, m.row[row].y >> LAUNCH_OFFSET_SHIFT,
            m.row[row].z >> LAUNCH_OFFSET_SHIFT};
}

}  // namespace

void missiles_reset() {
    missile_stock = 0;
    missile_type = MISSILE_TYPE_MISSILES;
    load_type(missile_type);
    missile_launch_requested = 0;
}

// At a restart both values come from the registry: a type outside the
// table would load nothing and name a model that does not exist, and an
// unbounded count would overrun the lamps.
void weapon_set_type(int type, int count) {
    missile_type = clamp_to(type, 0, MISSILE_TYPES - 1);
    load_type(missile_type);
    missile_stock = clamp_to(count, 0, MAX_MISSILES);
}

void missiles_set_count(int n) { missile_stock = n < MAX_MISSILES ? n : MAX_MISSILES; }

int32_t weapon_pickup(int32_t count, int32_t type, int32_t damage, Fixed speed, int32_t, int32_t, int32_t reload) {
    if (count == 0) return 0;
    const int64_t stock = int64_t{missile_stock} + count;
    missile_type = clamp_to(type, 0, MISSILE_TYPES - 1);
    weapon_show_name();
    missile_damage = damage;
    missile_speed = speed;
    missile_reload_ticks = reload > MISSILE_RELOAD_MIN ? reload : MISSILE_RELOAD_MIN;
    missile_stock = clamp_to(stock, INT32_MIN, MAX_MISSILES);
    return missile_reload_ticks;
}

void weapon_show_name() {
    pending_status_word = MISSILE_TYPE_TABLE[clamp_to(missile_type, 0, MISSILE_TYPES - 1)].status_word;
}

int32_t weapon_reload_time() { return missile_reload_ticks; }

int32_t weapon_type() { return missile_type; }

void missile_request() {
    if (missile_stock <= 0) {
        sound_play_effect(MISSILE_EMPTY_SOUND);
        return;
    }
    if (missile_stock == MISSILE_LOW_STOCK) sound_play_effect(MISSILE_LOW_SOUND);
    missile_launch_requested = 1;
    if (!gauges_unlimited) missile_stock -= 1;
}

// A missile that could not be created (its model is not loaded, the
// object list is full, no flight mode launches one) gives back the
// missile the request took.
void missile_launch_pending() {
    if (!missile_launch_requested) return;
    missile_launch_requested = 0;
    const int32_t type = clamp_to(missile_type, 0, MISSILE_TYPES - 1);
    if (!missile_launch(MISSILE_MODEL_FIRST + type, missile_damage, missile_speed, MISSILE_HOMING_TURN,
                        missile_stock & 1) &&
        !gauges_unlimited) {
        missile_stock = clamp_to(int64_t{missile_stock} + 1, INT32_MIN, INT32_MAX);
    }
}

bool missile_launch(int32_t model_id, int32_t damage, Fixed speed, int32_t turn, int32_t side) {
    Mat43 frame;
    Vec3 origin;
    if (flight_mode == FLIGHT_TERRAIN) {
        player_rotation(&frame);
        origin = player_position;
    } else {
        camera_copy_world_matrix(&frame);
        origin = viewer_position;
    }
    const Vec3 up = axis_sixteenth(frame, 1);
    const Vec3 right = axis_sixteenth(frame, 0);
    const int32_t sign = side == 1 ? 1 : -1;
    frame.position = {wrap_add(wrap_sub(origin.x, up.x), wrap_mul(sign, right.x)),
                      wrap_add(wrap_sub(origin.y, up.y), wrap_mul(sign, right.y)),
                      wrap_add(wrap_sub(origin.z, up.z), wrap_mul(sign, right.z))};
    return missile_spawn(model_id, damage, speed, turn, frame, obj_id_or_none(gun_target_get())) != 0;
}
