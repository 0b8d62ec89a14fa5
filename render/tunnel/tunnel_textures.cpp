/*
 * Turns resident "Ctut" records into letter textures that the tunnel can draw. path_load_textures
 * takes a slot, has path_load_texture_set check and prepare each letter, then ties record and slot
 * together: the record's user word holds slot + 1 and the slot's owner is the record.
 * path_free_texture_slot undoes this, and does so only while both links agree. Everything lives in
 * the one block behind sets, so tunnel_textures_init must come first; until then no slot can be
 * taken and records are kept without a texture set.
 */
#include "render/tunnel/tunnel_textures.h"

#include "engine/build/build_settings.h"
#include "engine/maths/bit.h"
#include "engine/memory/mem.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/letter_set.h"
#include "render/image/widetex.h"
#include "render/tunnel/path.h"

namespace {

constexpr ChunkTag TAG_CTUT = chunk_tag("Ctut");

// Letter indexes go to the letter set functions and tables unchanged, so both sides must agree on
// the count and on which letter is index 0.
static_assert(TUNNEL_LETTERS == LETTER_SET_LETTERS && TUNNEL_FIRST_LETTER == LETTER_SET_FIRST_LETTER);

constexpr int32_t LETTER_SHIFTS[TUNNEL_LETTERS] = {0, 0, 1, 2, 3};

// The sets with the native cels they point at and each slot's record, and
// the mask of slots in use. One arena block, zeroed.
struct TunnelSets {
    LetterSetTables<TUNNEL_TEXTURE_SETS> letters;
    // Bit n is set while slot n is taken, even if none of its letters loaded.
    uint32_t mask;
};

// Null before init and after shutdown; the functions that reach the tables from outside test it
// first.
TunnelSets* sets = nullptr;

LetterSetItems set_items(const uint8_t* payload, uint32_t length) {
    const LetterSetItems found = letter_set_find_items(payload, length);
    for (int i = 0; i < found.unlettered; ++i) plat::trace("tunnel", "item of no letter 'A'..'E' skipped");
    return found;
}

// One letter: rows and columns powers of two no larger than the drawing
// takes, a pixel block (the file's width x height, of any shape) that holds
// all its images, and a load step that succeeds.
bool letter_load(int slot, int letter, const LetterSetItems& all, StreamRecord* owner) {
    const LetterItems& items = all.letter[letter];
    if (items.cel == nullptr || items.pixels == nullptr) return false;
    // This is the table's own cel, so a letter that fails a later check leaves it half filled;
    // path_load_texture_set then clears it. The tile keeps this address, so the cel must not be a
    // local copy.
    CelControlBlock& cel = sets->letters.cel[letter][slot];
    ccb_read(items.cel, &cel);
    cel.flags = ccb_flags_standard(cel.flags);
    const int32_t rows = ccb_rows(cel);
    const int32_t columns = ccb_columns(cel);
    // Width and height are still the size of the file's pixel block here, while rows and columns
    // are the size of one image. They must be at least 1 before the unsigned casts below, where a
    // negative side would turn into a huge one.
    if (!letter_set_side_valid(rows) || !letter_set_side_valid(columns) || cel.width < 1 || cel.height < 1) {
        plat::trace("tunnel", "letter %c: %d x %d is no texture", TUNNEL_FIRST_LETTER + letter, rows, columns);
        return false;
    }
    const int32_t shift = LETTER_SHIFTS[letter];
    const uint64_t images = uint64_t{2} << shift;
    const uint64_t block = uint64_t(cel.width) * uint64_t(cel.height);
    // For 'C' the shift is 1, so images is 4; with 32 x 32 images the block needs at least 4096
    // texels, which 64 x 64 or 32 x 128 both give. The 64-bit type of images keeps these products
    // from being cut to 32 bits.
    if (block < images * uint64_t(rows) * uint64_t(columns) || block > images * CEL_MAX_ROWS * CEL_MAX_ROWS) {
        plat::trace("tunnel", "letter %c: a block of %llu texels for %llu images", TUNNEL_FIRST_LETTER + letter,
                    static_cast<unsigned long long>(block), static_cast<unsigned long long>(images));
        return false;
    }
    cel.palette = all.palette;
    cel.palette_entries = all.palette_entries;
    cel.pixels = items.pixels;
    cel.pixel_bytes = items.pixel_bytes;
    if (!cel_prepare_block_for_display(cel, all.palette, all.palette_entries, items.pixels, items.pixel_bytes,
                                       static_cast<uint32_t>(block), owner)) {
        return false;
    }
    // A power of two has a single bit set, so its lowest set bit is its log2: 32 gives 5.
    const int32_t log_rows = bit_lowest_index(static_cast<uint32_t>(rows));
    const int32_t log_columns = bit_lowest_index(static_cast<uint32_t>(columns));
    // The sides are replaced last, since the block size above is computed from the file's width
    // and height.
    cel.width = log_columns;
    cel.height = log_rows;
    const int32_t wide = build->pixel_bytes == PIXELS_16 ? 1 : 0;
    // A 32 x 32 image gives 5 + 5 = 10, or 1024 bytes at one byte a texel, and 11, or 2048 bytes,
    // when drawn from 16-bit copies.
    sets->letters.tile[letter][slot] = {.cel = &cel,
                                        .pixels = items.pixels,
                                        .pixel_bytes = items.pixel_bytes,
                                        .shift = shift,
                                        .frame_shift = log_rows + log_columns + wide};
    return true;
}

}  // namespace

