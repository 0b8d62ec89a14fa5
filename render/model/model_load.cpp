/*
 * Turns the payload of a "Cobj" record into a native ModelHeader that the renderer can follow by
 * pointer. A load runs in fixed stages: the scan files item bodies by tag and index in the static
 * tables of load, the checks bound counts and references and add up the native size in plan, and
 * only then is one block allocated and filled. The build does no checking of its own, so it
 * depends on the checks having passed for the same payload. Faces, face orders and palettes are
 * not copied, so the payload must live as long as the header. Both tables are shared by successive
 * loads, so one load must finish before the next begins. A refused record still joins the resident
 * list, showing the empty model.
 */
#include "render/model/model_load.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "engine/build/build_settings.h"
#include "engine/maths/bit.h"
#include "engine/maths/byte_order.h"
#include "engine/maths/fix.h"
#include "engine/memory/native.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/colour/rgb555.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/widetex.h"
#include "render/model/model.h"

namespace {

// An item's head is its tag, its size including these 12 bytes, and its index; the index is read
// only for the indexed kinds.
constexpr uint32_t ITEM_HEAD_BYTES = 12;
constexpr uint32_t COUNT_BYTES = 4;           // the u32 count before a list's entries
constexpr uint32_t REFERENCE_HEAD_BYTES = 8;  // a reference list's tag and count
constexpr uint32_t SKIPPED_WORD_BYTES = 4;    // the u32 before a "3DCB" cel or "3DPL" entries
constexpr uint32_t FILE_VEC3_BYTES = 12;
constexpr uint32_t FILE_SIZE_ENTRY_BYTES = 8;
constexpr uint32_t FILE_COLOUR_FRAME_BYTES = 4;
constexpr uint32_t FILE_MATERIAL_BYTES = 16;
constexpr uint32_t FILE_INDEX_BYTES = 4;
constexpr int LIST_MAX = 256;
constexpr uint32_t FRAME_COUNT_MASK = 0xFFFF;

// The header: sixteen words.
constexpr uint32_t HEADER_BYTES = 64;
// These are word numbers in the header. Apart from the gun point word, each such word holds the
// index of a "3DRF" list, not an offset.
constexpr int HEADER_SECTOR_ORDERS = 1;  // words 1..8
constexpr int HEADER_VERTEX_LISTS = 10;
constexpr int HEADER_NORMAL_LISTS = 11;
constexpr int HEADER_SPRITE_SIZE_LISTS = 14;
constexpr int HEADER_GUN_POINTS = 15;

// Indexed by the stored mode: 3 becomes 4, 4 becomes 6 and 9 becomes 11. As results are themselves
// valid stored modes, a word may be remapped only once.
constexpr uint32_t SHADE_REMAP[SHADE_MODE_STORED_MAX + 1] = {0, 1, 2, 4, 6, 7, 8, 9, 10, 11};

// The ramp: 8 blended steps each side of entry 7.5, then colour A.
constexpr int RAMP_STEPS = 8;
constexpr Angle RAMP_STEP_ANGLE = 128;
constexpr int RAMP_BAND = 16;

// The enumerators index SINGLE_TAGS and SLOT_TAGS below, so the order of each enum and its tag
// table must change together.
enum Single : int { SINGLE_HEADER, SINGLE_FACES, SINGLE_MATERIALS, SINGLE_RADII, SINGLE_KINDS };
enum Slot : int { SLOT_VL, SLOT_NL, SLOT_RL, SLOT_RF, SLOT_CB, SLOT_PL, SLOT_CL, SLOT_OR, SLOT_PD, SLOT_KINDS };

constexpr ChunkTag SINGLE_TAGS[SINGLE_KINDS] = {TAG_3DGI, TAG_3DQL, TAG_3DTL, TAG_3DRA};
constexpr ChunkTag SLOT_TAGS[SLOT_KINDS] = {TAG_3DVL, TAG_3DNL, TAG_3DRL, TAG_3DRF, TAG_3DCB,
                                            TAG_3DPL, TAG_3DCL, TAG_3DOR, TAG_3DPD};

// A view into the payload that owns nothing. A body with no bytes but a non-null pointer is still
// a filed item.
struct Body {
    const uint8_t* data;  // null: no such item
    uint32_t bytes;
};

// A "3DRF" body.
struct References {
    // The tag of the items that the indices name, compared with the expected kind by
    // check_references.
    ChunkTag tag;
    uint32_t count;
    const uint8_t* index;  // count u32 indices
};

// Scratch of one load: the bodies filed by tag and index (the last item
// filed under an index counts), each slot's entry count once checked, and
// the natives built for them.
struct LoadState {
    Body single[SINGLE_KINDS];
    Body slot[SLOT_KINDS][MODEL_INDEX_SLOTS];
    // Stays 0 for cels, palettes and texel blocks, whose checks set no count.
    uint32_t count[SLOT_KINDS][MODEL_INDEX_SLOTS];
    const void* native[SLOT_KINDS][MODEL_INDEX_SLOTS];  // built from the slots
    // Kept in pixels for the whole load: link_cel converts a copy, so several materials can use
    // one filed cel.
    CelControlBlock cel[MODEL_INDEX_SLOTS];             // each "3DCB" as read: sizes in pixels
    int32_t frames;
    uint32_t header_flags;
};

// Holds pointers into the payload of the latest load, and these are not cleared when it ends. They
// mean nothing once that payload is gone, so each scan starts by clearing them.
LoadState load;
// Indexed by fault and raised once for each record that model_chunk_load refuses; the counts add
// up until model_tables_setup.
int fault_counts[MODEL_FAULT_KINDS];

// Needs the header body present and its 64 bytes checked, which check_and_size and
// check_header_lists do before the first call.
uint32_t header_word(int k) { return load_le_u32(load.single[SINGLE_HEADER].data + 4 * k); }

uint32_t index_at(const References& r, uint32_t i) { return load_le_u32(r.index + FILE_INDEX_BYTES * i); }

// Reads 8 bytes without a test, so the body must have passed the SLOT_RF case of check_slot.
References references_of(const Body& body) {
    return {load_le_u32(body.data), load_le_u32(body.data + 4), body.data + REFERENCE_HEAD_BYTES};
}

// --- the scan ------------------------------------------------------------------

int single_of(ChunkTag tag) {
    for (int k = 0; k < SINGLE_KINDS; ++k) {
        if (SINGLE_TAGS[k] == tag) return k;
    }
    return -1;
}

int slot_of(ChunkTag tag) {
    for (int k = 0; k < SLOT_KINDS; ++k) {
        if (SLOT_TAGS[k] == tag) return k;
    }
    return -1;
}

// Makes the order of items in the payload matter: a "3DPD" block is prepared with the cel and
// palette that most recently came before it, whatever their indices.
struct ScanCursor {
    const CelControlBlock* cel;  // the last "3DCB" met
    Body palette;                // the last "3DPL" met
};

// A cel of 1..512 texels either way; the sizes need not be powers of two
// (the drawers take the lowest set bit of each, model_widen_textures).
bool cel_size_fits(const CelControlBlock& cel) {
    return cel.width >= 1 && cel.width <= CEL_MAX_COLUMNS && cel.height >= 1 && cel.height <= CEL_MAX_ROWS;
}

// The 8-bit builds draw only texels turned into palette indices: a block
// that was not is left with no readable bytes. (The 16-bit builds find no
// wide copy for it instead.)
void unconverted(uint32_t index) {
    // Only the length is cleared. The data pointer stays, so references to the block still resolve
    // instead of failing as missing.
    if (!build->wide_textures) load.slot[SLOT_PD][index].bytes = 0;
}

// Files one indexed item and does the work that depends on scan order. Copies made of a texel
// block are registered under owner, which lets a refused load drop them again.
ModelLoadFault file_item(int slot, uint32_t index, const Body& body, ScanCursor* cursor, StreamRecord* owner) {
    // Must come before the tables are written, as the index comes straight from the payload.
    if (index >= MODEL_INDEX_SLOTS) return MODEL_FAULT_INDEX;
    load.slot[slot][index] = body;
    if (slot == SLOT_CB) {
        if (body.bytes < SKIPPED_WORD_BYTES + CCB_FILE_BYTES) return MODEL_FAULT_ITEM_SIZE;
        ccb_read(body.data + SKIPPED_WORD_BYTES, &load.cel[index]);
        cursor->cel = &load.cel[index];
    } else if (slot == SLOT_PL) {
        // Palette lengths are later taken as bytes minus this word; a shorter body would make that
        // unsigned subtraction wrap to a huge entry count.
        if (body.bytes < SKIPPED_WORD_BYTES) return MODEL_FAULT_ITEM_SIZE;
        cursor->palette = body;
    } else if (slot == SLOT_PD && cursor->cel != nullptr && cel_size_fits(*cursor->cel)) {
        // The cel's sizes are still pixel counts here, so the copy gets its
        // size right. A block that cannot be prepared (one shorter than its
        // cel among them) is left with no readable bytes: it draws nothing,
        // even where the drawers' power-of-two part of the cel would fit.
        // (A cel of no size or past 512 refuses the model at its check.)
        const uint8_t* entries = cursor->palette.data ? cursor->palette.data + SKIPPED_WORD_BYTES : nullptr;
        // Palette entries are two bytes each, so a body of 68 bytes gives (68 - 4) / 2 = 32
        // entries. With no palette met yet, the block is prepared with null and 0.
        const uint32_t count = cursor->palette.data ? (cursor->palette.bytes - SKIPPED_WORD_BYTES) / 2 : 0;
        const CelControlBlock& cel = *cursor->cel;
        // At most 512 x 512 = 262144, since cel_size_fits has bounded both sides.
        const auto texels = static_cast<uint32_t>(cel.width) * static_cast<uint32_t>(cel.height);
        if (!cel_prepare_block_for_display(cel, entries, count, body.data, body.bytes, texels, owner))
            load.slot[SLOT_PD][index].bytes = 0;
    } else if (slot == SLOT_PD) {
        unconverted(index);
    }
    return MODEL_FAULT_NONE;
}

// --- checks of the filed items -----------------------------------------------

// A list {u32 n; n entries of entry_bytes}: n fits the body and the limit.
ModelLoadFault check_list(const Body& body, uint32_t entry_bytes, uint32_t limit, uint32_t* count) {
    if (body.bytes < COUNT_BYTES) return MODEL_FAULT_ITEM_SIZE;
    const uint32_t n = load_le_u32(body.data);
    // The product is taken in 64 bits because the radius list passes no real limit: 0x40000001
    // entries of 4 bytes would wrap to 4 in 32 bits and appear to fit. The subtraction cannot wrap
    // after the test above.
    if (n > limit || uint64_t{n} * entry_bytes > body.bytes - COUNT_BYTES) return MODEL_FAULT_COUNT;
    *count = n;
    return MODEL_FAULT_NONE;
}

// Checks one filed item and records its entry count in load.count, which the later checks, the
// sizing and the build all read.
ModelLoadFault check_slot(int slot, int index) {
    const Body& body = load.slot[slot][index];
    uint32_t* count = &load.count[slot][index];
    switch (slot) {
        case SLOT_VL: {
            const ModelLoadFault f = check_list(body, FILE_VEC3_BYTES, MODEL_MAX_VERTICES, count);
            // An empty vertex list is refused because link_gun_points falls back to vertex 0,
            // which therefore has to exist in every frame.
            return f != MODEL_FAULT_NONE ? f : *count == 0 ? MODEL_FAULT_COUNT : MODEL_FAULT_NONE;
        }
        case SLOT_NL: return check_list(body, FILE_VEC3_BYTES, MODEL_MAX_NORMALS, count);
        case SLOT_RL: return check_list(body, FILE_SIZE_ENTRY_BYTES, MODEL_MAX_SPRITE_SIZES, count);
        case SLOT_CL: return check_list(body, FILE_COLOUR_FRAME_BYTES, LIST_MAX, count);
        case SLOT_OR: return check_list(body, 1, LIST_MAX, count);
        case SLOT_RF: {
            if (body.bytes < REFERENCE_HEAD_BYTES) return MODEL_FAULT_ITEM_SIZE;
            // Only the length is judged here. The tag and the entries are checked where a header
            // word or material uses the list, since only the user knows which kind it expects.
            const References r = references_of(body);
            if (uint64_t{r.count} * FILE_INDEX_BYTES > body.bytes - REFERENCE_HEAD_BYTES) return MODEL_FAULT_COUNT;
            *count = r.count;
            return MODEL_FAULT_NONE;
        }
        case SLOT_CB: {
            const CelControlBlock& cel = load.cel[index];
            return cel_size_fits(cel) ? MODEL_FAULT_NONE : MODEL_FAULT_CEL;
        }
        default: return MODEL_FAULT_NONE;  // palettes and texel blocks: any length
    }
}

// Looks at every filed item, used or not, and stops at the first fault. It has to run before the
// header, face and material checks, which trust load.count and the eight bytes at the head of each
// reference list.
ModelLoadFault check_filed_items() {
    for (int slot = 0; slot < SLOT_KINDS; ++slot) {
        for (int i = 0; i < MODEL_INDEX_SLOTS; ++i) {
            if (load.slot[slot][i].data == nullptr) continue;
            const ModelLoadFault f = check_slot(slot, i);
            if (f != MODEL_FAULT_NONE) return f;
        }
    }
    return MODEL_FAULT_NONE;
}

// The reference list at index: present, of the tag, each of its first
// `used` entries an index below 108 naming a filed item.
ModelLoadFault check_references(uint32_t index, int slot, uint32_t used, bool required, References* out) {
    *out = {0, 0, nullptr};
    if (index >= MODEL_INDEX_SLOTS) return MODEL_FAULT_INDEX;
    const Body& body = load.slot[SLOT_RF][index];
    // An optional list that is absent leaves out with a null index and count 0. Callers test the
    // index pointer to tell an absent list from a present one that is empty.
    if (body.data == nullptr) return required ? MODEL_FAULT_MISSING : MODEL_FAULT_NONE;
    const References r = references_of(body);
    if (r.tag != SLOT_TAGS[slot]) return MODEL_FAULT_LIST_TAG;
    // A list shorter than used is not a fault here; callers that need a minimum length compare the
    // count themselves. Passing UINT32_MAX checks the whole list.
    for (uint32_t i = 0; i < std::min(used, r.count); ++i) {
        const uint32_t k = index_at(r, i);
        if (k >= MODEL_INDEX_SLOTS) return MODEL_FAULT_INDEX;
        if (load.slot[slot][k].data == nullptr) return MODEL_FAULT_MISSING;
    }
    *out = r;
    return MODEL_FAULT_NONE;
}

// The smallest entry count of the slot's items that a frame list names.
uint32_t smallest_count(const References& r, int slot) {
    uint32_t least = UINT32_MAX;
    for (int32_t f = 0; f < load.frames; ++f) least = std::min(least, load.count[slot][index_at(r, f)]);
    return least;
}

// The smallest counts over the frames. An index below its limit is thus valid whichever frame is
// shown, and the faces need checking only once rather than per frame.
struct FrameLimits {
    uint32_t vertices;
    uint32_t normals;
    uint32_t sizes;
};

// Finds the frame count and the limits that faces are checked against. The vertex lists come
// first, because their number decides how long the other per-frame lists have to be.
ModelLoadFault check_header_lists(FrameLimits* limits) {
    if (load.single[SINGLE_HEADER].bytes < HEADER_BYTES) return MODEL_FAULT_ITEM_SIZE;
    load.header_flags = header_word(0) & MODEL_FLAGS_MASK;
    References r;
    // The first call checks no entries, as the number of frames is not known until the list is
    // found; the second repeats it with that number. A count of 0x00010003 means three frames,
    // though check_slot has held the full count against the body.
    ModelLoadFault f = check_references(header_word(HEADER_VERTEX_LISTS), SLOT_VL, 0, true, &r);
    if (f != MODEL_FAULT_NONE) return f;
    // The frame count is the low half of the vertex list count.
    load.frames = static_cast<int32_t>(r.count & FRAME_COUNT_MASK);
    if (load.frames == 0) return MODEL_FAULT_FRAMES;
    f = check_references(header_word(HEADER_VERTEX_LISTS), SLOT_VL, load.frames, true, &r);
    if (f != MODEL_FAULT_NONE) return f;
    limits->vertices = smallest_count(r, SLOT_VL);
    const struct {
        int word;
        int slot;
        uint32_t* least;
    } lists[] = {{HEADER_NORMAL_LISTS, SLOT_NL, &limits->normals}, {HEADER_SPRITE_SIZE_LISTS, SLOT_RL, &limits->sizes}};
    for (const auto& list : lists) {
        f = check_references(header_word(list.word), list.slot, load.frames, true, &r);
        if (f != MODEL_FAULT_NONE) return f;
        // Tested before smallest_count, which reads one entry for each frame and would otherwise
        // run past the list.
        if (r.count < static_cast<uint32_t>(load.frames)) return MODEL_FAULT_FRAMES;
        *list.least = smallest_count(r, list.slot);
    }
    // Without the flag, header words 1 to 8 are neither checked here nor read by build_model, so
    // both places must test the same flag.
    if (load.header_flags & MODEL_FLAG_SECTOR_ORDERS) {
        for (int k = 0; k < MODEL_SECTORS; ++k) {
            f = check_references(header_word(HEADER_SECTOR_ORDERS + k), SLOT_OR, load.frames, true, &r);
            if (f != MODEL_FAULT_NONE) return f;
            if (r.count < static_cast<uint32_t>(load.frames)) return MODEL_FAULT_FRAMES;
        }
    }
    uint32_t radii = 0;
    // Extra radii are harmless, hence no upper limit: the build copies just one for each frame.
    f = check_list(load.single[SINGLE_RADII], 4, UINT32_MAX, &radii);
    if (f != MODEL_FAULT_NONE) return f;
    return radii < static_cast<uint32_t>(load.frames) ? MODEL_FAULT_FRAMES : MODEL_FAULT_NONE;
}

// The faces are used in place, not copied. The body must have passed check_list first, as nothing
// is tested here.
const ModelFace* faces_of(uint32_t* count) {
    *count = load_le_u32(load.single[SINGLE_FACES].data);
    return reinterpret_cast<const ModelFace*>(load.single[SINGLE_FACES].data + COUNT_BYTES);
}

// Every index a face of a drawn type reads, in every frame.
bool face_fits(const ModelFace& face, const FrameLimits& limits, uint32_t materials) {
    // The four vertex bytes change meaning with the type: a quad uses them as four vertices, a
    // sprite as one vertex with a size index in the third, a beam as two vertices with two size
    // indices.
    const uint8_t* v = face.vertex;
    const auto vertices = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (v[i] >= limits.vertices) return false;
        }
        return true;
    };
    switch (face.type) {
        case FACE_QUAD:
        case FACE_QUAD_ALSO:
            if (!vertices(4) || face.normal >= limits.normals) return false;
            break;
        case FACE_SPRITE:
        case FACE_SPRITE_ROLLED:
            if (!vertices(1) || v[2] >= limits.sizes) return false;
            break;
        case FACE_SPRITE_UPRIGHT:
        case FACE_SPRITE_RADIUS:
        case FACE_SPRITE_RADIUS_ROLLED:
            if (!vertices(1)) return false;
            break;
        case FACE_BEAM:
        case FACE_BEAM_ALSO:
            if (!vertices(2) || v[2] >= limits.sizes || v[3] >= limits.sizes) return false;
            break;
        // Such a face passes with its indices unchecked, its material included, so a type that
        // becomes drawable needs its own case above.
        default: return true;  // never drawn
    }
    return face.material < materials;
}

