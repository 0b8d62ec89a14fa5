// Letter sets: payloads of five textures lettered 'A'..'E' (the top byte
// of each item's id word), a "CCB " and a "PDAT" item a letter, and one
// "PLUT" palette for all five. The terrain's tile sets and the tunnel's
// texture sets both arrive so, and both keep their loaded letters in
// LetterSetTables.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"
#include "render/image/cel.h"

constexpr int LETTER_SET_LETTERS = 5;
constexpr char LETTER_SET_FIRST_LETTER = 'A';

// The items of one letter, as found (nothing checked but the cel's length).
struct LetterItems {
    const uint8_t* cel = nullptr;  // the 68 file bytes of the last whole "CCB "
    const uint8_t* pixels = nullptr;
    uint32_t pixel_bytes = 0;
};

struct LetterSetItems {
    LetterItems letter[LETTER_SET_LETTERS];
    const uint8_t* palette = nullptr;  // the last "PLUT" item's entries
    uint32_t palette_entries = 0;
    int unlettered = 0;  // "CCB " and "PDAT" items of no letter, skipped
};

// One walk of the payload: for each letter its last whole "CCB " and its
// last "PDAT", and the last "PLUT" long enough for its head and count word.
LetterSetItems letter_set_find_items(const uint8_t* payload, uint32_t length);

// A texture side the drawers take: a power of two, 1..CEL_MAX_ROWS.
bool letter_set_side_valid(int32_t side);

// Every letter's entry of SLOTS slots, by letter, and the record that
// filled each slot. Letter-major, so one letter's row of slots lies
// together (the terrain hands a whole row to the drawers).
template <int SLOTS>
struct LetterSetTables {
    TileCel tile[LETTER_SET_LETTERS][SLOTS];
    CelControlBlock cel[LETTER_SET_LETTERS][SLOTS];
    StreamRecord* owner[SLOTS];
};

// Empties one letter's entry of a slot.
template <int SLOTS>
void letter_set_clear_letter(LetterSetTables<SLOTS>* tables, int slot, int letter) {
    tables->tile[letter][slot] = TileCel{};
    tables->cel[letter][slot] = CelControlBlock{};
}

// Empties a slot: every letter, and its owner.
template <int SLOTS>
void letter_set_clear_slot(LetterSetTables<SLOTS>* tables, int slot) {
    for (int letter = 0; letter < LETTER_SET_LETTERS; ++letter) letter_set_clear_letter(tables, slot, letter);
    tables->owner[slot] = nullptr;
}
