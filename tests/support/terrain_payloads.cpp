/*
 * Builds terrain payloads in memory and hands them, or the recorded kit ones, to the terrain
 * loaders. The writers nest: put32 lays down words, chunk_item_bytes wraps data in a head, and the
 * map and tile-set functions join such items into a whole payload. TestRecords::make then copies a
 * payload and points an arena record at the copy, so the TestRecords must outlive the use of its
 * records. load_kit_terrain takes the same path with payloads that read_kit_fixture cuts out of a
 * file.
 */
#include "tests/support/terrain_payloads.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/memory/mem.h"
#include "render/terrain/terrain.h"
#include "render/terrain/terrain_tiles.h"

namespace {

// Low byte first by shifting, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void put32(PayloadBytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The letter sits in the top byte of the id word. A negative letter means the level's own, so
// level 2 gives 'C' and 0x43000000; a letter passed in overrides it to make a mismatched item.
int letter_word(int level, int letter) { return (letter < 0 ? 'A' + level : letter) << 24; }

}  // namespace

// The size word counts the tag, itself and the id as well as the data: 3 data bytes give 15. No
// padding follows, so an odd-sized item leaves the next one at an odd offset.
PayloadBytes chunk_item_bytes(const char (&tag)[5], int32_t id, const PayloadBytes& data) {
    PayloadBytes out(tag, tag + 4);
    put32(out, static_cast<uint32_t>(12 + data.size()));
    put32(out, static_cast<uint32_t>(id));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TestMap TestMap::from(int32_t n, int32_t m, const std::function<uint8_t(int, int)>& h,
                      const std::function<uint8_t(int, int)>& s) {
    TestMap map;
    map.n = n;
    map.m = m;
    // z runs fastest, so sample (x, z) lands at index x * n + z: with n = 3, sample (1, 2) is
    // number 5. cells() writes them in this same order.
    for (int x = 0; x < m; ++x) {
        for (int z = 0; z < n; ++z) {
            map.heights.push_back(h(x, z));
            map.slots.push_back(s(x, z));
        }
    }
    for (int i = 0; i < 32; ++i) map.tile_ids[i] = i;
    return map;
}

// 13 words and the 32 tile ids, 180 bytes in all. The count comes from point_count, not from
// points.size(), so a test that adds points sets both, or lets them disagree on purpose.
PayloadBytes TestMap::header() const {
    PayloadBytes out;
    put32(out, static_cast<uint32_t>(n));
    put32(out, static_cast<uint32_t>(m));
    for (int32_t o : origin) put32(out, static_cast<uint32_t>(o));
    put32(out, 0xDEADBEEF);  // the cells address: set at load
    put32(out, 0);
    put32(out, static_cast<uint32_t>(levels));
    put32(out, point_count);
    put32(out, static_cast<uint32_t>(course_base));
    put32(out, 0);
    put32(out, 0xDEADBEEF);  // edges and points: set at load
    put32(out, 0xDEADBEEF);
    for (int32_t id : tile_ids) put32(out, static_cast<uint32_t>(id));
    return out;
}

PayloadBytes TestMap::cells() const {
    PayloadBytes out;
    for (size_t i = 0; i < heights.size(); ++i) {
        out.push_back(heights[i]);
        // The slot takes the upper five bits: slot 3 at index 10 gives 3 << 3 | 2 = 26. A slot
        // above 31 would lose its high bits in the cast.
        out.push_back(static_cast<uint8_t>(slots[i] << 3 | (i & 7)));  // bits 0-2 are not read
    }
    return out;
}

PayloadBytes TestMap::payload() const {
    PayloadBytes out = chunk_item_bytes("tPCH", 0, header());
    const PayloadBytes c = chunk_item_bytes("aPCH", 0, cells());
    out.insert(out.end(), c.begin(), c.end());
    // Either array being filled brings in both items, so an empty one still appears as a bare
    // 12-byte head. With neither, the payload ends after the cells.
    if (!points.empty() || !edges.empty()) {
        PayloadBytes pts, eds;
        for (const TestCoursePoint& p : points) {
            for (int32_t v : {p.z, p.x, p.direction_z, p.direction_x, p.half_width})
                put32(pts, static_cast<uint32_t>(v));
        }
        for (int32_t v : edges) put32(eds, static_cast<uint32_t>(v));
        // An odd-sized item first, so the arrays sit at odd addresses.
        const PayloadBytes pad = chunk_item_bytes("pad!", 0, PayloadBytes(3, 0));
        // The header item is 192 bytes and the cells item is even too, so the 15-byte pad makes
        // the offset odd here; the edges item is a multiple of 4 and keeps it odd for the points.
        const PayloadBytes e = chunk_item_bytes("aPTH", 0, eds);
        const PayloadBytes p = chunk_item_bytes("aPTO", 0, pts);
        for (const PayloadBytes* part : {&pad, &e, &p}) out.insert(out.end(), part->begin(), part->end());
    }
    return out;
}

PayloadBytes tile_cel_item(int level, int side, int width, int height, int letter) {
    PayloadBytes data;
    put32(data, 0);
    uint32_t words[17] = {};
    // Rows are stored less one above bit 6: a side of 32 gives 31 << 6 | 1 = 1985. The side must
    // be at least 1, while width and height go in as given, even when they do not fit the side.
    words[13] = 1u | static_cast<uint32_t>(side - 1) << 6;  // 8-bit, rows = side
    words[14] = static_cast<uint32_t>(side - 1);
    words[15] = static_cast<uint32_t>(width);
    words[16] = static_cast<uint32_t>(height);
    for (uint32_t w : words) put32(data, w);
    return chunk_item_bytes("CCB ", letter_word(level, letter), data);
}

PayloadBytes tile_pixels_item(int level, const PayloadBytes& pixels, int letter) {
    return chunk_item_bytes("PDAT", letter_word(level, letter), pixels);
}

PayloadBytes tile_palette_item(int colours) {
    PayloadBytes data;
    put32(data, static_cast<uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        // Repeats i in the three 5-bit fields of a 15-bit colour, and the low bit keeps all but
        // entry 0 from being zero. Entry 2 is 0x0843; entry 32 is masked to 0x0420 and becomes
        // 0x0421, the same as entry 1.
        const uint16_t c = i == 0 ? 0 : static_cast<uint16_t>((i * 0x0421) & 0x7FFF) | 1;
        data.push_back(static_cast<uint8_t>(c));
        data.push_back(static_cast<uint8_t>(c >> 8));
    }
    return chunk_item_bytes("PLUT", 0, data);
}

PayloadBytes tile_set_payload(int side, const std::function<uint8_t(int, int, int)>& texel, int colours) {
    PayloadBytes out = tile_palette_item(colours);
    for (int level = 0; level < 5; ++level) {
        const int block = side << level;
        const PayloadBytes cel = tile_cel_item(level, side, block, block);
        PayloadBytes pixels;
        // 4^level frames fill the square block exactly: at side 32 and level 2 the block is 128 x
        // 128, and 16 frames of 1024 texels make its 16384 bytes. Texels are stored frame after
        // frame, not row by row across the block.
        for (int frame = 0; frame < (1 << (2 * level)); ++frame) {
            for (int t = 0; t < side * side; ++t) pixels.push_back(texel(level, frame, t));
        }
        const PayloadBytes pdat = tile_pixels_item(level, pixels);
        out.insert(out.end(), cel.begin(), cel.end());
        out.insert(out.end(), pdat.begin(), pdat.end());
    }
    return out;
}

PayloadBytes concat(std::initializer_list<PayloadBytes> parts) {
    PayloadBytes out;
    for (const PayloadBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

StreamRecord* TestRecords::make(const char (&tag)[5], int32_t parameter, const PayloadBytes& payload, int32_t expiry,
                                const std::string& unload) {
    auto* r = static_cast<StreamRecord*>(mem_alloc(sizeof(StreamRecord), MEM_MODE_ARENA));
    std::memset(r, 0, sizeof(StreamRecord));
    // Deques, because push_back leaves the elements already there in place: the payload and script
    // pointers of earlier records stay valid as more are made.
    payloads_.push_back(payload);
    scripts_.push_back(unload);
    r->payload = payloads_.back().data();
    r->payload_length = static_cast<uint32_t>(payloads_.back().size());
    r->tag = chunk_tag(tag);
    r->parameter = parameter;
    r->expiry = expiry;
    r->unload_argument = 1;
    r->unload_script = scripts_.back().empty() ? nullptr : scripts_.back().c_str();
    return r;
}

bool read_kit_fixture(
    const char* relative_path,
    const std::function<void(const char* tag, int32_t parameter, const PayloadBytes& payload)>& each) {
    const std::string path = std::string(BL_SOURCE_DIR "/") + relative_path;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    PayloadBytes bytes(1 << 20);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    size_t pos = 0;
    // The length word counts the payload alone, unlike a chunk item's size. Fewer than 12 bytes
    // left at the end are ignored.
    while (pos + 12 <= bytes.size()) {
        char tag[5] = {};
        std::memcpy(tag, &bytes[pos], 4);
        int32_t parameter;
        uint32_t length;
        std::memcpy(&parameter, &bytes[pos + 4], 4);
        std::memcpy(&length, &bytes[pos + 8], 4);
        pos += 12;
        // Compared with what is left rather than added to pos, so a huge length cannot wrap.
        // Records before the bad one have already been handed on.
        if (length > bytes.size() - pos) return false;
        each(tag, parameter,
             PayloadBytes(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + length)));
        pos += length;
    }
    return true;
}

bool load_kit_terrain(TestRecords& records, const std::function<PayloadBytes(const PayloadBytes&)>& edit) {
    int loaded = 0;
    const bool read = read_kit_fixture(
        "tests/render/data/kit_terrain.bin", [&](const char* tag, int32_t parameter, const PayloadBytes& payload) {
            if (std::strcmp(tag, "Cptc") == 0) {
                terrain_load_map(records.make("Cptc", parameter, payload));
            } else {
                terrain_load_tiles(records.make("Ctil", parameter, edit ? edit(payload) : payload));
            }
            ++loaded;
        });
    // All six records must have reached a loader; a fixture with fewer or more counts as a
    // failure.
    return read && loaded == 6;
}

PayloadBytes with_palette_count_word(PayloadBytes payload, uint32_t word) {
    size_t at = 0;
    while (at + 16 <= payload.size()) {
        uint32_t size;
        std::memcpy(&size, &payload[at + 4], 4);
        // A size below the 12-byte head would stall the walk or make it creep, and one past the
        // end would leave the payload; both stop it, with the counts set so far kept.
        if (size < 12 || size > payload.size() - at) break;
        if (std::memcmp(&payload[at], "PLUT", 4) == 0 && size >= 16) std::memcpy(&payload[at + 12], &word, 4);
        at += size;
    }
    return payload;
}