// Needs the limits from check_header_lists. The material count is read before the faces, since
// each drawn face is tested against it.
ModelLoadFault check_faces_and_orders(const FrameLimits& limits, uint32_t* face_count, uint32_t* material_count) {
    ModelLoadFault f = check_list(load.single[SINGLE_FACES], sizeof(ModelFace), MODEL_MAX_FACES, face_count);
    if (f != MODEL_FAULT_NONE) return f;
    f = check_list(load.single[SINGLE_MATERIALS], FILE_MATERIAL_BYTES, MODEL_MAX_MATERIALS, material_count);
    if (f != MODEL_FAULT_NONE) return f;
    uint32_t n = 0;
    const ModelFace* faces = faces_of(&n);
    for (uint32_t i = 0; i < n; ++i) {
        if (!face_fits(faces[i], limits, *material_count)) return MODEL_FAULT_FACE;
    }
    // Covers each filed order, even one that no frame names. An entry is a single byte, so with 10
    // faces the values 0 to 9 pass and 10 is refused.
    for (int k = 0; k < MODEL_INDEX_SLOTS; ++k) {
        const Body& order = load.slot[SLOT_OR][k];
        for (uint32_t i = 0; order.data != nullptr && i < load.count[SLOT_OR][k]; ++i) {
            if (order.data[COUNT_BYTES + i] >= n) return MODEL_FAULT_FACE;
        }
    }
    return MODEL_FAULT_NONE;
}

