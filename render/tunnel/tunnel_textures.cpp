#include "render/tunnel/tunnel_textures.h"

#include "engine/maths/bit.h"
#include "engine/memory/mem.h"
#include "engine/shell/build_settings.h"
#include "engine/stream/chunk.h"
#include "engine/stream/resident.h"
#include "platform/trace.h"
#include "render/image/ccb.h"
#include "render/image/image.h"
#include "render/image/widetex.h"
#include "render/tunnel/path.h"

namespace {

constexpr ChunkTag TAG_CTUT = chunk_tag("Ctut");

// Offsets from the item's first byte.
constexpr uint32_t ITEM_CEL = 16;
constexpr uint32_t ITEM_PIXELS = 12;
constexpr uint32_t ITEM_PALETTE_ENTRIES = 16;  // after the head and a word that is not read
constexpr int LETTER_SHIFT = 24;               // the letter: top byte of the id word

constexpr int32_t LETTER_SHIFTS[TUNNEL_LETTERS] = {0, 0, 1, 2, 3};

// The sets with the native cels they point at and each slot's record. One
// arena block, zeroed.
struct TunnelSets {
    TileCel letter[TUNNEL_TEXTURE_SETS][TUNNEL_LETTERS];
    CelControlBlock cel[TUNNEL_TEXTURE_SETS][TUNNEL_LETTERS];
    StreamRecord* owner[TUNNEL_TEXTURE_SETS];
    uint32_t mask;
};

TunnelSets* sets = nullptr;

struct LetterItems {
    const uint8_t* cel = nullptr;
    const uint8_t* pixels = nullptr;
    uint32_t pixel_bytes = 0;
};

struct SetItems {
    LetterItems letter[TUNNEL_LETTERS];
    const uint8_t* palette = nullptr;
    uint32_t palette_entries = 0;
};

int item_letter(const ChunkItemView& item) {
    const int letter = static_cast<int>(static_cast<uint32_t>(item.id) >> LETTER_SHIFT) - TUNNEL_FIRST_LETTER;
    return letter >= 0 && letter < TUNNEL_LETTERS ? letter : -1;
}

SetItems set_items(const uint8_t* payload, uint32_t length) {
    SetItems found;
    ChunkItemView item;
    for (uint32_t offset = 0; chunk_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.tag == TAG_PLUT) {
            if (item.size < ITEM_PALETTE_ENTRIES) continue;
            // The item's size bounds the palette; its count word is not read.
            found.palette = item.start + ITEM_PALETTE_ENTRIES;  // the last one wins
            found.palette_entries = (item.size - ITEM_PALETTE_ENTRIES) / 2;
            continue;
        }
        const int letter = item_letter(item);
        if (letter < 0) {
            if (item.tag == TAG_CCB || item.tag == TAG_PDAT)
                plat::trace("tunnel", "item of no letter 'A'..'E' skipped");
            continue;
        }
        if (item.tag == TAG_CCB && item.size >= ITEM_CEL + CCB_FILE_BYTES) {
            found.letter[letter].cel = item.start + ITEM_CEL;
        } else if (item.tag == TAG_PDAT) {
            found.letter[letter].pixels = item.start + ITEM_PIXELS;
            found.letter[letter].pixel_bytes = item.size - ITEM_PIXELS;
        }
    }
    return found;
}

bool power_of_two(int32_t v) { return v >= 1 && (v & (v - 1)) == 0; }

// One letter: rows and columns powers of two no larger than the drawing
// takes, a pixel block (the file's width x height, of any shape) that holds
// all its images, and a load step that succeeds.
bool letter_load(int slot, int letter, const SetItems& all, StreamRecord* owner) {
    const LetterItems& items = all.letter[letter];
    if (items.cel == nullptr || items.pixels == nullptr) return false;
    CelControlBlock& cel = sets->cel[slot][letter];
    ccb_read(items.cel, &cel);
    cel.flags = ccb_flags_standard(cel.flags);
    const int32_t rows = ccb_rows(cel);
    const int32_t columns = ccb_columns(cel);
    if (!power_of_two(rows) || !power_of_two(columns) || rows > CEL_MAX_ROWS || columns > CEL_MAX_ROWS ||
        cel.width < 1 || cel.height < 1) {
        plat::trace("tunnel", "letter %c: %d x %d is no texture", TUNNEL_FIRST_LETTER + letter, rows, columns);
        return false;
    }
    const int32_t shift = LETTER_SHIFTS[letter];
    const uint64_t images = uint64_t{2} << shift;
    const uint64_t block = uint64_t(cel.width) * uint64_t(cel.height);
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
    const int32_t log_rows = bit_lowest_index(static_cast<uint32_t>(rows));
    const int32_t log_columns = bit_lowest_index(static_cast<uint32_t>(columns));
    cel.width = log_columns;
    cel.height = log_rows;
    const int32_t wide = build->pixel_bytes == PIXELS_16 ? 1 : 0;
    sets->letter[slot][letter] = {&cel, items.pixels, items.pixel_bytes, shift, log_rows + log_columns + wide};
    return true;
}

void slot_clear(int slot) {
    for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
        sets->letter[slot][letter] = TileCel{};
        sets->cel[slot][letter] = CelControlBlock{};
    }
    sets->owner[slot] = nullptr;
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
    sets = nullptr;
}

int path_alloc_texture_slot() {
    if (sets == nullptr) return TUNNEL_SLOT_NONE;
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
    record->user_word = 0;
    if (sets == nullptr || slot < 0 || slot >= TUNNEL_TEXTURE_SETS || sets->owner[slot] != record) return;
    slot_clear(static_cast<int>(slot));
    sets->mask &= ~(1u << slot);
    path_forget_slot(static_cast<int>(slot));
}

bool path_load_texture_set(const uint8_t* payload, uint32_t length, int slot, StreamRecord* owner) {
    if (sets == nullptr || slot < 0 || slot >= TUNNEL_TEXTURE_SETS) return false;
    slot_clear(slot);
    const SetItems items = set_items(payload, length);
    bool any = false;
    for (int letter = 0; letter < TUNNEL_LETTERS; ++letter) {
        if (letter_load(slot, letter, items, owner)) {
            any = true;
        } else {
            sets->letter[slot][letter] = TileCel{};
            sets->cel[slot][letter] = CelControlBlock{};
        }
    }
    sets->owner[slot] = owner;
    return any;
}

void path_load_textures(StreamRecord* record) {
    if (record == nullptr) return;
    if (resident_list_contains(record) && resident_record_merge(record)) return;
    record->free_callback = nullptr;
    record->user_word = 0;
    if (record->tag == TAG_CTUT) {
        const int slot = path_alloc_texture_slot();
        if (slot == TUNNEL_SLOT_NONE) {
            plat::trace("tunnel", "texture set %d kept without a slot: all %d are taken", record->parameter,
                        TUNNEL_TEXTURE_SETS);
        } else {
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
    const TileCel* t = &sets->letter[slot][letter];
    return t->cel ? t : nullptr;
}

uint32_t tunnel_texture_mask() { return sets ? sets->mask : 0; }

int32_t tunnel_letter_shift(int letter) { return letter >= 0 && letter < TUNNEL_LETTERS ? LETTER_SHIFTS[letter] : 0; }
