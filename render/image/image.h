// Image payloads: a "CCB " item (a word, then the 68-byte cel), "PDAT"
// pixel blocks (one per animation frame), a "PLUT" palette (a count word,
// then Colour555 entries) and, when animated, an "ANIM" item (two words,
// the frame count, the frame period). The readers build the native cel in
// place of the file's address words, which stay as they are.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

struct CelControlBlock;

constexpr ChunkTag TAG_CCB = chunk_tag("CCB ");
constexpr ChunkTag TAG_PDAT = chunk_tag("PDAT");
constexpr ChunkTag TAG_PLUT = chunk_tag("PLUT");
constexpr ChunkTag TAG_ANIM = chunk_tag("ANIM");

constexpr uint32_t CCB_ITEM_CEL_OFFSET = 12;
constexpr uint32_t PLUT_ITEM_ENTRIES_OFFSET = 12;
constexpr uint32_t ANIM_ITEM_FRAME_COUNT = 16;
constexpr uint32_t ANIM_ITEM_PERIOD = 20;
constexpr uint32_t ANIM_ITEM_BYTES = 24;
constexpr int32_t CEL_MAX_COLUMNS = 512;
constexpr int32_t CEL_MAX_ROWS = 512;

// The last "CCB " item's cel (flags through ccb_flags_absolute) with the
// last "PDAT" body as its pixels and the last "PLUT" entries as its
// palette (none when missing). 0 when the payload has no whole "CCB ".
int image_find_chunks(const uint8_t* payload, uint32_t length, CelControlBlock* cel);

// As image_find_chunks, with the n-th "PDAT" body (n from 1; none when
// there are fewer or n < 1) into cel when cel is given. With an "ANIM"
// item its frame count and (if period is given) its period are written;
// without one both are left as they are. Nothing in the payload changes.
int image_find_frame(const uint8_t* payload, uint32_t length, int32_t n, CelControlBlock* cel, int32_t* frame_count,
                     int32_t* period);

// The number of "PDAT" items.
int32_t image_count_frames(const uint8_t* payload, uint32_t length);

// Width and height pixel counts of a loaded image: powers of two, at most
// 512 each.
bool image_size_valid(int32_t width, int32_t height);