// --- sizing and building the native view ---------------------------------------

constexpr uint64_t round8(uint64_t n) { return (n + 7) & ~uint64_t{7}; }

// Sizing and allocation both go through this rounding, which is what makes the planned total match
// the block exactly: three uint16_t take 6 bytes and are counted as 8.
template <class T>
constexpr uint64_t bytes_of(uint64_t count) {
    return round8(sizeof(T) * count);
}

// Hands out zeroed, 8-aligned pieces of the one block.
struct Bump {
    // The next free byte. It starts at the block's 8-aligned beginning and moves by multiples of
    // 8, so each piece stays aligned.
    uint8_t* next;
    uint8_t* end;

    template <class T>
    T* take(uint64_t count) {
        const uint64_t bytes = bytes_of<T>(count);
        // Callers use the result untested. That holds because check_and_size has added up the same
        // pieces, so a new take needs a matching term there.
        if (bytes > static_cast<uint64_t>(end - next)) return nullptr;
        T* out = reinterpret_cast<T*>(next);
        std::memset(next, 0, bytes);
        // Constructs each element on top of the zeroed bytes, so default member values apply. A
        // count of 0 consumes nothing and still returns a non-null pointer.
        for (uint64_t i = 0; i < count; ++i) new (out + i) T{};
        next += bytes;
        return out;
    }
};

