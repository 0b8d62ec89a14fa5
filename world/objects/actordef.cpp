/*
 * Copies a definition into a fixed, zeroed buffer and reads little-endian words out of it by byte
 * offset.
 */
#include "world/objects/actordef.h"

#include <cstring>

#include "engine/maths/byte_order.h"

bool actordef_load(ActorDef* def, const uint8_t* data, uint32_t length, uint32_t type_bytes) {
    std::memset(def, 0, sizeof *def);
    if (!data || length < ACTOR_DEF_KIND_BYTES) return false;
    const uint32_t limit = type_bytes < ACTOR_DEF_BYTES ? type_bytes : ACTOR_DEF_BYTES;
    // The shortest of the three lengths wins: 0x30 bytes of data for a type of 0x3c copy 0x30, and
    // the words from there on read 0.
    def->size = length < limit ? length : limit;
    std::memcpy(def->bytes, data, def->size);
    def->type = load_le_i32(data);
    return true;
}

int32_t actordef_word(const ActorDef* def, uint32_t offset) {
    // Written without offset + 4, which could wrap for a huge offset.
    if (offset > ACTOR_DEF_BYTES - 4) return 0;
    return load_le_i32(def->bytes + offset);
}

int32_t actordef_speed(const ActorDef* def, uint32_t offset) { return actordef_word(def, offset) >> SPEED_SHIFT; }

Vec3 actordef_vec3(const ActorDef* def, uint32_t offset) {
    return Vec3{actordef_word(def, offset), actordef_word(def, offset + 4), actordef_word(def, offset + 8)};
}
