// The movie source: AVI files for the movie player, in the shape of the
// classic AVI file and audio conversion calls: open a file, its first
// video and audio streams with their lengths and initial frames, a frame
// getter that hands out frame k as a 320 x 240 bottom-up bitmap at 8 or 16
// bits per pixel, and the audio read by block and converted to 22050 Hz
// 16-bit stereo PCM.
//
// The file is opened by its game path (platform/files.h) and its RIFF
// structure is walked by our own reader, so nothing in the path or in the
// file can choose a protocol or another file; a file that is not a RIFF
// 'AVI ' file does not open. Frames and sound are decoded with FFmpeg
// (libavcodec, scaled with libswscale, resampled with libswresample); the
// codec is chosen from the stream's format tag with libavformat's RIFF
// tables. Only this service includes FFmpeg headers, and only the movie
// player links it.
//
// Faults (files.h): "open:NAME" and "read:NAME[@N]" reach the movie file.
#pragma once

#include <cstdint>

namespace plat {

constexpr int MOVIE_FRAME_WIDTH = 320;
constexpr int MOVIE_FRAME_HEIGHT = 240;
constexpr uint32_t MOVIE_DIB_HEADER_BYTES = 40;  // BITMAPINFOHEADER
constexpr uint32_t MOVIE_DIB_PALETTE_ENTRIES = 256;
constexpr uint32_t MOVIE_PCM_RATE = 22050;
constexpr uint32_t MOVIE_PCM_FRAME_BYTES = 4;  // 16-bit stereo

struct MovieFile;
struct MovieFrames;
struct MovieAudio;

// What the stream header says, with the length counted from the chunks
// the file really holds: frames (one chunk each, empty ones included) for
// the video, whole blocks for the audio.
struct MovieStreamInfo {
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t initial_frames = 0;
};

// Null when the file cannot be opened or read, or is not an AVI file with
// at least one stream.
MovieFile* movie_file_open(const char* game_path);
// From memory (tests): the bytes must outlive the file.
MovieFile* movie_file_open_memory(const uint8_t* data, uint32_t bytes);
void movie_file_close(MovieFile* file);
// False when the file has no such stream.
bool movie_file_video_info(const MovieFile* file, MovieStreamInfo* out);
bool movie_file_audio_info(const MovieFile* file, MovieStreamInfo* out);

// The frame getter. Null when there is no video stream, its format is
// unusable or no decoder knows it, or bits_per_pixel is not 8 or 16.
MovieFrames* movie_frames_open(MovieFile* file, int bits_per_pixel);
void movie_frames_close(MovieFrames* frames);

// A packed bitmap: BITMAPINFOHEADER (40 bytes; width 320, height 240,
// bottom-up), at 8 bits 256 colour-table entries (blue, green, red, 0),
// then the pixels: palette indices at 8 bits, RGB555 at 16. Valid until
// the next call on the same getter.
struct MovieFrame {
    const uint8_t* dib = nullptr;
    uint32_t bytes = 0;
};

// Frame k from 0. False past the last frame. An empty chunk repeats the
// picture before it; a frame the decoder rejects shows the last good one
// (black before the first).
bool movie_frames_get(MovieFrames* frames, int32_t frame, MovieFrame* out);

// The audio converter. Null when there is no audio stream or its format
// is unusable or unknown.
MovieAudio* movie_audio_open(MovieFile* file);
void movie_audio_close(MovieAudio* audio);
// The stream's block size in bytes (its format's block alignment).
uint32_t movie_audio_block_bytes(const MovieAudio* audio);

// Reads whole blocks from block `first` as far as is convenient: to the
// end of the chunk holding it, at most max_bytes (but always one whole
// block; max_bytes must hold one). Returns the bytes read and the blocks
// in *blocks; 0 from the end of the stream on; -1 when the file cannot be
// read there.
int64_t movie_audio_read(MovieAudio* audio, int64_t first, uint8_t* dst, uint32_t max_bytes, int32_t* blocks);

// Decodes and converts compressed bytes (whole blocks) into the
// converter's store; returns the PCM bytes this added (any number, whole
// 4-byte sample frames). A block the decoder rejects adds nothing.
uint32_t movie_audio_convert(MovieAudio* audio, const uint8_t* src, uint32_t bytes);
// At the end of the stream: the resampler's last samples into the store.
void movie_audio_finish(MovieAudio* audio);
// Takes up to max_bytes (whole sample frames) from the store.
uint32_t movie_audio_take(MovieAudio* audio, uint8_t* dst, uint32_t max_bytes);
uint32_t movie_audio_held(const MovieAudio* audio);

}  // namespace plat
