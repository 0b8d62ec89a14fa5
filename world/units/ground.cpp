#include "world/units/ground.h"

#include "render/model/model.h"
#include "render/model/model_load.h"
#include "render/terrain/terrain.h"
#include "world/objects/actordef.h"
#include "world/objects/resource.h"

namespace {
const ActorDef NO_DEF{};
}

const ActorDef* ground_def(const SpawnRecord* spawn) {
    return spawn->definition ? static_cast<const ActorDef*>(spawn->definition) : &NO_DEF;
}

StreamRecord* ground_projectile(const SpawnRecord* spawn) {
    return resource_slot(spawn->resources, RESOURCE_SLOT_TYPE_FIRST, TAG_COBJ);
}

void ground_create(Actor* actor, const SpawnRecord* spawn) {
    objtype_handle_actor(OBJ_MSG_CREATE, &actor->head, 0, reinterpret_cast<intptr_t>(spawn));
    ground_read_radar(actor, ground_def(spawn));
}

void ground_read_radar(Actor* actor, const ActorDef* def) {
    actor->radar_colour = static_cast<uint16_t>(actordef_word(def, ACTOR_DEF_RADAR_COLOUR));
    if (actor->radar_colour != 0) {
        actor->head.flags |= OBJ_FLAG_ON_RADAR;
    } else {
        actor->head.flags &= ~OBJ_FLAG_ON_RADAR;
    }
}

Vec3 ground_at_height(Vec3 p, Fixed h) {
    p.y = wrap_add(terrain_height(p), h);
    return p;
}

Vec3 ground_stand(Actor* actor, Vec3 p, Fixed h) {
    if (h == 0) {
        actor->flags2 |= ACTOR_GROUND_STANDING;
    } else {
        actor->flags2 &= ~ACTOR_GROUND_STANDING;
    }
    return ground_at_height(p, h);
}

int32_t ground_frame_count(const Actor* actor) {
    const ModelHeader* model = actor->instance.near_model;
    return model_is_animated(model) ? model_frame_count(model) : 0;
}

Vec3 ground_facing(Angle a) {
    Vec3 v{0, 0, 0};
    fix_sin_cos(a, &v.x, &v.z);
    return v;
}

Angle ground_turn(Angle angle, int32_t rate, int32_t ticks, int shift) {
    const int64_t step = (int64_t{rate} * ticks) >> shift;
    return static_cast<Angle>((int64_t{angle} + step) & ANGLE_MASK);
}

Fixed ground_times(Fixed value, int32_t ticks) { return fix_saturate(int64_t{value} * ticks); }

Vec3 ground_sum(const Vec3& a, const Vec3& b) { return {wrap_add(a.x, b.x), wrap_add(a.y, b.y), wrap_add(a.z, b.z)}; }

Vec3 ground_difference(const Vec3& a, const Vec3& b) {
    return {wrap_sub(a.x, b.x), wrap_sub(a.y, b.y), wrap_sub(a.z, b.z)};
}
