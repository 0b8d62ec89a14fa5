// A drawing target in plain memory with guard pixels on every side, so a
// test sees any write outside the target.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/raster/draw_target.h"

template <class Pixel>
class GuardedCanvas {
public:
    static constexpr int GUARD = 24;  // pixels on each side and guard rows above and below
    static constexpr uint8_t GUARD_BYTE = 0xA5;

    GuardedCanvas(int width, int height, int view_rows)
        : width_(width),
          height_(height),
          stride_(width + 2 * GUARD),
          memory_(static_cast<size_t>(stride_) * (height + 2 * GUARD) * sizeof(Pixel), GUARD_BYTE),
          rows_(height) {
        for (int y = 0; y < height; ++y) rows_[y] = reinterpret_cast<uint8_t*>(pixel_address(0, y));
        target.rows = rows_.data();
        target.pitch = stride_ * static_cast<int32_t>(sizeof(Pixel));
        target.width = width;
        target.height = height;
        target.view_rows = view_rows;
        target.clip = {0, width - 1, 0, height - 1};
        target.shade = nullptr;
        target.shake_x = 0;
        target.shake_y = 0;
        clear(0);
    }

    DrawTarget target;

    Pixel& at(int x, int y) { return *pixel_address(x, y); }
    Pixel at(int x, int y) const { return *const_cast<GuardedCanvas*>(this)->pixel_address(x, y); }

    void clear(Pixel value) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) at(x, y) = value;
    }

    // Every byte outside the width x height pixels still holds GUARD_BYTE.
    bool guards_intact() const {
        const uint8_t* base = memory_.data();
        const size_t row_bytes = static_cast<size_t>(stride_) * sizeof(Pixel);
        for (int r = 0; r < height_ + 2 * GUARD; ++r) {
            const uint8_t* row = base + r * row_bytes;
            const bool inner = r >= GUARD && r < GUARD + height_;
            for (size_t b = 0; b < row_bytes; ++b) {
                const size_t px = b / sizeof(Pixel);
                const bool inside =
                    inner && px >= static_cast<size_t>(GUARD) && px < static_cast<size_t>(GUARD + width_);
                if (!inside && row[b] != GUARD_BYTE) return false;
            }
        }
        return true;
    }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    Pixel* pixel_address(int x, int y) {
        uint8_t* base = memory_.data() + (static_cast<size_t>(y + GUARD) * stride_ + (x + GUARD)) * sizeof(Pixel);
        return reinterpret_cast<Pixel*>(base);
    }

    int width_;
    int height_;
    int stride_;
    std::vector<uint8_t> memory_;
    std::vector<uint8_t*> rows_;
};

// A shade table that marks what it draws: entry i is i | mark (16-bit) or
// i ^ mark (8-bit), so a drawn pixel tells its texel and that it went
// through the table.
template <class Pixel>
std::vector<Pixel> marking_shade_table() {
    if constexpr (sizeof(Pixel) == 2) {
        std::vector<Pixel> table(32768);
        for (uint32_t i = 0; i < table.size(); ++i) table[i] = static_cast<Pixel>(i | 0x8000);
        return table;
    } else {
        std::vector<Pixel> table(256);
        for (uint32_t i = 0; i < table.size(); ++i) table[i] = static_cast<Pixel>(255 - i);
        return table;
    }
}

template <class Pixel>
Pixel marked(uint32_t texel) {
    if constexpr (sizeof(Pixel) == 2) return static_cast<Pixel>(texel | 0x8000);
    else return static_cast<Pixel>(255 - texel);
}
