/*
 * Turns a square drawing of characters into ARGB pixels, each character looked up in the art's
 * colour list and repeated as a scale by scale block.
 */
#include "platform/icon.h"

#include <cstring>
#include <utility>

namespace plat {
namespace {

bool colour_of(const IconArt& art, char key, uint32_t* argb) {
    for (int i = 0; i < art.colour_count; ++i) {
        if (art.colours[i].key == key) {
            *argb = art.colours[i].argb;
            return true;
        }
    }
    return false;
}

}  // namespace

bool icon_from_art(const IconArt& art, int scale, Icon* out) {
    *out = Icon{};
    if (art.size <= 0 || art.size > ICON_ART_MAX_SIZE || scale <= 0 || scale > ICON_ART_MAX_SIZE) return false;
    if (!art.pixels || !art.colours || art.colour_count <= 0) return false;
    const size_t count = static_cast<size_t>(art.size) * static_cast<size_t>(art.size);
    // One character per pixel with no row separators: size 16 needs exactly 256. The sampling
    // below relies on this to stay inside the string.
    if (std::strlen(art.pixels) != count) return false;
    Icon icon;
    icon.width = icon.height = art.size * scale;
    icon.argb.resize(static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height));
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            // Integer division repeats the source: at scale 3, x 0 to 2 read column 0 and 3 to 5
            // column 1.
            const char key = art.pixels[static_cast<size_t>(y / scale) * static_cast<size_t>(art.size) + x / scale];
            if (!colour_of(art, key, &icon.argb[static_cast<size_t>(y) * static_cast<size_t>(icon.width) + x])) {
                return false;
            }
        }
    }
    *out = std::move(icon);
    return true;
}

Icon icon_load(const IconArt& art) {
    Icon icon;
    // A drawing that fails leaves the icon empty, which window.cpp treats as no icon.
    icon_from_art(art, ICON_ART_SCALE, &icon);
    return icon;
}

}  // namespace plat