bool tunnel_textures_init() {
    sets = static_cast<TunnelSets*>(mem_alloc(sizeof(TunnelSets), MEM_MODE_ARENA));
    if (sets == nullptr) return false;
    *sets = TunnelSets{};
    return true;
}

void tunnel_textures_shutdown() {
    mem_free(sets);
    // With the pointer null, a record freed after this point returns early from
    // path_free_texture_slot instead of touching the released block.
    sets = nullptr;
}

int path_alloc_texture_slot() {
    if (sets == nullptr) return TUNNEL_SLOT_NONE;
    // With slots 0, 1 and 3 taken (mask 0xB) this answers 2. The slot has no owner until
    // path_load_texture_set runs.
    for (int slot = 0; slot < TUNNEL_TEXTURE_SETS; ++slot) {
        if ((sets->mask & (1u << slot)) == 0) {
            sets->mask |= 1u << slot;
            return slot;
        }
    }
    return TUNNEL_SLOT_NONE;
}

void path_free_texture_slot(StreamRecord* record) {
    const intptr_t slot = record->user_word - 1;
    // Cleared before any test, so a second call for the same record computes slot -1 and returns.
    record->user_word = 0;
    // The owner test keeps a record from emptying a slot that has since been filled for another
    // one.
    if (sets == nullptr || slot < 0 || slot >= TUNNEL_TEXTURE_SETS || sets->letters.owner[slot] != record) return;
    letter_set_clear_slot(&sets->letters, static_cast<int>(slot));
    sets->mask &= ~(1u << slot);
    path_forget_slot(static_cast<int>(slot));
}

bool path_load_texture_set(const uint8_t* payload, uint32_t length, int slot, StreamRecord* owner) {
    if (sets == nullptr || slot < 0 || slot >= TUNNEL_TEXTURE_SETS) return false;
    // Emptied first, or a letter missing from this payload would keep its texture from the earlier
    // set.
    letter_set_clear_slot(&sets->letters, slot);
    const LetterSetItems items = set_items(payload, length);
    bool any = false;
    for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
        if (letter_load(slot, letter, items, owner)) {
            any = true;
        } else {
            letter_set_clear_letter(&sets->letters, slot, letter);
        }
    }
    // Set even when no letter loaded, because path_free_texture_slot releases the slot only for
    // its owner.
    sets->letters.owner[slot] = owner;
    return any;
}

void path_load_textures(StreamRecord* record) {
    if (record == nullptr) return;
    // A record that is resident but does not merge goes on and is appended like a new one.
    if (resident_list_contains(record) && resident_record_merge(record)) return;
    // Reset before the tag test, so a record that ends up without a slot has no callback and no
    // stale slot number.
    record->free_callback = nullptr;
    record->user_word = 0;
    if (record->tag == TAG_CTUT) {
        const int slot = path_alloc_texture_slot();
        if (slot == TUNNEL_SLOT_NONE) {
            plat::trace("tunnel", "texture set %d kept without a slot: all %d are taken", record->parameter,
                        TUNNEL_TEXTURE_SETS);
        } else {
            // The result is not used: a set with no usable letter still holds its slot until its
            // record is freed.
            path_load_texture_set(record->payload, record->payload_length, slot, record);
            record->user_word = slot + 1;
            record->free_callback = path_free_texture_slot;
        }
    }
    resident_list_append(record);
}

const TileCel* tunnel_texture(int slot, int letter) {
    if (sets == nullptr || slot < 0 || slot >= TUNNEL_TEXTURE_SETS || letter < 0 || letter >= TUNNEL_LETTERS) {
        return nullptr;
    }
    const TileCel* t = &sets->letters.tile[letter][slot];
    // The cel pointer marks a filled letter, as letter_load writes the tile only after each check
    // has passed.
    return t->cel ? t : nullptr;
}

uint32_t tunnel_texture_mask() { return sets ? sets->mask : 0; }

int32_t tunnel_letter_shift(int letter) { return letter >= 0 && letter < TUNNEL_LETTERS ? LETTER_SHIFTS[letter] : 0; }
