/*
 * Writes tunnel path and texture payloads for tests, using the chunk and palette writers of the
 * terrain support. A TestPath is filled by straight or by hand, and payload() turns it into three
 * blocks in a row: sections, angles and groups. Those blocks have heads of their own, without the
 * id word of a chunk item. Texture sets are built from a palette followed by a cel and its pixels
 * for each letter.
 */
#include "tests/support/tunnel_payloads.h"

namespace {

void put32(PayloadBytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_vec(PayloadBytes& out, const Vec3& v) {
    put32(out, static_cast<uint32_t>(v.x));
    put32(out, static_cast<uint32_t>(v.y));
    put32(out, static_cast<uint32_t>(v.z));
}

// Images per letter as a power of two: 2 << shift gives 2, 2, 4, 8 and 16 for 'A' to 'E'.
constexpr int SHIFTS[5] = {0, 0, 1, 2, 3};

// cos and sin of k x 45 degrees, 16.16.
constexpr Fixed RING_COS[8] = {65536, 46341, 0, -46341, -65536, -46341, 0, 46341};
// The cosine table two places on, as 90 degrees is two ring steps; 46341 is 65536 x sin 45
// rounded.
constexpr Fixed RING_SIN[8] = {0, 46341, 65536, 46341, 0, -46341, -65536, -46341};

}  // namespace

TestPath TestPath::straight(int n, Fixed radius, uint32_t group) {
    TestPath path;
    path.sections.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The centre must be set before ring_around, which builds on it. 8192 is 1/8 in 16.16, so
        // section 3 lies at z = 24576.
        path.sections[i].centre = {0, 0, i * 8192};
        path.ring_around(i, radius);
    }
    // Rounded up so that a last, partly filled group has its word: 9 sections need 2.
    path.groups.assign(static_cast<size_t>((n + 7) / 8), group);
    return path;
}

void TestPath::ring_around(int i, Fixed radius) {
    TestPathSection& s = sections[static_cast<size_t>(i)];
    for (int k = 0; k < 8; ++k) {
        // The ring stays in the plane of the centre's z; the section's yaw, pitch and roll do not
        // turn it.
        s.ring[k] = {s.centre.x + fix_mul(radius, RING_COS[k]), s.centre.y + fix_mul(radius, RING_SIN[k]), s.centre.z};
    }
}

PayloadBytes TestPath::payload() const {
    const uint32_t n = static_cast<uint32_t>(sections.size());
    PayloadBytes out = {'t', 'S', 'E', 'C'};
    // A section is 9 vectors of 12 bytes, 108 in all, after a 16-byte head: two sections give 232.
    // An override changes the number written here but not the bytes that follow, which is how a
    // payload with a false size is made.
    put32(out, static_cast<uint32_t>(sections_size >= 0 ? sections_size : 16 + n * 108));
    put32(out, 0);
    put32(out, static_cast<uint32_t>(count_word >= 0 ? count_word : n));
    for (const TestPathSection& s : sections) {
        put_vec(out, s.centre);
        for (const Vec3& r : s.ring) put_vec(out, r);
    }
    const PayloadBytes angles_tag = {'t', 'A', 'N', 'G'};
    out.insert(out.end(), angles_tag.begin(), angles_tag.end());
    put32(out, static_cast<uint32_t>(angles_size >= 0 ? angles_size : 8 + n * 12));
    for (const TestPathSection& s : sections) {
        put32(out, static_cast<uint32_t>(s.yaw));
        put32(out, static_cast<uint32_t>(s.pitch));
        put32(out, static_cast<uint32_t>(s.roll));
    }
    const PayloadBytes groups_tag = {'t', 'T', 'E', 'X'};
    out.insert(out.end(), groups_tag.begin(), groups_tag.end());
    put32(out, static_cast<uint32_t>(8 + groups.size() * 4));
    for (uint32_t g : groups) put32(out, g);
    return out;
}

PayloadBytes tunnel_cel_item(int letter, int rows, int columns, int width, int height) {
    PayloadBytes data;
    put32(data, 0);
    uint32_t words[17] = {};
    words[13] = 1u | static_cast<uint32_t>(rows - 1) << 6;  // 8-bit
    words[14] = static_cast<uint32_t>(columns - 1);
    words[15] = static_cast<uint32_t>(width);
    words[16] = static_cast<uint32_t>(height);
    for (uint32_t w : words) put32(data, w);
    return chunk_item_bytes("CCB ", letter << 24, data);
}

PayloadBytes tunnel_letter_items(int letter, int rows, int columns,
                                 const std::function<uint8_t(int, int, int)>& texel) {
    const int index = letter - 'A';
    // A letter outside 'A' to 'E' gets 16 images, and texel then sees its out-of-range index.
    const int images = 2 << (index >= 0 && index < 5 ? SHIFTS[index] : 3);
    PayloadBytes pixels;
    for (int image = 0; image < images; ++image) {
        for (int t = 0; t < rows * columns; ++t) pixels.push_back(texel(index, image, t));
    }
    return concat({tunnel_cel_item(letter, rows, columns, columns, rows * images),
                   chunk_item_bytes("PDAT", letter << 24, pixels)});
}

PayloadBytes tunnel_set_payload(int rows, int columns, const std::function<uint8_t(int, int, int)>& texel) {
    PayloadBytes out = tile_palette_item(64);
    for (int letter = 'A'; letter <= 'E'; ++letter)
        out = concat({out, tunnel_letter_items(letter, rows, columns, texel)});
    return out;
}
