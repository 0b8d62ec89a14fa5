// A blast at a point (the player's missiles): the player's share of the
// damage, the screen flash, and OBJ_MSG_BLAST to every object.
#pragma once

#include "engine/maths/vec3.h"

constexpr int BLAST_FLASH_TICKS = 64;

// distance: the player's distance from the point, worked out by the caller.
void obj_blast_at(Fixed distance, const Vec3* point);
