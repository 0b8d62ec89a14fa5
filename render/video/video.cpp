/*
 * Plays a clip as a state machine that the sound side drives through video_step. Each call moves
 * from clip head to chunk head to chunk body, decoding pictures into the one shared frame, until
 * it has filled a sound block or has nothing more to give. video_start leaves the idle state; the
 * end of the clip or video_stop returns to it. Drawing is separate: video_draw_monitor puts a
 * picture it is handed into the monitor window, converting and doubling pixels as the build needs.
 */
#include "render/video/video.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/config/colors.h"
#include "engine/display/canvas.h"
#include "engine/maths/byte_order.h"
#include "engine/sound/sound.h"
#include "engine/stream/clip.h"
#include "render/draw2d/canvas_draw.h"
#include "render/image/ccb.h"

namespace {

struct VideoPlayer {
    int state = VIDEO_STATE_IDLE;
    VideoStreamHeader left{};  // counted down as chunks play
    bool picture_decoded = false;
    // Describes the chunk being read, so it is meaningful only in VIDEO_STATE_CHUNK_BODY.
    VideoChunkHead chunk{};
};

VideoPlayer player;
uint16_t frame[VIDEO_FRAME_PIXELS];
CelControlBlock frame_cel{};
// Holds a picture's bytes while it is decoded, and also takes the bytes that skip_bytes drops.
uint8_t chunk_buffer[VIDEO_CHUNK_BUFFER_BYTES];

constexpr int32_t MONITOR_WIDE_X = 444, MONITOR_NARROW_X = 222;
constexpr int32_t MONITOR_WIDE_BELOW_DASHBOARD_TOP = 13, MONITOR_NARROW_BELOW_DASHBOARD_TOP = 6;
constexpr uint16_t COLOUR_BITS = 0x7FFF;

void count_down(uint32_t* count) {
    // Stops at 0, because a clip may hold more chunks than its head promised and a wrapped count
    // would look like billions left.
    if (*count > 0) --*count;
}

// The clip has ended (its end tag, or its bytes ran out). Nothing of it is
// counted any more, so the next clip is not held back by a clip whose head
// promised more chunks than it had.
int end_clip() {
    clip_stop_reading();
    player.picture_decoded = false;
    player.left = VideoStreamHeader{};
    player.state = VIDEO_STATE_IDLE;
    sound_schedule_fade(0);
    // The 0 is video_step's answer for no sound written, so the step can return this call
    // directly.
    return 0;
}

bool read_exact(void* dst, uint32_t n) { return clip_read(dst, n) == n; }

// Drops n clip bytes; false when the clip ran out first.
bool skip_bytes(uint32_t n) {
    while (n > 0) {
        // Skipping 10000 bytes reads 6144 and then 3856. The length comes from the clip and may be
        // far too large; the loop then stops at the first short read.
        const uint32_t piece = std::min<uint32_t>(n, VIDEO_CHUNK_BUFFER_BYTES);
        if (!read_exact(chunk_buffer, piece)) return false;
        n -= piece;
    }
    return true;
}

void read_header() {
    uint8_t bytes[VIDEO_HEADER_BYTES];
    if (!read_exact(bytes, VIDEO_HEADER_BYTES)) {
        // This leaves the state idle, so the next pass in video_step takes the default case and
        // returns 0.
        end_clip();
        return;
    }
    player.left = {load_le_u32(bytes), load_le_u32(bytes + 4), load_le_u32(bytes + 8)};
    player.picture_decoded = false;
    player.state = VIDEO_STATE_CHUNK_HEAD;
    // Paired with the call with 0 in end_clip and video_stop.
    sound_schedule_fade(1);
}

// False when the clip ends here.
bool read_chunk_head() {
    uint8_t bytes[VIDEO_CHUNK_HEAD_BYTES];
    if (!read_exact(bytes, VIDEO_CHUNK_HEAD_BYTES)) return false;
    player.chunk = {load_le_u32(bytes), load_le_u32(bytes + 4)};
    // The state stays as it is; the caller ends the clip on false. Even the end tag needs a full
    // 8-byte chunk head to be seen.
    if (player.chunk.tag == TAG_VIDEO_END) return false;
    player.state = VIDEO_STATE_CHUNK_BODY;
    return true;
}

void decode_picture(uint32_t length) {
    // The kind byte is read from the buffer below, so an empty body must stop here or a byte of an
    // earlier chunk would be taken for it. With length 1, body equals end and the decoder changes
    // nothing.
    if (length == 0) return;
    const uint8_t* body = chunk_buffer + 1;
    const uint8_t* end = chunk_buffer + length;
    const bool key = chunk_buffer[0] == VIDEO_KEY_FRAME;
    // Pixels are converted while decoding, so the frame is ready to copy in 16-bit builds. In
    // 8-bit builds it stays in Colour555, the form monitor_pixel looks up.
    const bool to_565 = build->pixel_bytes == PIXELS_16 && display_rgb565;
    if (to_565) {
        key ? video_decode_key_frame_565(body, end) : video_decode_delta_frame_565(body, end);
    } else {
        key ? video_decode_key_frame(body, end) : video_decode_delta_frame(body, end);
    }
}

// A picture longer than its buffer is passed over undecoded.
bool play_picture() {
    const uint32_t length = player.chunk.length;
    if (length > VIDEO_CHUNK_BUFFER_BYTES) {
        // The frame keeps the previous picture, but the chunk is still counted below so that the
        // counts stay in step with the clip.
        if (!skip_bytes(length)) return false;
    } else {
        if (!read_exact(chunk_buffer, length)) return false;
        decode_picture(length);
        player.picture_decoded = true;
    }
    count_down(&player.left.video_frames);
    count_down(&player.left.chunks);
    player.state = VIDEO_STATE_CHUNK_HEAD;
    return true;
}

bool play_sound(uint8_t* block) {
    // Sound goes straight into the caller's block, which must have room for 1470 bytes. If the
    // clip runs out here, the block may be partly or fully written although the step answers 0.
    if (!read_exact(block, VIDEO_AUDIO_BLOCK_BYTES) || !skip_bytes(VIDEO_AUDIO_DROPPED_BYTES)) return false;
    count_down(&player.left.audio_blocks);
    count_down(&player.left.chunks);
    player.state = VIDEO_STATE_CHUNK_HEAD;
    return true;
}

}  // namespace

