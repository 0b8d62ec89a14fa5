// 3-D models as the drawing reads them: the native view the loader builds
// from a "Cobj" payload (model_load.h). The payload stays as it was read;
// the view points into it where its bytes can be used as they lie (faces,
// face orders, texels) and into aligned copies made at load everywhere
// else (vertices, normals, sizes, radii, colour lists, cels, ramps).
//
// A loaded model is read-only and shared by every instance that shows it.
// Every count and index in it has been checked: each per-frame list has an
// entry for every frame, and every face's indices lie inside the lists of
// every frame.
#pragma once

#include <cstdint>

#include "engine/maths/vec3.h"
#include "render/image/ccb.h"
#include "render/view/view.h"

constexpr int MODEL_MAX_FACES = 256;     // face orders hold face indices in one byte
constexpr int MODEL_MAX_VERTICES = 256;  // per frame, the centre included: the work buffers
constexpr int MODEL_MAX_NORMALS = 256;
constexpr int MODEL_MAX_SPRITE_SIZES = 256;
constexpr int MODEL_MAX_MATERIALS = 256;
constexpr int MODEL_SECTORS = 8;
constexpr int MODEL_GUN_POINTS = 2;
constexpr int MODEL_RAMP_ENTRIES = 96;

// The header's flags: its first word's top byte.
constexpr uint32_t MODEL_FLAG_SECTOR_ORDERS = 0x20000000;  // eight precomputed face orders
constexpr uint32_t MODEL_FLAG_ANIMATED = 0x80000000;       // frames stepped by model_set_frame
constexpr uint32_t MODEL_FLAGS_MASK = 0xFF000000;

// Face types (byte 1 of a face).
constexpr uint8_t FACE_QUAD = 2;  // and 3
constexpr uint8_t FACE_QUAD_ALSO = 3;
constexpr uint8_t FACE_SPRITE = 4;
constexpr uint8_t FACE_SPRITE_ROLLED = 5;
constexpr uint8_t FACE_SPRITE_UPRIGHT = 6;
constexpr uint8_t FACE_BEAM = 7;  // and 8
constexpr uint8_t FACE_BEAM_ALSO = 8;
constexpr uint8_t FACE_SPRITE_RADIUS = 9;
constexpr uint8_t FACE_SPRITE_RADIUS_ROLLED = 10;
constexpr uint8_t FACE_DOUBLE_SIDED = 0x80;  // byte 0

// Material kinds (word 0 bits 0-7); any other kind draws nothing.
constexpr uint32_t MATERIAL_FLAT = 1;
constexpr uint32_t MATERIAL_COLOUR_ANIM = 2;
constexpr uint32_t MATERIAL_RAMP = 3;
constexpr uint32_t MATERIAL_TEXTURE = 4;
constexpr uint32_t MATERIAL_TEXTURE_LOD = 5;
constexpr uint32_t MATERIAL_TEXTURE_ANIM = 6;

// Shade modes as remapped at load; 9 and 10 draw textures unfogged.
constexpr uint32_t SHADE_MODE_UNFOGGED = 9;
constexpr uint32_t SHADE_MODE_UNFOGGED_ALSO = 10;
constexpr uint32_t SHADE_MODE_STORED_MAX = 9;

// Word 0 of a material.
constexpr uint32_t MATERIAL_KIND_MASK = 0xFF;
constexpr int MATERIAL_SHADE_SHIFT = 8;
constexpr uint32_t MATERIAL_SHADE_MASK = 0xF00;
constexpr int MATERIAL_LIGHT_SHIFT = 12;
constexpr uint32_t MATERIAL_LIGHT_MASK = 0xF000;
constexpr uint32_t MATERIAL_COLOUR_BACK_AND_FORTH = 0x1000;    // kind 2: bit 12
constexpr int MATERIAL_COLOUR_FIRST_SHIFT = 16;                // kind 2: bits 16-23
constexpr int MATERIAL_COLOUR_SPENT_SHIFT = 24;                // kind 2: bits 24-31
constexpr uint32_t MATERIAL_TEXTURE_BACK_AND_FORTH = 0x10000;  // kind 6: bit 16
constexpr int MATERIAL_TEXTURE_HOLD_SHIFT = 20;                // kind 6: bits 20-23

// A face: 8 bytes, used in place in the payload.
struct ModelFace {
    uint8_t sides;  // FACE_DOUBLE_SIDED
    uint8_t type;
    uint8_t material;
    uint8_t normal;
    uint8_t vertex[4];  // i0..i3 (sprite types: i2, i3 index the sizes)
};
static_assert(sizeof(ModelFace) == 8 && alignof(ModelFace) == 1);

