// The objective flags: one byte per objective index, set to 1 when the
// player comes near an actor with that index; mission scripts read them
// with the "$" token. Nothing clears them.
#pragma once

#include <cstdint>

constexpr int OBJECTIVE_COUNT = 128;

extern uint8_t objective_flags[OBJECTIVE_COUNT];

// An ActorDef's objective word: an integer, or a Fixed whose whole part
// counts (any high bit set: shifted down by 16), clamped to 0..127.
int32_t objective_index_decode(int32_t word);
