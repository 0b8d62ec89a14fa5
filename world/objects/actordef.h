// The ActorDef of a "Cact" record as the object types read it: a
// zero-padded native copy of the bytes the type reads, so a short "tACT"
// reads 0 for its missing words and no read leaves the copy.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"

constexpr uint32_t ACTOR_DEF_TYPE = 0x00;
constexpr uint32_t ACTOR_DEF_POSITION = 0x18;
constexpr uint32_t ACTOR_DEF_OBJECTIVE = 0x24;
constexpr uint32_t ACTOR_DEF_LOD_DISTANCE = 0x28;
constexpr uint32_t ACTOR_DEF_WRECK_LOD_DISTANCE = 0x2c;
constexpr uint32_t ACTOR_DEF_FLAGS = 0x30;
constexpr uint32_t ACTOR_DEF_SCORE = 0x34;
constexpr uint32_t ACTOR_DEF_RADAR_COLOUR = 0x38;
constexpr uint32_t ACTOR_DEF_TYPE_WORDS = 0x3c;  // each type's own words start here

// Speeds (of a definition or a spawn block) are stored x64: this shift
// gives world units a tick.
constexpr int SPEED_SHIFT = 6;

constexpr uint32_t ACTOR_DEF_FLAG_SOLID = 1u << 25;
constexpr uint32_t ACTOR_DEF_FLAG_NO_FLASH = 1u << 26;
constexpr uint32_t ACTOR_DEF_FLAG_ANIM_FROM_START = 1u << 27;
constexpr uint32_t ACTOR_DEF_FLAG_FROZEN = 1u << 28;
constexpr uint32_t ACTOR_DEF_FLAG_COLLIDER = 1u << 29;

// Room for the longest definition of any type.
constexpr uint32_t ACTOR_DEF_BYTES = 0x100;
constexpr uint32_t ACTOR_DEF_KIND_BYTES = 4;
constexpr uint32_t ACTOR_DEF_ACTOR_BYTES = ACTOR_DEF_TYPE_WORDS;

// Begins with the kind word like every code spawner's block, so the root
// handler reads the kind the same way from both.
struct ActorDef {
    int32_t type;
    uint32_t size;  // the bytes copied from the file; the rest are 0
    uint8_t bytes[ACTOR_DEF_BYTES];
};

// Copies up to type_bytes (at most ACTOR_DEF_BYTES) of data into def and
// zeroes the rest; false when the data cannot hold the type word.
bool actordef_load(ActorDef* def, const uint8_t* data, uint32_t length, uint32_t type_bytes);
// The little-endian signed word at offset; 0 for offsets outside the copy.
int32_t actordef_word(const ActorDef* def, uint32_t offset);
// A speed word: stored x64, read back with an arithmetic shift.
int32_t actordef_speed(const ActorDef* def, uint32_t offset);
Vec3 actordef_vec3(const ActorDef* def, uint32_t offset);
