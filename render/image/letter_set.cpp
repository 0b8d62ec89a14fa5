#include "render/image/letter_set.h"

#include "engine/stream/chunk.h"
#include "render/image/ccb.h"
#include "render/image/image.h"

namespace {

// Offsets from the item's first byte.
constexpr uint32_t ITEM_CEL = 16;  // after the head and one word
constexpr uint32_t ITEM_PIXELS = 12;
constexpr uint32_t ITEM_PALETTE_ENTRIES = 16;  // after the head and a word that is not read
constexpr int LETTER_SHIFT = 24;               // the letter: top byte of the id word

// The letter index of an item, or -1 for a byte outside 'A'..'E'.
int item_letter(const ChunkItemView& item) {
    const int letter = static_cast<int>(static_cast<uint32_t>(item.id) >> LETTER_SHIFT) - LETTER_SET_FIRST_LETTER;
    return letter >= 0 && letter < LETTER_SET_LETTERS ? letter : -1;
}

}  // namespace

LetterSetItems letter_set_find_items(const uint8_t* payload, uint32_t length) {
    LetterSetItems found;
    ChunkItemView item;
    for (uint32_t offset = 0; chunk_item_at(payload, length, offset, &item); offset += item.size) {
        if (item.tag == TAG_PLUT) {
            if (item.size < ITEM_PALETTE_ENTRIES) continue;
            // The item's size bounds the palette; its count word is not read.
            found.palette = item.start + ITEM_PALETTE_ENTRIES;
            found.palette_entries = (item.size - ITEM_PALETTE_ENTRIES) / 2;
            continue;
        }
        const int letter = item_letter(item);
        if (letter < 0) {
            if (item.tag == TAG_CCB || item.tag == TAG_PDAT) ++found.unlettered;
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

bool letter_set_side_valid(int32_t side) { return side >= 1 && side <= CEL_MAX_ROWS && (side & (side - 1)) == 0; }