// One file material: word 0 carries the kind and the shade mode, and the kind decides whether the
// others are item indices or colours.
struct MaterialWords {
    uint32_t w[4];
};

MaterialWords material_words(uint32_t i) {
    const uint8_t* p = load.single[SINGLE_MATERIALS].data + COUNT_BYTES + FILE_MATERIAL_BYTES * i;
    return {{load_le_u32(p), load_le_u32(p + 4), load_le_u32(p + 8), load_le_u32(p + 12)}};
}

// A material's lists, checked; bytes receives what its natives take.
struct MaterialLists {
    // Filled while checking and kept in plan, so that link_material can follow the lists without
    // repeating the checks. Kinds that use no list leave them empty.
    References cels;
    References palettes;
    References texels;
};

// Adds to bytes exactly what link_material or link_lod_cels will take for the same kind; a change
// to either side has to be made in both.
ModelLoadFault check_material(const MaterialWords& m, MaterialLists* lists, uint64_t* bytes) {
    *lists = {};
    // The remap is tried on a copy, because link_material starts again from the stored word and a
    // second pass would shift the mode once more.
    uint32_t word0 = m.w[0];
    if (!model_remap_shade_mode(&word0)) return MODEL_FAULT_SHADE_MODE;
    const uint32_t kind = word0 & MATERIAL_KIND_MASK;
    const auto below = [](uint32_t index) { return index < MODEL_INDEX_SLOTS; };
    // Only the range is tested. A colour list that was never filed is allowed and leaves the
    // material with no colours and a list count of 0.
    if (kind == MATERIAL_COLOUR_ANIM && !below(m.w[3])) return MODEL_FAULT_INDEX;
    if (kind == MATERIAL_RAMP) *bytes += bytes_of<uint16_t>(MODEL_RAMP_ENTRIES);
    if (kind == MATERIAL_TEXTURE || kind == MATERIAL_TEXTURE_ANIM) {
        // Words 1 to 3 name a cel, a palette and a texel block, or for the animated kind a list of
        // blocks. link_material uses word 1 as a table index directly, so the range has to be
        // settled here.
        if (!below(m.w[1]) || !below(m.w[2]) || !below(m.w[3])) return MODEL_FAULT_INDEX;
        *bytes += bytes_of<CelControlBlock>(1);
    }
    if (kind == MATERIAL_TEXTURE_ANIM) {
        const ModelLoadFault f = check_references(m.w[3], SLOT_PD, UINT32_MAX, false, &lists->texels);
        if (f != MODEL_FAULT_NONE) return f;
        *bytes += bytes_of<const ModelTexels*>(lists->texels.count);
    }
    if (kind == MATERIAL_TEXTURE_LOD) {
        // The cel list goes first, because its length sets how many entries of the other two must
        // be valid. Any of the three may be absent.
        ModelLoadFault f = check_references(m.w[1], SLOT_CB, UINT32_MAX, false, &lists->cels);
        if (f == MODEL_FAULT_NONE) f = check_references(m.w[2], SLOT_PL, lists->cels.count, false, &lists->palettes);
        if (f == MODEL_FAULT_NONE) f = check_references(m.w[3], SLOT_PD, lists->cels.count, false, &lists->texels);
        if (f != MODEL_FAULT_NONE) return f;
        const uint32_t n = lists->cels.count;
        // A present list has to cover each cel; a longer one passes. With 4 cels, 3 palettes are
        // refused, while no palette list at all is accepted.
        if ((lists->palettes.index && lists->palettes.count < n) || (lists->texels.index && lists->texels.count < n))
            return MODEL_FAULT_LOD_LISTS;
        *bytes += bytes_of<CelControlBlock>(n) + bytes_of<const CelControlBlock*>(n);
    }
    return MODEL_FAULT_NONE;
}

