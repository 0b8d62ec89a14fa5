/*
 * Steps the animated colour and texture materials of a model instance. model_alloc_anim_state
 * takes a state array from the shared pool when a model has such a material, model_advance_anim
 * moves the states on, and shading looks the current frame up through model_material_state. An
 * instance can hold one array for its near model and one for its far model; material_states points
 * at the one in use, so the other stands still meanwhile.
 */
#include "render/model/model_anim.h"

#include <algorithm>

#include "engine/memory/pool.h"
#include "render/model/render_buffers.h"

namespace {

constexpr uint32_t BYTE_MASK = 0xFF;
constexpr uint32_t NIBBLE_MASK = 0xF;

int32_t animated_materials(const ModelHeader& model) {
    return std::min<int32_t>(model.material_count, MATERIAL_STATE_ENTRIES);
}

// One step of a state through a list of count frames: forward wraps to 0,
// or turns back at the end when the list runs back and forth.
void step(MaterialAnimState* s, int32_t count, bool back_and_forth) {
    // A list of one frame or none must stop here, since turning back to count - 2 would give a
    // negative frame. With count 3, back and forth runs 0, 1, 2, 1, 0, 1, so neither end shows
    // twice in a row.
    if (count <= 1) {
        s->frame = 0;
        return;
    }
    if (s->direction == ANIM_BACKWARD) {
        if (--s->frame < 0) {
            s->direction = ANIM_FORWARD;
            s->frame = 1;
        }
        return;
    }
    if (++s->frame >= count) {
        if (back_and_forth) {
            s->direction = ANIM_BACKWARD;
            s->frame = static_cast<int16_t>(count - 2);
        } else {
            s->frame = 0;
        }
    }
}

// Each frame shows for hold + 1 draws.
void advance(MaterialAnimState* s, int32_t hold, int32_t count, bool back_and_forth) {
    // s->hold counts draws spent on the frame and hold is the limit: with hold 2 it goes 1, 2, and
    // at 3 restarts from 0 and steps.
    s->hold += 1;
    if (hold >= s->hold) return;
    s->hold = 0;
    step(s, count, back_and_forth);
}

}  // namespace

bool face_is_sprite(uint8_t type) {
    return type == FACE_SPRITE || type == FACE_SPRITE_ROLLED || type == FACE_SPRITE_UPRIGHT ||
           type == FACE_SPRITE_RADIUS || type == FACE_SPRITE_RADIUS_ROLLED;
}

void model_alloc_anim_state(const ModelHeader* model, uint32_t* flags, MaterialAnimState** states) {
    *states = nullptr;
    if (model == nullptr || model->material_count <= 0 || render_buffers.state_pool == nullptr) return;
    auto* array = static_cast<MaterialAnimState*>(pool_alloc(render_buffers.state_pool));
    if (array == nullptr) return;
    for (int32_t i = 0; i < MATERIAL_STATE_ENTRIES; ++i) array[i] = MaterialAnimState{};
    for (int32_t i = animated_materials(*model) - 1; i >= 0; --i) {
        const ModelMaterial& m = model->materials[i];
        if (material_kind(m) == MATERIAL_COLOUR_ANIM) {
            // The start frame may lie beyond the list: 200 in a list of 5 is shown as frame 0 by
            // anim_frame_index, and the next step brings it back into range.
            array[i].frame = static_cast<int16_t>(m.word0 >> MATERIAL_COLOUR_FIRST_SHIFT & BYTE_MASK);
            // Part of the first hold can be spent already: with 2 spent of a hold of 5, the first
            // step comes on the fourth draw instead of the sixth.
            array[i].hold = static_cast<int32_t>(m.word0 >> MATERIAL_COLOUR_SPENT_SHIFT & BYTE_MASK);
            *flags |= INSTANCE_ANIMATED_MATERIALS;
        } else if (material_kind(m) == MATERIAL_TEXTURE_ANIM) {
            *flags |= INSTANCE_ANIMATED_MATERIALS;
        }
    }
    // The caller must pass flags with this bit clear, or an array would be kept for a model that
    // animates nothing.
    if (*flags & INSTANCE_ANIMATED_MATERIALS) {
        *states = array;
    } else {
        pool_free(render_buffers.state_pool, array);
    }
}

void model_release_anim_state(ModelInstance* inst) {
    for (MaterialAnimState** states : {&inst->near_material_states, &inst->far_material_states}) {
        if (*states != nullptr && render_buffers.state_pool != nullptr) pool_free(render_buffers.state_pool, *states);
        *states = nullptr;
    }
    // This is an alias of one of the two arrays, so it is cleared and not freed a second time.
    inst->material_states = nullptr;
}

void model_sprite_flags(const ModelHeader* model, uint32_t* flags) {
    if (model != nullptr && model->face_count == 1 && face_is_sprite(model->faces[0].type)) {
        *flags |= INSTANCE_SINGLE_SPRITE;
    }
}

void model_advance_anim(ModelInstance* inst) {
    if (inst->model == nullptr || inst->material_states == nullptr) return;
    const ModelHeader& model = *inst->model;
    for (int32_t i = animated_materials(model) - 1; i >= 0; --i) {
        const ModelMaterial& m = model.materials[i];
        MaterialAnimState* s = &inst->material_states[i];
        if (material_kind(m) == MATERIAL_COLOUR_ANIM && m.colours != nullptr && m.colours->count > 0) {
            const int32_t n = m.colours->count;
            // The hold belongs to the colour frame now showing, so it is read before the step.
            const int32_t hold = m.colours->frames[anim_frame_index(s->frame, n)].hold;
            advance(s, hold, n, (m.word0 & MATERIAL_COLOUR_BACK_AND_FORTH) != 0);
        } else if (material_kind(m) == MATERIAL_TEXTURE_ANIM && m.list_count > 0) {
            // One hold of 0 to 15 serves the whole texture list.
            const int32_t hold = static_cast<int32_t>(m.word0 >> MATERIAL_TEXTURE_HOLD_SHIFT & NIBBLE_MASK);
            advance(s, hold, m.list_count, (m.word0 & MATERIAL_TEXTURE_BACK_AND_FORTH) != 0);
        }
    }
}

void model_freeze_anim(ModelInstance* inst) {
    if (inst->model == nullptr || inst->material_states == nullptr) return;
    for (int32_t i = 0; i < animated_materials(*inst->model); ++i) {
        if (material_is_animated(inst->model->materials[i])) inst->material_states[i].frame = 0;
    }
}

MaterialAnimState* model_material_state(const ModelInstance& inst, uint32_t i) {
    if (inst.material_states == nullptr || i >= MATERIAL_STATE_ENTRIES) return nullptr;
    return &inst.material_states[i];
}
