// The tile tables: five tables (letters 'A'..'E', detail levels 0..4) of
// 32 tile textures, filled from "Ctil" records. At level a a texture holds
// 4^a square frames, back to back in base-4 path order.
#pragma once

#include <cstdint>

#include "render/image/cel.h"
#include "render/terrain/terrain.h"

struct StreamRecord;

constexpr char TILE_FIRST_LETTER = 'A';

// Takes the tables (zeroed); false when the arena has no room.
bool terrain_tiles_init();
// Gives the tables back; the records that filled them stay resident.
void terrain_tiles_shutdown();

// "Ctil": the record joins the resident list (replacing a resident twin
// at once) and fills the slot of its id, letter by letter; a letter whose
// items are missing or do not pass the checks leaves its entry empty. An
// id that names no slot fills nothing. The slot is emptied again when the
// record is freed.
void terrain_load_tiles(StreamRecord* record);

// The 32 entries of level 0..4; null for another level or before init.
const TileCel* terrain_tile_table(int level);
// The slot of a tile id: the first tile id of the map equal to it, else
// the id itself when it is 0..31; -1 otherwise.
int terrain_tile_slot(int32_t tile_id);
