// The auto-target and the laser's damage.
#include "world/weapons/gun_target.h"

#include <algorithm>

#include "world/cockpit/radar.h"
#include "world/objects/obj.h"
#include "world/weapons/laser.h"

Fixed gun_target_distance = GUN_TARGET_DISTANCE_START;
uint32_t gun_target_nearest = 0;
uint8_t gun_target_lockable = 0;
uint32_t gun_target = 0;
int32_t gun_power = GUN_POWER_NORMAL;

void gun_target_reset() {
    gun_target_begin_frame();
    gun_target = 0;
    gun_power = GUN_POWER_NORMAL;
}

// Clears only the candidates. gun_target keeps the previous choice, so it can still be read while
// objects are drawn.
void gun_target_begin_frame() {
    gun_target_distance = GUN_TARGET_DISTANCE_START;
    gun_target_nearest = 0;
    gun_target_lockable = 0;
}

void gun_target_offer(GameObject* object, Fixed distance, bool lock) {
    // The comparison is strict: of two equal distances the first offer stays, and nothing at 10.0
    // or beyond is taken.
    if (object == nullptr || distance >= gun_target_distance) return;
    gun_target_nearest = object->id;
    gun_target_distance = distance;
    // A nearer offer without the flag does not lower it again: a lock offer at 5.0 followed by a
    // plain one at 3.0 leaves the light raised.
    if (lock) gun_target_lockable = 1;
}

void gun_target_resolve() {
    GameObject* nearest = gun_target_nearest != 0 ? obj_find_by_id(gun_target_nearest) : nullptr;
    if (nearest != nullptr && hud_test_bolt_hit(gun_target_distance)) {
        const int32_t damage = gun_laser_damage(gun_target_distance, gun_power);
        if (damage > 0) {
            obj_send(nearest, OBJ_MSG_DAMAGE, damage);
            nearest->flags |= OBJ_FLAG_HIT;
        }
    }
    // The choice does not depend on the bolt: an object that was not hit becomes the target too.
    gun_target = nearest != nullptr ? nearest->id : 0;
}

GameObject* gun_target_get() { return gun_target != 0 ? obj_find_by_id(gun_target) : nullptr; }

bool gun_target_lock_indicator() { return gun_target_lockable != 0 && radar_is_visible(); }

void gun_set_power(int32_t n) { gun_power = n; }

int32_t gun_laser_damage(Fixed distance, int32_t power) {
    if (power <= 0) return 0;
    // Any distance below 0 already gives the full power; holding it at 0
    // keeps the product inside 64 bits.
    const int64_t c = std::max<int64_t>(0, int64_t{LASER_DAMAGE_RANGE} - std::max<Fixed>(distance, 0));
    // The slope is 1.5 x power per unit. With power 4, distance 5.5 leaves c = 0.5 and gives 3;
    // distance 5.0 gives 6, capped to 4; at 5.9 the 0.6 is cut to 0.
    const int64_t damage = ((c + (c >> 1)) * power) >> FIX_SHIFT;
    return damage < power ? static_cast<int32_t>(damage) : power;
}
