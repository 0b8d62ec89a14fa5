// The "Cobj" loader: a model record's payload of tagged items (header,
// per-frame vertex, normal and sprite-size lists, faces, materials, face
// orders, colour lists and texture cels, referring to one another by index
// numbers 0..107) becomes a checked native view (model.h), built in one
// native block beside the record (engine/memory/native.h: no arena block,
// as the file's model is linked in place), which stays resident and
// read-only.
//
// A payload that fails a check gives the empty model (MODEL_EMPTY): the
// record still stays resident, so its scripts run on time and later
// acquires of its id still work; the fault is counted.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

struct CelControlBlock;
struct ModelHeader;

constexpr int MODEL_INDEX_SLOTS = 108;  // item indices 0..107, every tag

constexpr ChunkTag TAG_COBJ = chunk_tag("Cobj");
constexpr ChunkTag TAG_3DGI = chunk_tag("3DGI");
constexpr ChunkTag TAG_3DQL = chunk_tag("3DQL");
constexpr ChunkTag TAG_3DTL = chunk_tag("3DTL");
constexpr ChunkTag TAG_3DRA = chunk_tag("3DRA");
constexpr ChunkTag TAG_3DVL = chunk_tag("3DVL");
constexpr ChunkTag TAG_3DNL = chunk_tag("3DNL");
constexpr ChunkTag TAG_3DRL = chunk_tag("3DRL");
constexpr ChunkTag TAG_3DOR = chunk_tag("3DOR");
constexpr ChunkTag TAG_3DCL = chunk_tag("3DCL");
constexpr ChunkTag TAG_3DCB = chunk_tag("3DCB");
constexpr ChunkTag TAG_3DPL = chunk_tag("3DPL");
constexpr ChunkTag TAG_3DPD = chunk_tag("3DPD");
constexpr ChunkTag TAG_3DRF = chunk_tag("3DRF");

enum ModelLoadFault : int {
    MODEL_FAULT_NONE = 0,
    MODEL_FAULT_ITEM_SIZE,   // an item head or size that does not fit, a body too short for its kind
    MODEL_FAULT_INDEX,       // an item index or a reference of 108 or more
    MODEL_FAULT_MISSING,     // no "3DGI", "3DQL", "3DTL" or "3DRA"; a header list or a list entry missing
    MODEL_FAULT_LIST_TAG,    // a reference list of another tag than its use needs
    MODEL_FAULT_COUNT,       // a count above 256 or past its item, a vertex list without its centre
    MODEL_FAULT_FRAMES,      // no frame, or a per-frame list or the radii shorter than the frames
    MODEL_FAULT_FACE,        // a face, normal, vertex, size or material index outside its list
    MODEL_FAULT_SHADE_MODE,  // a stored shade mode above 9
    MODEL_FAULT_CEL,         // a cel without a texel or larger than 512 either way
    MODEL_FAULT_LOD_LISTS,   // a multi-level texture's palette or texel list shorter than its cels
    MODEL_FAULT_NO_MEMORY,   // no memory for the native view
    MODEL_FAULT_KINDS
};

// Start-up, after render_init_buffers: clears the index tables and the
// fault counts (the tables are the loader's own; capacities above the work
// buffers' are not needed by it).
void model_tables_setup(int vertex_capacity, int normal_capacity);

// The dispatcher's handler of "Cobj": merges a duplicate into its resident
// twin, else links the payload and keeps the record resident.
void model_chunk_load(StreamRecord* record);
// The record's release callback: gives back the native view when the
// record's memory goes (at its free, or at the last release of a held one),
// so instances drawing an expired model still find it whole.
void model_chunk_free(StreamRecord* record);

// The loaded model of a "Cobj" record (MODEL_EMPTY for one that failed its
// checks); null for null or any other record.
const ModelHeader* model_of_record(const StreamRecord* record);

// How many loads ended in this fault since model_tables_setup.
int model_load_faults(ModelLoadFault fault);

// --- the steps (tests call them) -------------------------------------------

// Files every item by tag and index (after clearing the tables: nothing of
// an earlier load is seen) and prepares each texel block for display with
// the cel and palette met last before it.
ModelLoadFault model_items_scan(const uint8_t* payload, uint32_t length, StreamRecord* owner);
// Scans, checks and builds the native view; null with the fault set when a
// check fails. The view is one native block (native_free gives it back).
const ModelHeader* model_link(const uint8_t* payload, uint32_t length, StreamRecord* owner, ModelLoadFault* fault);
// A cel's sizes become the index of their lowest set bit, the log2 every
// cel drawer expects: a size that is no power of two is drawn as the
// power of two below it that divides it, so the drawn texels all lie
// within the cel's own.
void model_widen_textures(CelControlBlock* cel);
// The 96 entries of the shading ramp from colour A to colour B.
void model_build_ramp(uint16_t colour_a, uint16_t colour_b, uint16_t* ramp);
// The stored shade mode (word 0 bits 8-11, 0..9) remapped in place; false
// for a stored mode above 9.
bool model_remap_shade_mode(uint32_t* word0);
