/*
 * Sets up the common object head on creation and answers the other messages with constants,
 * without touching the object.
 */
#include "world/objects/base.h"

#include <cstring>

namespace {

void create(GameObject* object, const SpawnRecord* spawn) {
    object->flags = 0;
    object->link = nullptr;
    object->source = spawn->source;
    int32_t kind = 0;
    // Without a definition the kind stays 0; otherwise it is the definition's first four bytes.
    if (spawn->definition) std::memcpy(&kind, spawn->definition, sizeof kind);
    object->kind = kind;
}

}  // namespace

int32_t objtype_handle_base(uint32_t message, GameObject* object, int32_t, intptr_t argument) {
    switch (message) {
        case OBJ_MSG_SIZE: return static_cast<int32_t>(sizeof(GameObject));
        case OBJ_MSG_CREATE: create(object, reinterpret_cast<const SpawnRecord*>(argument)); return 0;
        case OBJ_MSG_GRID:
        case OBJ_MSG_GET_CENTRE:
        case OBJ_MSG_TRANSFORM:
        case OBJ_MSG_HIT_TEST:
        case OBJ_MSG_GET_HP: return ANSWER_NONE;
        default: return 0;
    }
}