// Mirrors build_slot piece by piece. Head and entries are rounded separately, as they are taken
// separately.
uint64_t slot_native_bytes(int slot, int index) {
    const uint32_t n = load.count[slot][index];
    switch (slot) {
        case SLOT_VL: return bytes_of<ModelVertexList>(1) + bytes_of<Vec3>(n);
        case SLOT_NL: return bytes_of<ModelNormalList>(1) + bytes_of<Vec3>(n);
        case SLOT_RL: return bytes_of<ModelSpriteSizeList>(1) + bytes_of<SpriteSizeEntry>(n);
        case SLOT_CL: return bytes_of<ModelColourList>(1) + bytes_of<ModelColourFrame>(n);
        case SLOT_OR: return bytes_of<ModelFaceOrder>(1);
        case SLOT_PD: return bytes_of<ModelTexels>(1);
        default: return 0;  // reference lists, cels and palettes are read where they are used
    }
}

// Mirrors the pieces build_model takes itself: header, radii, three per-frame link tables,
// materials and, with the flag, one table of orders for each sector.
uint64_t header_native_bytes(uint32_t material_count) {
    const uint64_t frames = static_cast<uint64_t>(load.frames);
    uint64_t bytes = bytes_of<ModelHeader>(1) + bytes_of<Fixed>(frames) + bytes_of<const ModelVertexList*>(frames) +
                     bytes_of<const ModelNormalList*>(frames) + bytes_of<const ModelSpriteSizeList*>(frames) +
                     bytes_of<ModelMaterial>(material_count);
    if (load.header_flags & MODEL_FLAG_SECTOR_ORDERS) bytes += MODEL_SECTORS * bytes_of<const ModelFaceOrder*>(frames);
    return bytes;
}

Vec3 vec3_at(const uint8_t* p) { return {load_le_i32(p), load_le_i32(p + 4), load_le_i32(p + 8)}; }

// A list head and its entries, each read from stride bytes of the file.
template <class List, class Entry, class Read>
List* copy_list(Bump* bump, int32_t n, const uint8_t* entries, uint32_t stride, Read read) {
    // The head is taken before its entries. With n = 0 the head is still made, so an empty list
    // has a native too.
    List* list = bump->take<List>(1);
    Entry* copy = bump->take<Entry>(static_cast<uint64_t>(n));
    for (int32_t i = 0; i < n; ++i) copy[i] = read(entries + stride * static_cast<uint32_t>(i));
    *list = {n, copy};
    return list;
}

SpriteSizeEntry size_at(const uint8_t* p) { return {load_le_u32(p), load_le_i32(p + 4)}; }

ModelColourFrame colour_frame_at(const uint8_t* p) {
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    return {static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(p[2] | p[3] << 8)};
}

// The native of one filed item: its entries copied to aligned storage
// (face orders and texel blocks are used where they lie).
void* build_slot(Bump* bump, int slot, int index) {
    const Body& body = load.slot[slot][index];
    const int32_t n = static_cast<int32_t>(load.count[slot][index]);
    const uint8_t* entries = body.data + COUNT_BYTES;
    switch (slot) {
        case SLOT_VL: return copy_list<ModelVertexList, Vec3>(bump, n, entries, FILE_VEC3_BYTES, vec3_at);
        case SLOT_NL: return copy_list<ModelNormalList, Vec3>(bump, n, entries, FILE_VEC3_BYTES, vec3_at);
        case SLOT_RL:
            return copy_list<ModelSpriteSizeList, SpriteSizeEntry>(bump, n, entries, FILE_SIZE_ENTRY_BYTES, size_at);
        case SLOT_CL:
            return copy_list<ModelColourList, ModelColourFrame>(bump, n, entries, FILE_COLOUR_FRAME_BYTES,
                                                                colour_frame_at);
        case SLOT_OR: {
            // The order's entries point into the payload, so the block holds only the head.
            ModelFaceOrder* order = bump->take<ModelFaceOrder>(1);
            *order = {n, entries};
            return order;
        }
        case SLOT_PD: {
            // A block left without readable bytes during the scan still gets a native, with length
            // 0. Links to it are then non-null but offer nothing to read.
            ModelTexels* texels = bump->take<ModelTexels>(1);
            *texels = {body.data, body.bytes};
            return texels;
        }
        default: return nullptr;  // reference lists, cels and palettes are read where they are used
    }
}

// Runs before anything is linked, since native_at only looks up what is built here. Frames and
// materials that name the same item share one native.
void build_slots(Bump* bump) {
    for (int slot = 0; slot < SLOT_KINDS; ++slot) {
        for (int i = 0; i < MODEL_INDEX_SLOTS; ++i) {
            load.native[slot][i] = load.slot[slot][i].data != nullptr ? build_slot(bump, slot, i) : nullptr;
        }
    }
}

// An index past the table, an unfiled slot and a kind that has no native all give null.
const void* native_at(int slot, uint32_t index) {
    return index < MODEL_INDEX_SLOTS ? load.native[slot][index] : nullptr;
}

