#include "render/terrain/terrain_tiles.h"

#include "engine/build/build_settings.h"
#include "engine/maths/bit.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/letter_set.h"
#include "render/image/widetex.h"

namespace {

static_assert(TERRAIN_LEVELS == LETTER_SET_LETTERS && TILE_FIRST_LETTER == LETTER_SET_FIRST_LETTER);

// The tile tables of the five levels with the native cels they point at
// and, per slot, the record that filled it. One arena block, zeroed.
using TileTables = LetterSetTables<TILE_SLOTS>;

TileTables* tables = nullptr;

// The most frames a letter holds (256) of the largest side (512 rows).
constexpr uint64_t TILE_BLOCK_MAX_TEXELS = uint64_t{256} * CEL_MAX_ROWS * CEL_MAX_ROWS;

int32_t frame_shift_for(int32_t shift) { return build->pixel_bytes == PIXELS_16 ? 2 * shift + 1 : 2 * shift; }

// Traces a letter whose items are there but fail their checks.
bool letter_refused(const StreamRecord* record, int level, const char* why) {
    plat::trace("terrain", "tile set \"Ctil\" %d letter %c refused: %s", static_cast<int>(record->parameter),
                TILE_FIRST_LETTER + level, why);
    return false;
}

// One letter's entry: a square frame side that is a power of two, a pixel
// block (width x height pixels, of any shape) that holds all 4^level
// frames, and a load step that succeeds. False leaves the entry as it was (empty).
bool letter_load(int level, int slot, const LetterItems& items, const LetterSetItems& all, StreamRecord* record) {
    if (items.cel == nullptr && items.pixels == nullptr) return false;
    if (items.cel == nullptr) return letter_refused(record, level, "pixels without a cel");
    if (items.pixels == nullptr) return letter_refused(record, level, "a cel without pixels");
    CelControlBlock& cel = tables->cel[level][slot];
    ccb_read(items.cel, &cel);
    cel.flags = ccb_flags_standard(cel.flags);
    const int32_t rows = ccb_rows(cel);
    if (!letter_set_side_valid(rows) || cel.width < 1 || cel.height < 1) {
        return letter_refused(record, level, "a frame side that is not a power of two up to 512");
    }
    const int32_t shift = bit_lowest_index(static_cast<uint32_t>(rows));
    const uint64_t frame_texels = uint64_t{1} << (2 * shift);
    const uint64_t frames = uint64_t{1} << (2 * level);
    // The block is any shape that holds the frames: only its size counts.
    const uint64_t block = uint64_t(cel.width) * uint64_t(cel.height);
    if (block < frames * frame_texels || block > TILE_BLOCK_MAX_TEXELS) {
        return letter_refused(record, level, "a pixel block that does not hold its frames");
    }
    cel.palette = all.palette;
    cel.palette_entries = all.palette_entries;
    cel.pixels = items.pixels;
    cel.pixel_bytes = items.pixel_bytes;
    if (!cel_prepare_block_for_display(cel, all.palette, all.palette_entries, items.pixels, items.pixel_bytes,
                                       static_cast<uint32_t>(block), record)) {
        return letter_refused(record, level, "its pixels could not be made ready for display");
    }
    tables->tile[level][slot] = {.cel = &cel,
                                 .pixels = items.pixels,
                                 .pixel_bytes = items.pixel_bytes,
                                 .shift = shift,
                                 .frame_shift = frame_shift_for(shift)};
    return true;
}

// The free callback of a "Ctil" record: its slot goes empty unless a later
// record has filled it since.
void tiles_release(StreamRecord* record) {
    const intptr_t slot = record->user_word - 1;
    record->user_word = 0;
    if (tables == nullptr || slot < 0 || slot >= TILE_SLOTS || tables->owner[slot] != record) return;
    letter_set_clear_slot(tables, static_cast<int>(slot));
}

// A resident record of the same id goes at once, with its slot.
void twin_free(StreamRecord* record) {
    if (!resident_list_contains(record)) return;
    StreamRecord* twin = resident_list_acquire(record->tag, record->parameter);
    resident_record_free(twin);
    resident_record_release(twin);
}

}  // namespace

bool terrain_tiles_init() {
    tables = static_cast<TileTables*>(mem_alloc(sizeof(TileTables), MEM_MODE_ARENA));
    if (tables == nullptr) return false;
    *tables = TileTables{};
    return true;
}

void terrain_tiles_shutdown() {
    mem_free(tables);
    tables = nullptr;
}

int terrain_tile_slot(int32_t tile_id) {
    if (const int32_t* ids = terrain_tile_ids()) {
        for (int i = 0; i < TILE_SLOTS; ++i) {
            if (ids[i] == tile_id) return i;
        }
    }
    return tile_id >= 0 && tile_id < TILE_SLOTS ? tile_id : -1;
}

void terrain_load_tiles(StreamRecord* record) {
    if (record == nullptr) return;
    twin_free(record);
    record->free_callback = nullptr;
    record->user_word = 0;
    const int slot = terrain_tile_slot(record->parameter);
    resident_list_append(record);
    if (slot < 0)
        plat::trace("terrain", "tile set \"Ctil\" %d refused: no slot for its id", static_cast<int>(record->parameter));
    if (slot < 0 || tables == nullptr) return;
    letter_set_clear_slot(tables, slot);
    const LetterSetItems items = letter_set_find_items(record->payload, record->payload_length);
    bool any = false;
    for (int level = 0; level < TERRAIN_LEVELS; ++level) {
        if (letter_load(level, slot, items.letter[level], items, record)) {
            any = true;
        } else {
            letter_set_clear_letter(tables, slot, level);
        }
    }
    if (!any) {
        plat::trace("terrain", "tile set \"Ctil\" %d refused: no letter loads", static_cast<int>(record->parameter));
        return;
    }
    tables->owner[slot] = record;
    record->user_word = slot + 1;
    record->free_callback = tiles_release;
}

const TileCel* terrain_tile_table(int level) {
    if (tables == nullptr || level < 0 || level >= TERRAIN_LEVELS) return nullptr;
    return tables->tile[level];
}
