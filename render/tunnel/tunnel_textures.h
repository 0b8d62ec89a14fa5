// The tunnel texture sets: 16 slots of five letters 'A'..'E', filled from
// "Ctut" records, and the "Cmap" path records kept resident.
//
// A letter's pixel block holds 2^(shift + 1) images of rows x columns
// texels (2, 2, 4, 8 and 16 for 'A'..'E'); its cel's width and height
// become log2(columns) and log2(rows), and its frame shift is log2 of one
// image's bytes as drawn (+1 in the programs that draw widened 16-bit
// copies). A letter that is missing or fails a check stays empty and draws
// nothing.
#pragma once

#include <cstdint>

#include "render/image/cel.h"

struct StreamRecord;

constexpr int TUNNEL_LETTERS = 5;
constexpr char TUNNEL_FIRST_LETTER = 'A';
constexpr int TUNNEL_SLOT_NONE = -1;

// Takes the sets (zeroed, every slot free); false without room.
bool tunnel_textures_init();
void tunnel_textures_shutdown();

// The handler of "Ctut" and "Cmap" records: a record whose twin is
// resident merges into it; else it joins the resident list, a "Ctut" one
// filling the lowest free slot (none when all 16 are taken: the record is
// kept without a set). Its user word is then slot + 1 (0: no set).
void path_load_textures(StreamRecord* record);
// Fills the five letters of a set from a "Ctut" payload; the letters that
// fail stay empty. False when none loaded.
bool path_load_texture_set(const uint8_t* payload, uint32_t length, int slot, StreamRecord* owner);
// The lowest free slot, now taken, or TUNNEL_SLOT_NONE.
int path_alloc_texture_slot();
// The free callback of a "Ctut" record: its slot empties while it owns it
// and no path entry names it any more.
void path_free_texture_slot(StreamRecord* record);

// Letter 0..4 of slot 0..15; null outside them, for a free slot or an
// empty letter.
const TileCel* tunnel_texture(int slot, int letter);
uint32_t tunnel_texture_mask();
// The shift of a letter: 0, 0, 1, 2, 3.
int32_t tunnel_letter_shift(int letter);