// Per-frame lists: the natives of the first `count` entries.
template <class T>
const T* const* link_frames(Bump* bump, const References& r, int slot, int32_t count) {
    // The list has been checked for at least count entries naming filed items, so none of these
    // links is null.
    const T** out = bump->take<const T*>(static_cast<uint64_t>(count));
    for (int32_t f = 0; f < count; ++f) out[f] = static_cast<const T*>(native_at(slot, index_at(r, f)));
    return out;
}

// A cel of the material: the filed cel as read, then its palette and
// texels, then its sizes as log2.
void link_cel(CelControlBlock* cel, uint32_t cel_index, uint32_t palette_index, const ModelTexels* texels) {
    *cel = load.cel[cel_index];
    // An index of MODEL_INDEX_SLOTS stands for no palette, as link_lod_cels passes it. The cel
    // then keeps what ccb_read left in it.
    if (palette_index < MODEL_INDEX_SLOTS && load.slot[SLOT_PL][palette_index].data != nullptr) {
        const Body& palette = load.slot[SLOT_PL][palette_index];
        cel->palette = palette.data + SKIPPED_WORD_BYTES;
        cel->palette_entries = (palette.bytes - SKIPPED_WORD_BYTES) / 2;
    }
    // Null for an animated texture, whose blocks are linked as frames of the material, and for a
    // cel without a filed block.
    if (texels != nullptr) {
        cel->pixels = texels->pixels;
        cel->pixel_bytes = texels->bytes;
    }
    // Comes last and once for each copy: the step replaces pixel sizes by bit numbers, and
    // repeating it would turn 64 into 6 and then into 1.
    model_widen_textures(cel);
}

void link_lod_cels(Bump* bump, const MaterialLists& lists, ModelMaterial* out) {
    const uint32_t n = lists.cels.count;
    // Both arrays are taken even for n = 0, where they use no bytes, in step with the terms added
    // by check_material.
    CelControlBlock* cels = bump->take<CelControlBlock>(n);
    const CelControlBlock** versions = bump->take<const CelControlBlock*>(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t palette = lists.palettes.index ? index_at(lists.palettes, i) : MODEL_INDEX_SLOTS;
        const ModelTexels* texels = lists.texels.index
                                        ? static_cast<const ModelTexels*>(native_at(SLOT_PD, index_at(lists.texels, i)))
                                        : nullptr;
        link_cel(&cels[i], index_at(lists.cels, i), palette, texels);
        versions[i] = &cels[i];
    }
    out->cels = versions;
    out->cel_count = static_cast<int32_t>(n);
    // This is the texel list's own length, which may exceed cel_count; versions holds only
    // cel_count entries.
    out->list_count = lists.texels.index ? static_cast<int32_t>(lists.texels.count) : 0;
}

void link_material(Bump* bump, const MaterialWords& m, const MaterialLists& lists, ModelMaterial* out) {
    out->word0 = m.w[0];
    // The result can be ignored, as check_material has accepted the same stored word. It must run
    // before the switch, so that out->word0 is final.
    model_remap_shade_mode(&out->word0);
    out->word2 = m.w[2];
    out->word3 = m.w[3];
    switch (material_kind(*out)) {
        case MATERIAL_COLOUR_ANIM:
            out->colours = static_cast<const ModelColourList*>(native_at(SLOT_CL, m.w[3]));
            out->list_count = out->colours ? out->colours->count : 0;
            break;
        case MATERIAL_RAMP: {
            uint16_t* ramp = bump->take<uint16_t>(MODEL_RAMP_ENTRIES);
            // Word 3 packs both colours, the first in its low half: 0x7C00001F gives 0x001F for
            // colour A and 0x7C00 for colour B.
            model_build_ramp(static_cast<uint16_t>(m.w[3]), static_cast<uint16_t>(m.w[3] >> 16), ramp);
            out->ramp = ramp;
            break;
        }
        case MATERIAL_TEXTURE:
        case MATERIAL_TEXTURE_ANIM: {
            // Taken even when no cel is filed, because the sizing counts it for each texture.
            // out->cel stays null in that case.
            CelControlBlock* cel = bump->take<CelControlBlock>(1);
            const bool animated = material_kind(*out) == MATERIAL_TEXTURE_ANIM;
            const ModelTexels* texels =
                animated ? nullptr : static_cast<const ModelTexels*>(native_at(SLOT_PD, m.w[3]));
            if (load.slot[SLOT_CB][m.w[1]].data != nullptr) {
                link_cel(cel, m.w[1], m.w[2], texels);
                out->cel = cel;
            }
            if (animated) {
                const uint32_t n = lists.texels.count;
                // One pointer for each entry of the list; an absent list gives list_count 0.
                const ModelTexels** frames = bump->take<const ModelTexels*>(n);
                for (uint32_t i = 0; i < n; ++i)
                    frames[i] = static_cast<const ModelTexels*>(native_at(SLOT_PD, index_at(lists.texels, i)));
                out->frames = frames;
                out->list_count = static_cast<int32_t>(n);
            }
            break;
        }
        case MATERIAL_TEXTURE_LOD: link_lod_cels(bump, lists, out); break;
        default: break;
    }
}

// Gun point vertex numbers that every frame has, else vertex 0.
void link_gun_points(ModelHeader* header, uint32_t vertices) {
    header->gun_word = header_word(HEADER_GUN_POINTS);
    for (int k = 0; k < MODEL_GUN_POINTS; ++k) {
        // Vertex numbers are the bytes of the word from the lowest up. With 5 vertices, 0x0504
        // gives vertex 4 for point 0, while the 5 for point 1 is out of range and becomes 0.
        const uint8_t v = static_cast<uint8_t>(header->gun_word >> (8 * k));
        header->gun_vertex[k] = v < vertices ? v : 0;
    }
}

// What the checks pass on to the build: limits, counts, resolved material lists and the size of
// the block.
struct Plan {
    FrameLimits limits;
    uint32_t face_count;
    uint32_t material_count;
    MaterialLists lists[MODEL_MAX_MATERIALS];
    uint64_t bytes;
};

// Not cleared between loads. check_and_size sets what a successful load reads, and check_material
// resets the lists of each material it visits.
Plan plan;

