// Test writers of terrain payloads in their file layout ("Cptc" maps and
// "Ctil" tile sets), and records that hold them: the record head comes
// from the arena (the loaders free it), the payload stays in the test's
// own exact-size vector so a read past its end is seen by the sanitizer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/stream/record.h"

using PayloadBytes = std::vector<uint8_t>;

// One StreamChunkItem: tag, size (12-byte head included), id word, data.
PayloadBytes chunk_item_bytes(const char (&tag)[5], int32_t id, const PayloadBytes& data);

struct TestCoursePoint {
    int32_t z, x, direction_z, direction_x, half_width;
};

struct TestMap {
    int32_t n = 0;                 // samples per line (z)
    int32_t m = 0;                 // lines (x)
    std::vector<uint8_t> heights;  // m x n, line by line
    std::vector<uint8_t> slots;    // tile slots 0..31
    int32_t origin[3] = {0, 0, 0};
    int32_t levels = 5;
    int32_t tile_ids[32] = {};
    uint32_t point_count = 0;
    int32_t course_base = 0;
    std::vector<TestCoursePoint> points;
    std::vector<int32_t> edges;  // six words a point

    // An n x m map whose heights come from h(x, z) and slots from s(x, z).
    static TestMap from(int32_t n, int32_t m, const std::function<uint8_t(int, int)>& h,
                        const std::function<uint8_t(int, int)>& s);
    PayloadBytes header() const;
    PayloadBytes cells() const;
    PayloadBytes payload() const;
};

// A tile set: for each letter 'A'..'E' a "CCB " (8-bit cel, frame side
// `side`, a square block of 2^level frames a side) and a "PDAT" whose
// frame k texel t is texel(level, k, t); one "PLUT" of `colours` entries.
PayloadBytes tile_set_payload(int side, const std::function<uint8_t(int, int, int)>& texel, int colours = 64);
// The same items one by one, for malformed sets.
PayloadBytes tile_cel_item(int level, int side, int width, int height, int letter = -1);
PayloadBytes tile_pixels_item(int level, const PayloadBytes& pixels, int letter = -1);
PayloadBytes tile_palette_item(int colours);

PayloadBytes concat(std::initializer_list<PayloadBytes> parts);

// The payload of StreamChunkItems with the word after each "PLUT" item's
// head (a count the loaders do not read) set to `word`.
PayloadBytes with_palette_count_word(PayloadBytes payload, uint32_t word);

class TestRecords;
// Reads a kit fixture file under the source folder (per record: tag,
// parameter, payload length, payload) and hands each record on; false when
// the file is missing or a record runs past its end.
bool read_kit_fixture(const char* relative_path,
                      const std::function<void(const char* tag, int32_t parameter, const PayloadBytes& payload)>& each);
// The kit's terrain fixture (tests/render/data/kit_terrain.bin: the demo's
// map and tile sets) through the map and tile loaders, each tile set's
// payload first through `edit` when given; false when the file is missing
// or short.
bool load_kit_terrain(TestRecords& records, const std::function<PayloadBytes(const PayloadBytes&)>& edit = {});

// Records whose payloads live here until cleared.
class TestRecords {
public:
    StreamRecord* make(const char (&tag)[5], int32_t parameter, const PayloadBytes& payload,
                       int32_t expiry = 0x7FFFFFFF, const std::string& unload = "");
    void clear() {
        payloads_.clear();
        scripts_.clear();
    }

private:
    std::deque<PayloadBytes> payloads_;
    std::deque<std::string> scripts_;
};
