// The object type table: the handler of each of the 50 type numbers, its
// base type, how many bytes of an ActorDef it reads, and whether a "Cact"
// record may name it.
#pragma once

#include <cstdint>

#include "world/objects/obj.h"

constexpr int OBJECT_TYPES = 50;
constexpr int32_t OBJTYPE_BASE = 0;
constexpr int32_t OBJTYPE_ACTOR = 1;
constexpr int32_t OBJTYPE_NO_BASE = -1;

struct ObjectType {
    ObjectHandler handler;  // null: no such type, or not built yet
    int32_t base;           // the type that gets what this one does not handle
    uint32_t def_bytes;     // the ActorDef bytes the type reads
    bool from_stream;       // false for types whose CREATE reads a code-built block
};

// Null for numbers outside 0..49 and for numbers without a handler.
ObjectHandler objtype_handler_for(uint32_t type);
// The table row of a type number, or null outside 0..49.
const ObjectType* objtype_info(uint32_t type);
// Whether the type's chain of bases reaches the actor: such objects are
// Actors and need a model.
bool objtype_is_actor(uint32_t type);
