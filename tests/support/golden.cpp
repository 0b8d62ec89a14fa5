/*
 * Compares test pictures with stored hashes and writes PNG files for people to look at.
 * golden_compare hashes raw 16-bit pixels and golden_compare_indices hashes palette indices; both
 * then widen the picture to 0x00RRGGBB and hand it to golden_compare_xrgb. There the hash alone
 * decides the result, and the widened pixels serve only the PNG. golden_install_kit_palette
 * overwrites the global palette_bytes and InverseColourMap, so it has to run before an indexed
 * comparison that should show those colours.
 */
#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/config/colors.h"
#include "platform/common/display/png.h"

namespace {

std::string golden_path(const std::string& name, const char* ext) {
    return std::string(BL_SOURCE_DIR) + "/tests/golden/" + name + ext;
}

// Bytes are taken by shifts, low one first, so the result does not depend on the host's byte
// order. The product wraps at 64 bits. Stored hashes depend on the start value, the multiplier and
// this order, so changing one of them means rewriting the goldens.
uint64_t fnv1a(const std::vector<uint16_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint16_t p : pixels) {
        for (int b = 0; b < 2; ++b) {
            h ^= static_cast<uint8_t>(p >> (8 * b));
            h *= 1099511628211ull;
        }
    }
    return h;
}

std::vector<uint32_t> to_xrgb(const std::vector<uint16_t>& pixels, bool rgb565) {
    std::vector<uint32_t> xrgb;
    xrgb.reserve(pixels.size());
    for (uint16_t p : pixels) {
        const uint32_t r = rgb565 ? p >> 11 & 31 : p >> 10 & 31;
        // Green's lowest bit is dropped so that both formats give five bits a channel. Two 565
        // pictures that differ only in that bit have different hashes but the same PNG.
        const uint32_t g = rgb565 ? (p >> 5 & 63) >> 1 : p >> 5 & 31;
        const uint32_t b = p & 31;
        uint32_t pixel = 0;
        // Repeating the top bits below the value spreads 0..31 over 0..255: 31 becomes 255 and 16
        // becomes 132.
        for (uint32_t c : {r, g, b}) pixel = pixel << 8 | (c << 3 | c >> 2);
        xrgb.push_back(pixel);
    }
    return xrgb;
}

}  // namespace

std::string golden_compare(const std::string& name, const std::vector<uint16_t>& pixels, int width, bool rgb565) {
    char hash[17];
    // Hashes are compared as text, so leading zeros are kept to give 16 digits each time.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(pixels)));
    const std::vector<uint32_t> xrgb = to_xrgb(pixels, rgb565);
    // The height comes from the pixel count, so width must not be 0; pixels of a partial last row
    // are hashed but not drawn.
    return golden_compare_xrgb(name, hash, xrgb.data(), width, static_cast<int>(pixels.size() / width));
}

std::string golden_compare_xrgb(const std::string& name, const std::string& hash, const uint32_t* xrgb, int width,
                                int height) {
    if (const char* update = std::getenv("BL_GOLDEN_UPDATE"); update && update[0] == '1') {
        // The picture goes first, so when it cannot be written the old hash stays.
        if (!plat::png_write_xrgb(golden_path(name, ".png"), xrgb, width, height)) return "cannot write " + name;
        std::ofstream(golden_path(name, ".hash")) << hash << "\n";
        return "";
    }
    std::ifstream in(golden_path(name, ".hash"));
    // With no hash file this stays empty and matches no 16-digit hash, so a new picture is
    // reported as different until an update run stores it.
    std::string want;
    in >> want;
    if (want == hash) return "";
    plat::png_write_xrgb(golden_path(name, ".new.png"), xrgb, width, height);
    return name + ": hash " + hash + " differs from " + want + "; see tests/golden/" + name + ".new.png";
}

// The kit's colour cube palette (a 6 x 7 x 6 cube and four grays), its map
// a nearest-colour search, only black at index 0, as the kit writes a map.
void golden_install_kit_palette() {
    const int levels6[6] = {0, 51, 102, 153, 204, 255};
    const int levels7[7] = {0, 42, 85, 128, 170, 212, 255};
    // Blue runs fastest, so a cube colour sits at 42 * red + 6 * green + blue, counted in levels.
    // The cube fills entries 0 to 251 and the grays 252 to 255.
    int n = 0;
    for (int r : levels6)
        for (int g : levels7)
            for (int b : levels6) {
                palette_bytes[3 * n] = static_cast<uint8_t>(r);
                palette_bytes[3 * n + 1] = static_cast<uint8_t>(g);
                palette_bytes[3 * n + 2] = static_cast<uint8_t>(b);
                ++n;
            }
    for (int v : {32, 96, 160, 224}) {
        for (int k = 0; k < 3; ++k) palette_bytes[3 * n + k] = static_cast<uint8_t>(v);
        ++n;
    }
    for (int c = 0; c < INVERSE_COLOUR_MAP_BYTES; ++c) {
        const int rgb[3] = {c >> 10 & 31, c >> 5 & 31, c & 31};
        int best = 0, best_d = 1 << 30;
        // Colour 0 takes entry 0 without a search, and the others start at entry 1, so no other
        // colour maps to 0. The darkest blue, c = 1, goes to entry 6 (0, 42, 0), although black is
        // nearer.
        for (int i = c == 0 ? 0 : 1; i < 256; ++i) {
            int d = 0;
            for (int k = 0; k < 3; ++k) {
                const int v = rgb[k] << 3 | rgb[k] >> 2;
                d += (v - palette_bytes[3 * i + k]) * (v - palette_bytes[3 * i + k]);
            }
            // The strict comparison keeps the lowest index when two entries are equally near.
            if (d < best_d) best = i, best_d = d;
            if (c == 0) break;
        }
        InverseColourMap[c] = static_cast<uint8_t>(best);
    }
}

// An 8-bit picture shown through palette_bytes, hashed by its indices.
std::string golden_compare_indices(const std::string& name, const uint8_t* indices, int width, int height) {
    uint64_t h = 1469598103934665603ull;
    std::vector<uint32_t> xrgb(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < xrgb.size(); ++i) {
        // The palette does not enter the hash, so other palette colours change the PNG but not the
        // result. The indices must be packed, width * height bytes with no gap between rows.
        h = (h ^ indices[i]) * 1099511628211ull;
        const uint8_t* e = palette_bytes + 3 * indices[i];
        xrgb[i] = uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2];
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
    return golden_compare_xrgb(name, hash, xrgb.data(), width, height);
}