// The order matters: filed items give the counts, the header turns them into frame limits, and the
// faces are held against those limits. Sizing starts only once these have passed.
ModelLoadFault check_and_size() {
    for (int k = 0; k < SINGLE_KINDS; ++k) {
        if (load.single[k].data == nullptr) return MODEL_FAULT_MISSING;
    }
    ModelLoadFault f = check_filed_items();
    if (f == MODEL_FAULT_NONE) f = check_header_lists(&plan.limits);
    if (f == MODEL_FAULT_NONE) f = check_faces_and_orders(plan.limits, &plan.face_count, &plan.material_count);
    if (f != MODEL_FAULT_NONE) return f;
    plan.bytes = header_native_bytes(plan.material_count);
    for (uint32_t i = 0; i < plan.material_count; ++i) {
        f = check_material(material_words(i), &plan.lists[i], &plan.bytes);
        if (f != MODEL_FAULT_NONE) return f;
    }
    for (int slot = 0; slot < SLOT_KINDS; ++slot) {
        for (int i = 0; i < MODEL_INDEX_SLOTS; ++i) {
            // Filed items that nothing refers to are counted too, because build_slots makes a
            // native for each one.
            if (load.slot[slot][i].data != nullptr) plan.bytes += slot_native_bytes(slot, i);
        }
    }
    return MODEL_FAULT_NONE;
}

// Fills the block in one pass with no failure path; each index it follows has been checked by
// check_and_size.
const ModelHeader* build_model(Bump* bump) {
    // Has to be the first piece taken: the header's address is then the block's address, which
    // model_chunk_free passes to native_free.
    ModelHeader* header = bump->take<ModelHeader>(1);
    const int32_t frames = load.frames;
    header->flags = load.header_flags;
    header->frame_count = frames;
    Fixed* radii = bump->take<Fixed>(static_cast<uint64_t>(frames));
    for (int32_t f = 0; f < frames; ++f) radii[f] = load_le_i32(load.single[SINGLE_RADII].data + COUNT_BYTES + 4 * f);
    header->radii = radii;
    build_slots(bump);
    // Follows the header words without tests, because check_header_lists has found these lists
    // present and long enough.
    const auto frame_list = [&](int word) { return references_of(load.slot[SLOT_RF][header_word(word)]); };
    header->vertex_lists = link_frames<ModelVertexList>(bump, frame_list(HEADER_VERTEX_LISTS), SLOT_VL, frames);
    header->normal_lists = link_frames<ModelNormalList>(bump, frame_list(HEADER_NORMAL_LISTS), SLOT_NL, frames);
    header->sprite_size_lists =
        link_frames<ModelSpriteSizeList>(bump, frame_list(HEADER_SPRITE_SIZE_LISTS), SLOT_RL, frames);
    if (header->flags & MODEL_FLAG_SECTOR_ORDERS) {
        for (int k = 0; k < MODEL_SECTORS; ++k) {
            header->sector_orders[k] =
                link_frames<ModelFaceOrder>(bump, frame_list(HEADER_SECTOR_ORDERS + k), SLOT_OR, frames);
        }
    }
    uint32_t face_count = 0;
    header->faces = faces_of(&face_count);
    header->face_count = static_cast<int32_t>(face_count);
    ModelMaterial* materials = bump->take<ModelMaterial>(plan.material_count);
    for (uint32_t i = 0; i < plan.material_count; ++i)
        link_material(bump, material_words(i), plan.lists[i], &materials[i]);
    header->materials = materials;
    header->material_count = static_cast<int32_t>(plan.material_count);
    link_gun_points(header, plan.limits.vertices);
    return header;
}

// Zero bytes make each body's data null, which the rest of the code reads as no such item.
void clear_tables() { std::memset(&load, 0, sizeof load); }

// What the trace says of a refused model.
const char* fault_text(ModelLoadFault fault) {
    switch (fault) {
        case MODEL_FAULT_ITEM_SIZE: return "an item's head or size does not fit";
        case MODEL_FAULT_INDEX: return "an item index or reference out of range";
        case MODEL_FAULT_MISSING: return "a needed item or list entry is missing";
        case MODEL_FAULT_LIST_TAG: return "a reference list of the wrong kind";
        case MODEL_FAULT_COUNT: return "a count past its item or limit";
        case MODEL_FAULT_FRAMES: return "no frame, or a list shorter than the frames";
        case MODEL_FAULT_FACE: return "a face index outside its list";
        case MODEL_FAULT_SHADE_MODE: return "a shade mode above 9";
        case MODEL_FAULT_CEL: return "a cel size outside 1..512";
        case MODEL_FAULT_LOD_LISTS: return "a texture's palette or texel list shorter than its cels";
        case MODEL_FAULT_NO_MEMORY: return "no memory for its native view";
        default: return "unknown fault";
    }
}

}  // namespace

// Also resets the fault counts, which clear_tables leaves alone; the two arguments are unused.
void model_tables_setup(int, int) {
    clear_tables();
    for (int& n : fault_counts) n = 0;
}

ModelLoadFault model_items_scan(const uint8_t* payload, uint32_t length, StreamRecord* owner) {
    clear_tables();
    ScanCursor cursor = {nullptr, {nullptr, 0}};
    uint32_t offset = 0;
    while (offset < length) {
        // The loop condition keeps offset below length, so the subtraction cannot wrap. Fewer than
        // 12 trailing bytes count as a fault, not as padding.
        if (length - offset < ITEM_HEAD_BYTES) return MODEL_FAULT_ITEM_SIZE;
        const uint8_t* item = payload + offset;
        const ChunkTag tag = load_le_u32(item);
        const uint32_t size = load_le_u32(item + 4);
        // The lower bound guarantees that the loop advances, the upper one that offset never
        // passes length. An item of size 76 has a body of 64 bytes, just enough for a header.
        if (size < ITEM_HEAD_BYTES || size > length - offset) return MODEL_FAULT_ITEM_SIZE;
        const Body body = {item + ITEM_HEAD_BYTES, size - ITEM_HEAD_BYTES};
        // Tags that belong to neither table are stepped over. A repeated single item replaces the
        // earlier one.
        if (const int single = single_of(tag); single >= 0) {
            load.single[single] = body;
        } else if (const int slot = slot_of(tag); slot >= 0) {
            const ModelLoadFault f = file_item(slot, load_le_u32(item + 8), body, &cursor, owner);
            if (f != MODEL_FAULT_NONE) return f;
        }
        offset += size;
    }
    return MODEL_FAULT_NONE;
}

