#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/common/display/png.h"

namespace {

std::string golden_path(const std::string& name, const char* ext) {
    return std::string(BL_SOURCE_DIR) + "/tests/golden/" + name + ext;
}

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
        const uint32_t g = rgb565 ? (p >> 5 & 63) >> 1 : p >> 5 & 31;
        const uint32_t b = p & 31;
        uint32_t pixel = 0;
        for (uint32_t c : {r, g, b}) pixel = pixel << 8 | (c << 3 | c >> 2);
        xrgb.push_back(pixel);
    }
    return xrgb;
}

}  // namespace

std::string golden_compare(const std::string& name, const std::vector<uint16_t>& pixels, int width, bool rgb565) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(pixels)));
    const std::vector<uint32_t> xrgb = to_xrgb(pixels, rgb565);
    return golden_compare_xrgb(name, hash, xrgb.data(), width, static_cast<int>(pixels.size() / width));
}

std::string golden_compare_xrgb(const std::string& name, const std::string& hash, const uint32_t* xrgb, int width,
                                int height) {
    if (const char* update = std::getenv("BL_GOLDEN_UPDATE"); update && update[0] == '1') {
        if (!plat::png_write_xrgb(golden_path(name, ".png"), xrgb, width, height)) return "cannot write " + name;
        std::ofstream(golden_path(name, ".hash")) << hash << "\n";
        return "";
    }
    std::ifstream in(golden_path(name, ".hash"));
    std::string want;
    in >> want;
    if (want == hash) return "";
    plat::png_write_xrgb(golden_path(name, ".new.png"), xrgb, width, height);
    return name + ": hash " + hash + " differs from " + want + "; see tests/golden/" + name + ".new.png";
}
