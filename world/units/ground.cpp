/*
 * Gives ground units a small set of helpers over the unit functions: creation with radar colour,
 * projectile lookup, placing at a height and turning an angle.
 */
#include "world/units/ground.h"

#include "world/actors/actor.h"

void ground_create(Actor* actor, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &actor->head, 0, reinterpret_cast<intptr_t>(spawn));
    unit_set_radar(actor, unit_def(spawn));
}

StreamRecord* ground_projectile(const SpawnRecord* spawn) {
    return unit_projectile(spawn->resources, GROUND_SLOT_PROJECTILE);
}

Vec3 ground_at_height(Vec3 p, Fixed h) {
    unit_set_height(&p, h);
    return p;
}

Vec3 ground_stand(Actor* actor, Vec3 p, Fixed h) {
    unit_set_ground_standing(actor, h);
    return ground_at_height(p, h);
}

Angle ground_turn(Angle angle, int32_t rate, int32_t ticks, int shift) {
    // The mask also wraps a negative sum: angle 10 with a step of -20 gives -10, kept as 4086.
    const int64_t step = (int64_t{rate} * ticks) >> shift;
    return static_cast<Angle>((int64_t{angle} + step) & ANGLE_MASK);
}
