// Test writers of tunnel payloads in their file layout: "Cmap" path data
// (sections, angles, group words) and "Ctut" texture sets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/maths/vec3.h"
#include "tests/support/terrain_payloads.h"

struct TestPathSection {
    Vec3 centre;
    Vec3 ring[8];
    int32_t yaw = 0, pitch = 0, roll = 0;
};

struct TestPath {
    std::vector<TestPathSection> sections;
    std::vector<uint32_t> groups;  // one word per 8 sections
    // Written instead of the true values when not negative.
    int64_t count_word = -1;
    int64_t sections_size = -1;
    int64_t angles_size = -1;

    // n sections 1/8 unit apart along +z from (0, 0, 0), each ring a regular
    // octagon of the radius, ring point k at k x 45 degrees from +x toward +y;
    // every group word `group`.
    static TestPath straight(int n, Fixed radius, uint32_t group = 0x01010101);
    // Ring points of section i around its centre again (after moving it).
    void ring_around(int i, Fixed radius);
    PayloadBytes payload() const;
};

// The group word of four set numbers (walls 1-3, 3-5, 5-7, 7-1).
constexpr uint32_t group_word(int a, int b, int c, int d) {
    return uint32_t(a) | uint32_t(b) << 8 | uint32_t(c) << 16 | uint32_t(d) << 24;
}

// A "Ctut" letter: an 8-bit cel of rows x columns images, its block the
// file's width x height (by default a column of 2^(shift + 1) images),
// and its pixels from texel(image, t).
PayloadBytes tunnel_cel_item(int letter, int rows, int columns, int width, int height);
// A whole set: letters 'A'..'E' holding 2, 2, 4, 8 and 16 images of rows x
// columns, one palette of 64 colours; texel(letter, image, t).
PayloadBytes tunnel_set_payload(int rows, int columns, const std::function<uint8_t(int, int, int)>& texel);
// One letter of a set (cel and pixels), as tunnel_set_payload writes it.
PayloadBytes tunnel_letter_items(int letter, int rows, int columns, const std::function<uint8_t(int, int, int)>& texel);