// One frame's vertices: v[0] is the frame's bounding-sphere centre,
// v[1 .. count - 1] the vertices; count is at least 1.
struct ModelVertexList {
    int32_t count;
    const Vec3* v;
};

struct ModelNormalList {
    int32_t count;
    const Vec3* normal;  // unit face normals, object space
};

struct ModelSpriteSizeList {
    int32_t count;
    const SpriteSizeEntry* entries;
};

// Face indices, far to near; used in place.
struct ModelFaceOrder {
    int32_t count;
    const uint8_t* face;
};

struct ModelColourFrame {
    uint16_t hold;    // draws the frame is held for, beyond the first
    uint16_t colour;  // Colour555
};

struct ModelColourList {
    int32_t count;
    const ModelColourFrame* frames;
};

// One texel block ("3DPD" body), used in place: 16-bit texels are drawn
// where they lie, 8-bit ones from the wide copy the drawers find by this
// address.
struct ModelTexels {
    const void* pixels;
    uint32_t bytes;
};

struct ModelMaterial {
    uint32_t word0;                      // kind, shade mode (remapped), light level, animation bits
    uint32_t word2;                      // kind 1: base Colour555 in bits 16-31
    uint32_t word3;                      // kind 1: light Colour555 in bits 0-15; kind 3: colours A (0-15) and B (16-31)
    const ModelColourList* colours;      // kind 2, or none
    const uint16_t* ramp;                // kind 3: MODEL_RAMP_ENTRIES Colour555
    const CelControlBlock* cel;          // kinds 4 and 6, or none
    const CelControlBlock* const* cels;  // kind 5: the versions by level
    int32_t cel_count;                   // kind 5
    const ModelTexels* const* frames;    // kind 6: one texel block per frame
    int32_t list_count;  // the count of the list word 3 names: kind 2 colours, kind 5 texel blocks, kind 6 frames
};

struct ModelHeader {
    uint32_t flags;       // MODEL_FLAG_*
    int32_t frame_count;  // at least 1
    // With MODEL_FLAG_SECTOR_ORDERS: per sector, one order per frame.
    const ModelFaceOrder* const* sector_orders[MODEL_SECTORS];
    const Fixed* radii;                                   // per frame
    const ModelVertexList* const* vertex_lists;           // per frame
    const ModelNormalList* const* normal_lists;           // per frame
    const ModelSpriteSizeList* const* sprite_size_lists;  // per frame
    const ModelFace* faces;
    int32_t face_count;
    const ModelMaterial* materials;
    int32_t material_count;
    uint32_t gun_word;                     // as stored
    uint8_t gun_vertex[MODEL_GUN_POINTS];  // checked against every frame; 0 where the stored one is not
};

// The model that draws nothing: one frame holding only a centre at the
// origin, radius 0, no faces, no materials. Models that fail their checks
// are this.
extern const ModelHeader MODEL_EMPTY;

inline uint32_t material_kind(const ModelMaterial& m) { return m.word0 & MATERIAL_KIND_MASK; }

inline uint32_t material_shade_mode(const ModelMaterial& m) {
    return (m.word0 & MATERIAL_SHADE_MASK) >> MATERIAL_SHADE_SHIFT;
}

inline bool material_unfogged(const ModelMaterial& m) {
    const uint32_t mode = material_shade_mode(m);
    return mode == SHADE_MODE_UNFOGGED || mode == SHADE_MODE_UNFOGGED_ALSO;
}

inline bool material_is_animated(const ModelMaterial& m) {
    return material_kind(m) == MATERIAL_COLOUR_ANIM || material_kind(m) == MATERIAL_TEXTURE_ANIM;
}

// The frame whose lists are read for frame n: n when the model has it,
// else 0.
inline int32_t model_frame_index(const ModelHeader& model, int32_t n) {
    return n >= 0 && n < model.frame_count ? n : 0;
}

// Whether the model's own frames are stepped (the animated flag on a model
// with more than one frame); a model of one frame never is.
bool model_is_animated(const ModelHeader* model);
// The model's frame count, at least 1 (0 for none).
int32_t model_frame_count(const ModelHeader* model);
// The count of the list the first material's fourth word names (the frames
// of an animated texture or colour, the texel blocks of a multi-level
// texture); 0 when the model has no materials or the first has no list.
int32_t model_first_material_frames(const ModelHeader* model);