// Sets only the state; the counts of the clip before stay until read_header replaces them.
void video_start() { player.state = VIDEO_STATE_HEADER; }

int video_step(uint8_t* block) {
    // Every pass reads clip bytes, and a clip has a bounded number of them:
    // once they run out the clip ends.
    for (;;) {
        switch (player.state) {
            case VIDEO_STATE_HEADER: read_header(); break;
            case VIDEO_STATE_CHUNK_HEAD:
                if (!read_chunk_head()) return end_clip();
                break;
            case VIDEO_STATE_CHUNK_BODY:
                if (player.chunk.tag == TAG_VIDEO_FRAME) {
                    if (!play_picture()) return end_clip();
                    // While sound is still due, the loop goes on to find it, so one call may
                    // decode several pictures. Once none is counted, each call stops after one
                    // picture instead of running through all the rest.
                    if (player.left.audio_blocks == 0) return 0;
                } else if (player.chunk.tag == TAG_VIDEO_AUDIO) {
                    if (!play_sound(block)) return end_clip();
                    return 1;
                } else {
                    // A chunk of an unknown tag is passed over without lowering any count.
                    if (!skip_bytes(player.chunk.length)) return end_clip();
                    player.state = VIDEO_STATE_CHUNK_HEAD;
                }
                break;
            default: return 0;
        }
    }
}

void video_stop() {
    player.state = VIDEO_STATE_IDLE;
    clip_stop_reading();
    player.left = VideoStreamHeader{};
    player.picture_decoded = false;
    sound_schedule_fade(0);
}

