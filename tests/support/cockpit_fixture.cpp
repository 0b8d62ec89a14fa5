/*
 * Builds test payloads by appending little-endian words and bytes to growing buffers. A sprite
 * payload is nested: rectangles become run-coded frames, sprite_bytes puts an offset table before
 * them, and image_item wraps the result to follow the "CCB " item. ClipWriter works in file order
 * instead: its constructor writes the head, each call appends a chunk to the same buffer, and
 * end() belongs last. The counts in that head are the caller's and are not updated by later
 * chunks. clip_file takes such finished buffers and places them behind an index.
 */
#include "tests/support/cockpit_fixture.h"

#include <cstdio>

namespace {

// The top two bits of a run byte tell its kind and the low six hold the length less one, so a run
// covers 1 to 64 pixels.
constexpr uint8_t RUN_SKIP = 0x80;
constexpr uint8_t RUN_REPEAT = 0xC0;
constexpr int RUN_MAX = 64;

void put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

Bytes sprite_frame(const SpriteRect& r) {
    Bytes f = {static_cast<uint8_t>(r.rows)};
    for (int y = 0; y < r.rows; ++y) {
        // A skip of 70 becomes two runs, 0xBF for 64 pixels and 0x85 for the other 6.
        for (int left = r.skip; left > 0; left -= RUN_MAX)
            f.push_back(static_cast<uint8_t>(RUN_SKIP | ((left < RUN_MAX ? left : RUN_MAX) - 1)));
        for (int left = r.width; left > 0; left -= RUN_MAX) {
            f.push_back(static_cast<uint8_t>(RUN_REPEAT | ((left < RUN_MAX ? left : RUN_MAX) - 1)));
            put16(f, r.colour);
        }
        // Both run kinds have the top bit set, so this zero that closes the row cannot be taken
        // for one of them.
        f.push_back(0);
    }
    return f;
}

}  // namespace

// The array type admits a four-letter literal with its terminating null, which is not copied.
Bytes image_item(const char (&tag)[5], const Bytes& body) {
    Bytes b(tag, tag + 4);
    append_le32(b, static_cast<uint32_t>(8 + body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes ccb_item(int32_t width, int32_t height) {
    Bytes body;
    append_le32(body, 0);
    // The row count is stored less one in nine bits from bit 6 up, so heights of 1 to 512 fit: 200
    // gives 199 << 6 = 0x31C0. The last two words repeat width and height in full.
    const uint32_t rows_field = ((static_cast<uint32_t>(height) - 1) & 0x1FF) << 6;
    const uint32_t words[17] = {0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                0,
                                6 | rows_field,
                                (static_cast<uint32_t>(width) - 1) & 0x3FF,
                                static_cast<uint32_t>(width),
                                static_cast<uint32_t>(height)};
    for (uint32_t w : words) append_le32(body, w);
    return image_item("CCB ", body);
}

Bytes anim_item(int32_t frames) {
    Bytes body;
    for (uint32_t w : {0u, 0u, static_cast<uint32_t>(frames), 1u}) append_le32(body, w);
    return image_item("ANIM", body);
}

Bytes sprite_bytes(const std::vector<SpriteRect>& frames) {
    std::vector<Bytes> bodies;
    for (const SpriteRect& r : frames) bodies.push_back(sprite_frame(r));
    Bytes out;
    append_le32(out, 0);
    // Offsets count from the start of the table, not from the zero word before it. Two frames give
    // a first offset of 8; if that frame takes 9 bytes (4 pixels by 2 rows, no skip), the second
    // offset is 17.
    uint32_t offset = static_cast<uint32_t>(4 * frames.size());
    for (const Bytes& b : bodies) {
        append_le32(out, offset);
        offset += static_cast<uint32_t>(b.size());
    }
    for (const Bytes& b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes sprite_payload(int32_t width, int32_t height, const std::vector<SpriteRect>& frames) {
    Bytes p = ccb_item(width, height);
    const Bytes pdat = image_item("PDAT", sprite_bytes(frames));
    p.insert(p.end(), pdat.begin(), pdat.end());
    return p;
}

ClipWriter::ClipWriter(uint32_t pictures, uint32_t sounds, uint32_t chunks) {
    append_le32(bytes, pictures);
    append_le32(bytes, sounds);
    append_le32(bytes, chunks);
}

ClipWriter& ClipWriter::picture(uint16_t colour) {
    Bytes body = {0};
    for (int k = 0; k < 24; ++k) {
        // As a byte this is 0x81. With its colour each of the 24 runs takes three bytes, so the
        // body is 73 bytes long.
        body.push_back(static_cast<uint8_t>(1 - 128));
        put16(body, colour);
    }
    return chunk("VID!", body);
}

ClipWriter& ClipWriter::sound(uint8_t value) { return chunk("AUD!", Bytes(1472, value)); }

// A length of 0 or more is written as given while the whole body still follows, so a chunk can
// claim more or less than it holds. A negative one takes the body's size, which, unlike in
// image_item, leaves out the 8 head bytes.
ClipWriter& ClipWriter::chunk(const char* tag, const Bytes& body, int64_t length) {
    bytes.insert(bytes.end(), tag, tag + 4);
    append_le32(bytes, static_cast<uint32_t>(length < 0 ? static_cast<int64_t>(body.size()) : length));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
}

ClipWriter& ClipWriter::end() {
    // Fills the room of one chunk head: a zero tag and a zero length.
    bytes.insert(bytes.end(), 8, 0);
    return *this;
}

Bytes clip_file(const std::vector<Bytes>& clips) {
    // The index has room for 256 entries of 8 bytes, so there may be no more clips than that;
    // unused entries stay zero.
    Bytes file(2048, 0);
    uint32_t offset = 2048;
    for (size_t k = 0; k < clips.size(); ++k) {
        // The block count needs a padded size that divides by 2048. A first clip of 3000 bytes
        // takes 4096, so its entry holds offset 2048 and 2 blocks, and the next clip starts at
        // 6144.
        const Bytes padded = pad_to_blocks(clips[k]);
        const uint32_t blocks = static_cast<uint32_t>(padded.size() / 2048);
        for (int w = 0; w < 4; ++w) {
            file[8 * k + w] = static_cast<uint8_t>(offset >> (8 * w));
            file[8 * k + 4 + w] = static_cast<uint8_t>(blocks >> (8 * w));
        }
        file.insert(file.end(), padded.begin(), padded.end());
        offset += static_cast<uint32_t>(padded.size());
    }
    return file;
}

Bytes read_source_file(const std::string& path) {
    // There is one read of at most 1 MiB, so a longer file comes back cut to that size.
    Bytes bytes(1 << 20);
    FILE* f = std::fopen((std::string(BL_SOURCE_DIR) + "/" + path).c_str(), "rb");
    if (f == nullptr) return {};
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return bytes;
}
