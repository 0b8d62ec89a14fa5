// Payloads for the cockpit's and the monitor's tests, in their file
// layouts: image items ("CCB ", "PDAT", "ANIM"), run-coded sprites of
// solid rectangles, hand-made monitor clips and the clip file around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/mission_fixture.h"

// An image item: tag, size (its 8 head bytes included), body.
Bytes image_item(const char (&tag)[5], const Bytes& body);
// "CCB ": a word, then the 68-byte cel with these pixel counts (16-bit).
Bytes ccb_item(int32_t width, int32_t height);
Bytes anim_item(int32_t frames);

struct SpriteRect {
    int width;  // pixels a row, in repeat runs of at most 64
    int rows;   // at most 255
    uint16_t colour;
    int skip = 0;  // transparent pixels before each row's colour
};
// SpriteData: current frame 0, the offset table, one frame per rectangle.
Bytes sprite_bytes(const std::vector<SpriteRect>& frames);
// A sprite picture payload: "CCB " (width x height) and one "PDAT".
Bytes sprite_payload(int32_t width, int32_t height, const std::vector<SpriteRect>& frames);

// Monitor clips: a head, then chunks.
struct ClipWriter {
    Bytes bytes;
    ClipWriter(uint32_t pictures, uint32_t sounds, uint32_t chunks);
    // A key frame of one colour.
    ClipWriter& picture(uint16_t colour);
    // 1470 bytes of one value and the 2 dropped ones.
    ClipWriter& sound(uint8_t value);
    ClipWriter& chunk(const char* tag, const Bytes& body, int64_t length = -1);
    ClipWriter& end();
};

// The index and each clip padded to whole blocks, clip k at entry k.
Bytes clip_file(const std::vector<Bytes>& clips);
// A fixture file of the source tree (tests/...), empty when missing.
Bytes read_source_file(const std::string& path);