bool video_is_active() { return player.state != VIDEO_STATE_IDLE; }

// The count is an unsigned word from the clip; without the limit, 0xFFFFFFFF would come out as -1
// and read as nothing left.
int video_chunks_left() { return static_cast<int>(std::min<uint32_t>(player.left.chunks, INT32_MAX)); }

const CelControlBlock* video_picture() {
    if (!player.picture_decoded) return nullptr;
    frame_cel.pixels = frame;
    // One shared cel over the live frame: a caller that keeps the pointer sees later pictures
    // appear in it.
    return &frame_cel;
}

VideoStreamHeader video_counts() { return player.left; }

void video_reset() {
    // Unlike video_stop, this leaves the clip ring and the sound fade alone.
    player = VideoPlayer{};
    std::memset(frame, 0, sizeof frame);
}

uint16_t* video_frame() { return frame; }

MonitorWindow video_monitor_window() {
    const bool wide = build->screen_width >= 640;
    const int32_t below = wide ? MONITOR_WIDE_BELOW_DASHBOARD_TOP : MONITOR_NARROW_BELOW_DASHBOARD_TOP;
    // At 640 columns the doubled picture covers x 444 to 571; in the narrow layout it covers 222
    // to 285. The top follows view_rows, so it moves with the height of the view.
    return {wide ? MONITOR_WIDE_X : MONITOR_NARROW_X, build->view_rows + below, wide ? 2 : 1};
}

namespace {

template <class Pixel>
Pixel monitor_pixel(uint16_t p);

template <>
uint16_t monitor_pixel<uint16_t>(uint16_t p) {
    return p;
}

template <>
uint8_t monitor_pixel<uint8_t>(uint16_t p) {
    // The mask drops bit 15, which keeps the index within 0..32767.
    return InverseColourMap[p & COLOUR_BITS];
}

// Doubled: each pixel pair is one 32-bit store to each of two rows.
template <class Pixel>
void draw_monitor(const DrawTarget& target, const uint16_t* pixels, const MonitorWindow& w) {
    for (int32_t r = 0; r < VIDEO_FRAME_HEIGHT; ++r) {
        const uint16_t* from = pixels + r * VIDEO_FRAME_WIDTH;
        if (w.scale == 1) {
            Pixel* row = target_row<Pixel>(target, w.y + r) + w.x;
            for (int32_t k = 0; k < VIDEO_FRAME_WIDTH; ++k) row[k] = monitor_pixel<Pixel>(from[k]);
            continue;
        }
        Pixel* upper = target_row<Pixel>(target, w.y + 2 * r) + w.x;
        Pixel* lower = target_row<Pixel>(target, w.y + 2 * r + 1) + w.x;
        for (int32_t k = 0; k < VIDEO_FRAME_WIDTH; ++k) {
            const Pixel p = monitor_pixel<Pixel>(from[k]);
            const Pixel pair[2] = {p, p};
            // Copying the pair with memcpy works at any alignment of the row. It is 4 bytes for
            // 16-bit pixels and 2 for 8-bit ones.
            std::memcpy(upper + 2 * k, pair, sizeof pair);
            std::memcpy(lower + 2 * k, pair, sizeof pair);
        }
    }
}

}  // namespace

void video_draw_monitor(const uint16_t* pixels) {
    if (pixels == nullptr || canvas_pixels == nullptr) return;
    const DrawTarget target = canvas_target();
    const MonitorWindow w = video_monitor_window();
    // draw_monitor does no clipping, so a window that would pass the right or bottom edge is not
    // drawn at all.
    if (w.x + VIDEO_FRAME_WIDTH * w.scale > target.width || w.y + VIDEO_FRAME_HEIGHT * w.scale > target.height) return;
    if (build->pixel_bytes == PIXELS_16) {
        draw_monitor<uint16_t>(target, pixels, w);
    } else {
        draw_monitor<uint8_t>(target, pixels, w);
    }
}
