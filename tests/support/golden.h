// Golden pictures: a 16-bit picture is compared by the hash of its pixels
// with tests/golden/NAME.hash; on a mismatch the new picture is written
// beside the old (NAME.new.png) for review. With BL_GOLDEN_UPDATE=1 the
// picture and hash are rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty when the picture matches (or was rewritten), else what differs.
std::string golden_compare(const std::string& name, const std::vector<uint16_t>& pixels, int width, bool rgb565);
// The same for a shown picture (0x00RRGGBB) and its hash as text.
std::string golden_compare_xrgb(const std::string& name, const std::string& hash, const uint32_t* xrgb, int width,
                                int height);
// The kit's colour cube palette (kit.palette.cube_palette: a 6 x 7 x 6 cube
// and four grays; a fixed palette, so the 8-bit goldens do not move with
// the pictures an install's palette is made from) in palette_bytes, and its
// InverseColourMap a nearest-colour search, only black at index 0, as the
// kit writes a map.
void golden_install_kit_palette();
// An 8-bit picture shown through palette_bytes, hashed by its indices.
std::string golden_compare_indices(const std::string& name, const uint8_t* indices, int width, int height);