// Returns the header with no fault set, or null with the reason. On failure, copies made during
// the scan may remain registered under owner, and the caller has to drop them.
const ModelHeader* model_link(const uint8_t* payload, uint32_t length, StreamRecord* owner, ModelLoadFault* fault) {
    *fault = model_items_scan(payload, length, owner);
    if (*fault == MODEL_FAULT_NONE) *fault = check_and_size();
    if (*fault != MODEL_FAULT_NONE) return nullptr;
    // The total is kept in 64 bits so that it cannot wrap unnoticed; a view of 4 GiB or more is
    // refused like a failed allocation.
    if (plan.bytes > UINT32_MAX) {
        *fault = MODEL_FAULT_NO_MEMORY;
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(native_alloc(plan.bytes));
    if (block == nullptr) {
        *fault = MODEL_FAULT_NO_MEMORY;
        return nullptr;
    }
    Bump bump = {block, block + plan.bytes};
    const ModelHeader* header = build_model(&bump);
    // Trips when a piece is counted but not taken, the sign that a sizing function and its builder
    // have drifted apart.
    assert(bump.next == bump.end && "the native view takes exactly what was sized");
    return header;
}

// Takes the lowest set bit, not the rounded logarithm: 64 gives 6, but 48 gives 4 and is drawn as
// 16. A size of 0 has no set bit, so sizes must have passed cel_size_fits.
void model_widen_textures(CelControlBlock* cel) {
    cel->width = bit_lowest_index(static_cast<uint32_t>(cel->width));
    cel->height = bit_lowest_index(static_cast<uint32_t>(cel->height));
}

// Writes 96 entries in six bands of 16: blend, plain colour A, blend, then the same three again.
// The buffer must hold that many.
void model_build_ramp(uint16_t colour_a, uint16_t colour_b, uint16_t* ramp) {
    int32_t a[3], b[3];
    rgb555_unpack(colour_a, a);
    rgb555_unpack(colour_b, b);
    const Vec3 start = {a[0], a[1], a[2]};
    const Vec3 span = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    for (int k = 0; k < RAMP_STEPS; ++k) {
        Fixed sine = 0, cosine = 0;
        // At k = 0 the cosine is 1, so entries 7 and 8 are colour B itself. Later steps fill
        // outwards in mirrored pairs until k = 7 sets entries 0 and 15.
        fix_sin_cos(RAMP_STEP_ANGLE * k, &sine, &cosine);
        Vec3 t;
        vec3_add_scaled(start, span, cosine, &t);
        const int32_t channels[3] = {t.x, t.y, t.z};
        const uint16_t colour = rgb555_pack_clamped(channels);
        ramp[RAMP_STEPS + k] = colour;
        ramp[RAMP_STEPS - 1 - k] = colour;
    }
    // The order counts: entries 16 to 31 become colour A, 32 to 47 repeat the blend, and only then
    // can the finished 48 entries be copied to the second half.
    std::fill(ramp + RAMP_BAND, ramp + 2 * RAMP_BAND, rgb555_pack_clamped(a));
    std::copy(ramp, ramp + RAMP_BAND, ramp + 2 * RAMP_BAND);
    std::copy(ramp, ramp + 3 * RAMP_BAND, ramp + 3 * RAMP_BAND);
}

// Changes only the shade bits of the word. A mode past the table gives false and leaves the word
// as it was.
bool model_remap_shade_mode(uint32_t* word0) {
    const uint32_t stored = (*word0 & MATERIAL_SHADE_MASK) >> MATERIAL_SHADE_SHIFT;
    if (stored > SHADE_MODE_STORED_MAX) return false;
    *word0 = (*word0 & ~MATERIAL_SHADE_MASK) | SHADE_REMAP[stored] << MATERIAL_SHADE_SHIFT;
    return true;
}

void model_chunk_load(StreamRecord* record) {
    if (record == nullptr) return;
    // A record already on the resident list is merged and not linked again, so its native view is
    // not built a second time.
    if (resident_list_contains(record)) {
        resident_record_merge(record);
        return;
    }
    // Set before linking, so a refused record shows the empty model and has no release callback
    // that could free a block it never got.
    record->free_callback = nullptr;
    record->release_callback = nullptr;
    record->user_word = reinterpret_cast<intptr_t>(&MODEL_EMPTY);
    ModelLoadFault fault = MODEL_FAULT_NONE;
    const ModelHeader* header = model_link(record->payload, record->payload_length, record, &fault);
    if (header != nullptr) {
        record->user_word = reinterpret_cast<intptr_t>(header);
        record->release_callback = model_chunk_free;
    } else {
        ++fault_counts[fault];
        plat::trace("model", "\"Cobj\" %d refused: %s", static_cast<int>(record->parameter), fault_text(fault));
        // The scan may have made copies of texel blocks for this record before the fault was
        // found; no model will use them.
        widetex_free_owner(record);
    }
    // Refused records are appended too, so they stay on the list with the empty model in their
    // user word.
    resident_list_append(record);
}

void model_chunk_free(StreamRecord* record) {
    if (record == nullptr) return;
    const auto* header = reinterpret_cast<const ModelHeader*>(record->user_word);
    // MODEL_EMPTY is not a native_alloc block and must not reach native_free. Freeing the header
    // frees the whole native view, as both begin at the same address.
    if (header != nullptr && header != &MODEL_EMPTY) native_free(const_cast<ModelHeader*>(header));
    // Pointing back at the empty model means a second call frees nothing and later lookups do not
    // see the freed block.
    record->user_word = reinterpret_cast<intptr_t>(&MODEL_EMPTY);
}

// Null means no record, another tag or no model word set. A refused or released record gives the
// empty model instead, so a non-null result does not prove that loading succeeded.
const ModelHeader* model_of_record(const StreamRecord* record) {
    if (record == nullptr || record->tag != TAG_COBJ || record->user_word == 0) return nullptr;
    return reinterpret_cast<const ModelHeader*>(record->user_word);
}

int model_load_faults(ModelLoadFault fault) {
    // MODEL_FAULT_NONE and values outside the enum give 0 without touching the array.
    return fault > MODEL_FAULT_NONE && fault < MODEL_FAULT_KINDS ? fault_counts[fault] : 0;
}
