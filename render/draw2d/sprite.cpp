#include "render/draw2d/sprite.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint32_t read_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t run_length(uint8_t control) { return (control & SPRITE_RUN_COUNT) + 1u; }

// The bytes of a frame from its row count on, or 0 when it runs past size.
uint64_t frame_extent(const uint8_t* bytes, uint64_t size, uint64_t start, uint32_t pixel_bytes) {
    uint64_t p = start;
    if (p >= size) return 0;
    const uint32_t rows = bytes[p++];
    for (uint32_t row = 0; row < rows; ++row) {
        for (;;) {
            if (p >= size) return 0;
            const uint8_t control = bytes[p++];
            if (control == 0) break;
            const uint8_t kind = control & SPRITE_RUN_KIND;
            if (kind == SPRITE_RUN_LITERAL) p += uint64_t{run_length(control)} * pixel_bytes;
            else if (kind == SPRITE_RUN_REPEAT) p += pixel_bytes;
            else if (kind != SPRITE_RUN_SKIP) return 0;
            if (p > size) return 0;
        }
    }
    return p - start;
}

template <class Pixel>
Pixel read_pixel(const uint8_t* p) {
    Pixel pixel;
    std::memcpy(&pixel, p, sizeof(Pixel));
    return pixel;
}

// Pixels cx .. cx + n - 1 of a row, the ones inside 0 .. width - 1.
struct RunClip {
    int64_t first;  // index of the first visible pixel in the run
    int64_t count;
};

RunClip clip_run(int64_t cx, int64_t n, int32_t width) {
    const int64_t begin = std::max<int64_t>(cx, 0);
    const int64_t end = std::min<int64_t>(cx + n, width);
    return {begin - cx, std::max<int64_t>(end - begin, 0)};
}

}  // namespace

