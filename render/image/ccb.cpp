/*
 * Turns the 68-byte cel of a file into the native record and decodes its packed fields. ccb_read
 * assembles the words and copies them over except the two address words, so pixels and palette
 * stay null until the caller fills them in. The accessors read that record without changing it,
 * and the flag helpers return a new value that the caller has to store.
 */
#include "render/image/ccb.h"

#include <cstring>

namespace {

constexpr uint32_t CCB_STANDARD_CLEAR = 0x40000000u | 0x00100000u | 0x00010000u | 0x8000u;
// These bits include 0x20, CCB_FLAG_OPAQUE, so standard flags make the polygon path draw texel 0.
constexpr uint32_t CCB_STANDARD_SET = 0x00080000u | 0x00020000u | 0x4000u | 0x20u | 0x10u;
constexpr uint32_t CCB_ROWS_MASK = 0x7FC0;
constexpr int CCB_ROWS_SHIFT = 6;
constexpr uint32_t CCB_COLUMNS_MASK = 0x3FF;

// Joined byte by byte, so the file bytes may lie at any alignment.
uint32_t word_at(const uint8_t* bytes, int index) {
    const uint8_t* p = bytes + 4 * index;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void ccb_read(const uint8_t* bytes, CelControlBlock* out) {
    CelControlBlockFile file;
    uint32_t words[CCB_FILE_BYTES / 4];
    for (int i = 0; i < static_cast<int>(CCB_FILE_BYTES / 4); ++i) words[i] = word_at(bytes, i);
    std::memcpy(&file, words, sizeof(file));
    *out = CelControlBlock{};
    out->flags = file.flags;
    out->next = file.next;
    out->x = file.x;
    out->y = file.y;
    out->column_step_x = file.column_step_x;
    out->column_step_y = file.column_step_y;
    out->row_step_x = file.row_step_x;
    out->row_step_y = file.row_step_y;
    out->second_step_x = file.second_step_x;
    out->second_step_y = file.second_step_y;
    out->mix = file.mix;
    out->format = file.format;
    out->columns = file.columns;
    out->width = file.width;
    out->height = file.height;
}

uint32_t ccb_flags_absolute(uint32_t flags) { return flags | CCB_FLAGS_ABSOLUTE; }

uint32_t ccb_flags_standard(uint32_t flags) { return (flags & ~CCB_STANDARD_CLEAR) | CCB_STANDARD_SET; }

// The field holds rows - 1: format 0x56 masks to 0x40, shifts down to 1 and gives 2 rows.
int32_t ccb_rows(const CelControlBlock& cel) {
    return static_cast<int32_t>(((cel.format & CCB_ROWS_MASK) >> CCB_ROWS_SHIFT) + 1);
}

int32_t ccb_columns(const CelControlBlock& cel) { return static_cast<int32_t>((cel.columns & CCB_COLUMNS_MASK) + 1); }

bool ccb_is_16bit(const CelControlBlock& cel) { return (cel.format & CCB_FORMAT_MASK) == CCB_FORMAT_16BIT; }

uint16_t ccb_palette_entry(const CelControlBlock& cel, uint32_t i) {
    if (cel.palette == nullptr || i >= cel.palette_entries) return 0;
    return static_cast<uint16_t>((cel.palette[2 * i] | cel.palette[2 * i + 1] << 8) & 0x7FFF);
}
