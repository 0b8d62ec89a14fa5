// The collision pass: objects flagged as active colliders register when
// they enter the grid; each is then tested against the nearest other
// object of its cell, and both take damage.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

struct GameObject;

constexpr int MAX_ACTIVE_COLLIDERS = 29;
constexpr int ACTIVE_COLLIDER_ROOM = 30;
// The nearest-object search starts from this gap.
constexpr Fixed COLLIDE_FAR_GAP = 0x1000000;

struct ActiveCollider {
    int32_t cell;
    GameObject* object;
    Vec3 centre;
    Fixed radius;
    int32_t value;
};

void collide_reset();
void collide_register(int32_t cell, GameObject* object, const Vec3* centre, Fixed radius, int32_t value);
void collide_run();
void collide_test_one(const ActiveCollider* collider);
// The gap from the collider to the nearest other object of the chain that
// starts at entry; that object in *other (left alone when there is none).
Fixed collide_nearest_in_cell(int32_t entry, const ActiveCollider* collider, GameObject** other);
// Registrations this frame, the refused ones included.
int collide_count();
