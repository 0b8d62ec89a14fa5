// The run decoder of the monitor pictures. A control byte c >= 0 is
// followed by c + 1 literal pixels; c < 0 covers 1 - c pixels, with one
// pixel repeated in a key frame and none (the pixels are kept) in a delta
// frame. The frame is full after 3072 pixels.
#include <algorithm>
#include <cstddef>

#include "engine/maths/byte_order.h"
#include "render/colour/colour.h"
#include "render/video/video.h"

namespace {

enum class Kind { KEY, DELTA };

template <bool TO_565>
uint16_t stored(uint16_t pixel) {
    return TO_565 ? colour_to_565(pixel) : pixel;
}

// Every run is cut to the pixels the frame has left and to the bytes the
// chunk holds, so no run writes past the frame or reads past the chunk.
template <Kind KIND, bool TO_565>
const uint8_t* decode(const uint8_t* source, const uint8_t* end, uint16_t* frame) {
    int32_t left = VIDEO_FRAME_PIXELS;
    uint16_t* d = frame;
    while (left > 0 && source < end) {
        const int32_t c = static_cast<int8_t>(*source++);
        if (c >= 0) {
            const int32_t n = std::min(c + 1, left);
            const ptrdiff_t bytes = std::min<ptrdiff_t>(ptrdiff_t{c + 1} * 2, end - source);
            const int32_t have = std::min<int32_t>(n, static_cast<int32_t>(bytes / 2));
            for (int32_t i = 0; i < have; ++i) d[i] = stored<TO_565>(load_le_u16(source + 2 * i));
            source += bytes;
            if (have < n) break;  // the chunk ended inside the run
            d += n;
            left -= n;
            continue;
        }
        const int32_t n = std::min(1 - c, left);
        if (KIND == Kind::KEY) {
            if (end - source < 2) break;
            const uint16_t pixel = stored<TO_565>(load_le_u16(source));
            source += 2;
            std::fill_n(d, n, pixel);
        }
        d += n;
        left -= n;
    }
    return source;
}

}  // namespace

const uint8_t* video_decode_key_frame(const uint8_t* source, const uint8_t* end) {
    return decode<Kind::KEY, false>(source, end, video_frame());
}

const uint8_t* video_decode_delta_frame(const uint8_t* source, const uint8_t* end) {
    return decode<Kind::DELTA, false>(source, end, video_frame());
}

const uint8_t* video_decode_key_frame_565(const uint8_t* source, const uint8_t* end) {
    return decode<Kind::KEY, true>(source, end, video_frame());
}

const uint8_t* video_decode_delta_frame_565(const uint8_t* source, const uint8_t* end) {
    return decode<Kind::DELTA, true>(source, end, video_frame());
}
