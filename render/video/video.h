// The monitor video: short clips of run-coded 64 x 48 pictures and sound,
// read from the clip ring one chunk at a time as the sound stream asks for
// its next block.
//
// A clip, little-endian: a 12-byte head (counts of "VID!" chunks, "AUD!"
// chunks and all chunks), then chunks of {tag, u32 length, body}:
// "VID!" a kind byte (0 key frame, else delta frame) and the run-coded
// picture; "AUD!" 1470 bytes of sound and 2 more that are dropped (its
// length word is not used); tag 0 ends the clip.
//
// Clip bytes are outside data: runs are clamped to the frame and to the
// chunk, a picture longer than its buffer is skipped, unknown chunks are
// skipped by their length, and a clip whose bytes run out ends as if it
// had its end tag.
#pragma once

#include <cstdint>

#include "engine/stream/record.h"

struct CelControlBlock;

constexpr int VIDEO_FRAME_WIDTH = 64;
constexpr int VIDEO_FRAME_HEIGHT = 48;
constexpr int VIDEO_FRAME_PIXELS = VIDEO_FRAME_WIDTH * VIDEO_FRAME_HEIGHT;
constexpr uint32_t VIDEO_CHUNK_BUFFER_BYTES = 6144;
constexpr uint32_t VIDEO_AUDIO_BLOCK_BYTES = 1470;
constexpr uint32_t VIDEO_AUDIO_DROPPED_BYTES = 2;
constexpr uint32_t VIDEO_HEADER_BYTES = 12;
constexpr uint32_t VIDEO_CHUNK_HEAD_BYTES = 8;
constexpr uint8_t VIDEO_KEY_FRAME = 0;

constexpr ChunkTag TAG_VIDEO_FRAME = chunk_tag("VID!");
constexpr ChunkTag TAG_VIDEO_AUDIO = chunk_tag("AUD!");
constexpr ChunkTag TAG_VIDEO_END = 0;

enum VideoState : int {
    VIDEO_STATE_HEADER = 0,
    VIDEO_STATE_CHUNK_HEAD = 1,
    VIDEO_STATE_CHUNK_BODY = 2,
    VIDEO_STATE_IDLE = 3,
};

// The clip's counts as its head gives them, counted down as chunks play.
struct VideoStreamHeader {
    uint32_t video_frames;
    uint32_t audio_blocks;
    uint32_t chunks;
};

struct VideoChunkHead {
    ChunkTag tag;
    uint32_t length;
};

// The clip ring has started a clip: its head is read at the next step.
void video_start();
// 1 when 1470 bytes of clip sound were written into block, else 0; decodes
// every picture before that sound on the way.
int video_step(uint8_t* block);
// Ends the clip at once (Esc in the idle frame, cancelled clips).
void video_stop();
bool video_is_active();
// Chunks of the current clip still to play: while above 0 the next clip
// waits and the sound pump keeps asking.
int video_chunks_left();
// The decoded picture as a cel (only its pixels are set), or null before
// the clip's first picture.
const CelControlBlock* video_picture();
VideoStreamHeader video_counts();
// Idle with nothing counted, the frame black: program start and tests.
void video_reset();

// The 3072 frame pixels, 64 a row: display pixels in the 16-bit builds,
// Colour555 in the 8-bit ones.
uint16_t* video_frame();

// One run-coded picture from source (the body after its kind byte, end
// its last byte + 1) into the frame; returns the address after the last
// byte used. The 565 forms store every pixel converted to RGB565.
const uint8_t* video_decode_key_frame(const uint8_t* source, const uint8_t* end);
const uint8_t* video_decode_delta_frame(const uint8_t* source, const uint8_t* end);
const uint8_t* video_decode_key_frame_565(const uint8_t* source, const uint8_t* end);
const uint8_t* video_decode_delta_frame_565(const uint8_t* source, const uint8_t* end);

// Where the build shows the 64 x 48 picture, and how many screen pixels a
// side each picture pixel takes.
struct MonitorWindow {
    int32_t x;
    int32_t y;
    int32_t scale;
};
MonitorWindow video_monitor_window();

// A 64 x 48 picture (the frame or a monitor picture, in the frame's pixel
// format) into the monitor window of the open canvas.
void video_draw_monitor(const uint16_t* pixels);