namespace {

// The frames' data offsets, each distinct one once and in ascending
// order, from one sort of the offset table (a payload may declare very
// many frames, and frames may share their data).
std::vector<uint32_t> distinct_frame_offsets(const uint8_t* bytes, uint32_t frame_count) {
    std::vector<uint32_t> offsets(frame_count);
    for (uint32_t frame = 0; frame < frame_count; ++frame) {
        offsets[frame] = read_u32(bytes + SPRITE_HEAD_BYTES + 4 * frame);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

// Frames may share their data (the same offset) but must not overlap
// otherwise, nor the head and its offset table: the in-place conversion
// rewrites pixels, which must never be another frame's control bytes.
// Each distinct frame is walked once.
bool frames_are_valid(const uint8_t* bytes, uint32_t size, uint32_t frame_count, uint64_t table_end) {
    uint64_t end = table_end;
    for (const uint32_t offset : distinct_frame_offsets(bytes, frame_count)) {
        const uint64_t start = SPRITE_HEAD_BYTES + uint64_t{offset};
        if (start < end) return false;
        const uint64_t extent = frame_extent(bytes, size, start, 2);
        if (extent == 0) return false;
        end = start + extent;
    }
    return true;
}

}  // namespace

int sprite_view_init(SpriteView* view, uint8_t* bytes, uint32_t size, uint32_t frame_count) {
    *view = SpriteView{nullptr, 0, 0, 0, 2};
    if (bytes == nullptr) return 0;
    const uint64_t table_end = SPRITE_HEAD_BYTES + uint64_t{frame_count} * 4;
    if (size < SPRITE_HEAD_BYTES || table_end > size) return 0;
    if (!frames_are_valid(bytes, size, frame_count, table_end)) return 0;
    *view = SpriteView{bytes, size, frame_count, read_u32(bytes), 2};
    return 1;
}

const uint8_t* sprite_frame(const SpriteView& sprite, uint32_t frame) {
    return sprite.bytes + SPRITE_HEAD_BYTES + read_u32(sprite.bytes + SPRITE_HEAD_BYTES + 4 * frame);
}

namespace {

uint32_t run_pixels(uint8_t control) {
    const uint8_t kind = control & SPRITE_RUN_KIND;
    return kind == SPRITE_RUN_LITERAL ? run_length(control) : kind == SPRITE_RUN_REPEAT ? 1 : 0;
}

// Each distinct frame of 0 .. frame_count - 1 once: control bytes copied,
// every pixel value read (two bytes) and written through put, which
// advances the write position by the pixel's new size. Writing never
// overtakes reading, so the frame is rewritten in place.
template <class Put>
void sprite_rewrite(SpriteView* sprite, uint32_t frame_count, Put put) {
    for (const uint32_t offset : distinct_frame_offsets(sprite->bytes, frame_count)) {
        const uint8_t* r = sprite->bytes + SPRITE_HEAD_BYTES + offset;
        uint8_t* w = sprite->bytes + SPRITE_HEAD_BYTES + offset;
        const uint32_t rows = *r++;
        *w++ = static_cast<uint8_t>(rows);
        for (uint32_t row = 0; row < rows; ++row) {
            uint8_t control;
            do {
                control = *r++;
                *w++ = control;
                for (uint32_t i = control != 0 ? run_pixels(control) : 0; i > 0; --i, r += 2) {
                    w = put(w, read_pixel<uint16_t>(r));
                }
            } while (control != 0);
        }
    }
}

}  // namespace

void sprite_convert_pixels(SpriteView* sprite, uint32_t frame_count, uint16_t (*convert)(uint16_t)) {
    if (sprite->bytes == nullptr || sprite->pixel_bytes != 2) return;
    frame_count = std::min(frame_count, sprite->frame_count);
    sprite_rewrite(sprite, frame_count, [convert](uint8_t* w, uint16_t value) {
        const uint16_t pixel = convert(value);
        std::memcpy(w, &pixel, 2);
        return w + 2;
    });
}

void sprite_pack_pixels(SpriteView* sprite, uint32_t frame_count, uint8_t (*convert)(uint16_t)) {
    if (sprite->bytes == nullptr || sprite->pixel_bytes != 2) return;
    frame_count = std::min(frame_count, sprite->frame_count);
    sprite_rewrite(sprite, frame_count, [convert](uint8_t* w, uint16_t value) {
        *w = convert(value);
        return w + 1;
    });
    // Frames past the converted ones still hold two-byte pixels and would
    // be misread as one-byte runs: they are no longer drawable.
    sprite->frame_count = frame_count;
    sprite->pixel_bytes = 1;
}

template <class Pixel>
void canvas_blit_sprite(const DrawTarget& target, int32_t x, int32_t y, const SpriteView& sprite) {
    if (target.rows == nullptr || sprite.bytes == nullptr || sprite.pixel_bytes != sizeof(Pixel)) return;
    if (sprite.current_frame >= sprite.frame_count) return;
    const uint8_t* p = sprite_frame(sprite, sprite.current_frame);
    int64_t rows = *p++;
    const int64_t bottom = std::min<int64_t>(target.clip.bottom, target.height - 1);
    if (int64_t{y} + rows - 1 > bottom) rows = bottom - y + 1;
    for (int64_t row = 0; row < rows; ++row) {
        const int64_t screen_y = int64_t{y} + row;
        Pixel* line = screen_y >= 0 ? target_row<Pixel>(target, static_cast<int32_t>(screen_y)) : nullptr;
        int64_t cx = x;
        for (uint8_t control = *p++; control != 0; control = *p++) {
            const uint8_t kind = control & SPRITE_RUN_KIND;
            const int64_t n = run_length(control);
            const RunClip clip = clip_run(cx, n, target.width);
            if (kind == SPRITE_RUN_LITERAL) {
                if (line) {
                    for (int64_t i = 0; i < clip.count; ++i) {
                        line[cx + clip.first + i] = read_pixel<Pixel>(p + (clip.first + i) * sizeof(Pixel));
                    }
                }
                p += n * sizeof(Pixel);
            } else if (kind != SPRITE_RUN_SKIP) {
                const Pixel pixel = read_pixel<Pixel>(p);
                p += sizeof(Pixel);
                if (line) {
                    for (int64_t i = 0; i < clip.count; ++i) line[cx + clip.first + i] = pixel;
                }
            }
            cx += n;
        }
    }
}

template void canvas_blit_sprite<uint16_t>(const DrawTarget&, int32_t, int32_t, const SpriteView&);
template void canvas_blit_sprite<uint8_t>(const DrawTarget&, int32_t, int32_t, const SpriteView&);
