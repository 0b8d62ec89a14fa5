// The actor handler (type 1), the base of every object drawn as a model
// that can be hit: built from a "Cact" record's ActorDef and resources, it
// draws and offers itself as the gun target, enters the grid, answers hit
// tests, takes damage and blasts, marks its objective when the player comes
// near, plots its radar blip, and on death keeps the statistics, leaves an
// explosion and either a wreck or nothing.
#pragma once

#include <cstdint>

#include "world/objects/actor.h"

int32_t objtype_handle_actor(uint32_t message, GameObject* object, int32_t zero, intptr_t argument);

// hit points - amount, held inside the 32-bit range.
int32_t actor_hit_points_less(int32_t hit_points, int64_t amount);
// Adds to a statistics variable, held inside the 32-bit range.
void actor_statistic_add(int slot, int64_t amount);
// Counts a killed actor of this score in the death statistics: an enemy
// (score 0 or more) adds one death and its score, a friendly unit its
// negated score to the penalty. The rail units count theirs here too.
void actor_count_death(int32_t score);
// The end of an actor killed this frame: with a wreck model it stays as its
// dead wreck (letting go of its source record), without one it is removed.
void actor_wreck_or_remove(Actor* actor);
