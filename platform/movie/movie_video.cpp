// The frame getter: video chunks decoded in order with libavcodec and
// turned into 320 x 240 bottom-up bitmaps with libswscale (or, for a
// palettised picture wanted at 8 bits, by nearest-sample copying, which
// keeps its colour table).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "platform/movie.h"
#include "platform/movie/movie_codec.h"
#include "platform/movie/movie_file.h"

namespace plat {

// State of one frame getter. It owns the codec, frames, scaler and bitmap, but only borrows file,
// which movie_frames_close leaves open and which must outlive it.
struct MovieFrames {
    MovieFile* file = nullptr;
    VideoFormat format;
    int bits = 16;
    AVCodecContext* codec = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* picture = nullptr;  // the last good picture
    // Set by decode_chunk and cleared by movie_frames_get, so a picture is converted once however
    // often its frame is asked for.
    bool picture_new = false;
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> dib;
    int32_t next = 0;  // the next chunk to decode
    // Cleared on a rewind, so that the first packet after the flush carries the colour table
    // again.
    bool palette_sent = false;
};

namespace {

// A chunk larger than this is not a frame of any movie we play.
constexpr uint32_t VIDEO_CHUNK_MAX_BYTES = 16u << 20;
constexpr uint32_t PALETTE_BYTES = MOVIE_DIB_PALETTE_ENTRIES * 4;
constexpr int RGB8_RED_LEVELS = 8, RGB8_GREEN_LEVELS = 8, RGB8_BLUE_LEVELS = 4;

void put_le16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

int pixel_bytes(const MovieFrames* f) { return f->bits / 8; }

uint8_t* dib_palette(MovieFrames* f) { return f->dib.data() + MOVIE_DIB_HEADER_BYTES; }

// The colour table sits between header and pixels in 8-bit bitmaps only.
uint8_t* dib_pixels(MovieFrames* f) { return dib_palette(f) + (f->bits == 8 ? PALETTE_BYTES : 0); }

// The colour table of an 8-bit frame: entries stored blue, green, red, 0.
void set_palette(MovieFrames* f, const uint32_t* xrgb, size_t count) {
    uint8_t* p = dib_palette(f);
    std::memset(p, 0, PALETTE_BYTES);
    // The mask clears the top byte, where FFmpeg's palettes carry alpha, since the bitmap's fourth
    // byte is 0. Entries past count stay black.
    for (size_t i = 0; i < count && i < MOVIE_DIB_PALETTE_ENTRIES; ++i) put_le32(p + 4 * i, xrgb[i] & 0xFFFFFF);
}

// The fixed palette of pictures that are not palettised themselves: the
// 3-3-2 levels libswscale's 8-bit RGB output uses.
void set_rgb332_palette(MovieFrames* f) {
    uint32_t table[MOVIE_DIB_PALETTE_ENTRIES];
    // An index holds red in its top 3 bits, green in the next 3 and blue in the low 2, each
    // stretched to 0..255. Index 37 is levels 1, 1, 1, giving red 36, green 36 and blue 85.
    for (uint32_t i = 0; i < MOVIE_DIB_PALETTE_ENTRIES; ++i) {
        const uint32_t r = (i >> 5) * 255 / (RGB8_RED_LEVELS - 1);
        const uint32_t g = ((i >> 2) & 7) * 255 / (RGB8_GREEN_LEVELS - 1);
        const uint32_t b = (i & 3) * 255 / (RGB8_BLUE_LEVELS - 1);
        table[i] = r << 16 | g << 8 | b;
    }
    set_palette(f, table, MOVIE_DIB_PALETTE_ENTRIES);
}

// Builds the header and the starting colour table once; later conversions rewrite only pixels and,
// for palettised pictures, the table. Header fields not written stay 0, including compression,
// which for 16 bits means 5-5-5 pixels, as convert_picture produces.
void build_dib(MovieFrames* f) {
    const uint32_t image = MOVIE_FRAME_WIDTH * MOVIE_FRAME_HEIGHT * static_cast<uint32_t>(pixel_bytes(f));
    f->dib.assign(MOVIE_DIB_HEADER_BYTES + (f->bits == 8 ? PALETTE_BYTES : 0) + image, 0);
    uint8_t* h = f->dib.data();
    put_le32(h, MOVIE_DIB_HEADER_BYTES);
    put_le32(h + 4, MOVIE_FRAME_WIDTH);
    put_le32(h + 8, MOVIE_FRAME_HEIGHT);  // positive: bottom-up rows
    put_le16(h + 12, 1);
    put_le16(h + 14, static_cast<uint32_t>(f->bits));
    put_le32(h + 20, image);
    put_le32(h + 32, f->bits == 8 ? MOVIE_DIB_PALETTE_ENTRIES : 0);
    if (f->bits != 8) return;
    if (f->format.bits_per_pixel <= 8 && !f->format.palette.empty()) {
        set_palette(f, f->format.palette.data(), f->format.palette.size());
    } else {
        set_rgb332_palette(f);
    }
}

// A palettised picture at 8 bits: nearest samples, rows turned bottom-up,
// its own colour table.
void copy_palettised(MovieFrames* f, const AVFrame* p) {
    uint8_t* pixels = dib_pixels(f);
    for (int y = 0; y < MOVIE_FRAME_HEIGHT; ++y) {
        // Scales by integer division: from a 120-row picture, y = 0 and 1 both take row 0, and y =
        // 239 takes row 119, so the source is never overrun. The linesize is used because decoded
        // rows may be padded.
        const uint8_t* src = p->data[0] + static_cast<ptrdiff_t>(y * p->height / MOVIE_FRAME_HEIGHT) * p->linesize[0];
        uint8_t* dst = pixels + static_cast<size_t>(MOVIE_FRAME_HEIGHT - 1 - y) * MOVIE_FRAME_WIDTH;
        for (int x = 0; x < MOVIE_FRAME_WIDTH; ++x) dst[x] = src[x * p->width / MOVIE_FRAME_WIDTH];
    }
    uint32_t table[MOVIE_DIB_PALETTE_ENTRIES];
    // For PAL8 frames data[1] holds 256 32-bit entries. Copying them for each picture follows
    // palette changes in mid-stream.
    std::memcpy(table, p->data[1], sizeof table);
    set_palette(f, table, MOVIE_DIB_PALETTE_ENTRIES);
}

void convert_picture(MovieFrames* f) {
    const AVFrame* p = f->picture;
    if (p->width <= 0 || p->height <= 0) return;
    if (f->bits == 8 && p->format == AV_PIX_FMT_PAL8 && p->data[1]) {
        copy_palettised(f, p);
        return;
    }
    const AVPixelFormat out = f->bits == 16 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB8;
    // Reuses the scaler while sizes and formats stay the same and replaces it otherwise, so the
    // result must be stored back: the old pointer may have been freed.
    f->scaler =
        sws_getCachedContext(f->scaler, p->width, p->height, static_cast<AVPixelFormat>(p->format), MOVIE_FRAME_WIDTH,
                             MOVIE_FRAME_HEIGHT, out, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!f->scaler) return;
    // Written from the last stored row upwards: the bitmap is bottom-up.
    const int row = MOVIE_FRAME_WIDTH * pixel_bytes(f);
    // Starts at the last row, and the negative stride steps back from there: at 16 bits a row is
    // 640 bytes, so the first picture row lands 239 * 640 = 152960 bytes into the pixels.
    uint8_t* dst[4] = {dib_pixels(f) + static_cast<size_t>(MOVIE_FRAME_HEIGHT - 1) * static_cast<size_t>(row)};
    const int stride[4] = {-row, 0, 0, 0};
    sws_scale(f->scaler, p->data, p->linesize, 0, p->height, dst, stride);
}

// Feeds one chunk to the decoder and keeps the newest picture it yields. A failure at any step
// leaves the earlier picture in place, so a bad chunk repeats the last frame instead of ending
// playback.
void decode_chunk(MovieFrames* f, int32_t index) {
    const RiffChunk& c = f->file->riff.video_chunks[static_cast<size_t>(index)];
    if (c.bytes == 0 || c.bytes > VIDEO_CHUNK_MAX_BYTES) return;  // the picture before stays
    AVPacket* packet = movie_packet_new(c.bytes);
    if (!packet) return;
    if (movie_file_read_chunk(f->file, c, 0, packet->data, c.bytes)) {
        if (!f->palette_sent && f->format.bits_per_pixel <= 8 && !f->format.palette.empty()) {
            f->palette_sent = movie_packet_set_palette(packet, f->format.palette);
        }
        packet->pts = index;
        if (avcodec_send_packet(f->codec, packet) >= 0) {
            // One packet may yield no picture or several, so the decoder is drained until it has
            // no more; the last one wins.
            while (avcodec_receive_frame(f->codec, f->decoded) == 0) {
                // av_frame_move_ref overwrites its target without releasing it, so the old
                // picture's buffers must be dropped first.
                av_frame_unref(f->picture);
                av_frame_move_ref(f->picture, f->decoded);
                f->picture_new = true;
            }
        }
    }
    av_packet_free(&packet);
}

}  // namespace

MovieFrames* movie_frames_open(MovieFile* file, int bits_per_pixel) {
    if (!file || file->riff.video < 0 || (bits_per_pixel != 8 && bits_per_pixel != 16)) return nullptr;
    auto* f = new MovieFrames;
    f->file = file;
    f->bits = bits_per_pixel;
    if (!movie_video_format(file->riff.streams[static_cast<size_t>(file->riff.video)], &f->format)) {
        std::fprintf(stderr, "movie: the video stream's format is not usable\n");
        // Closing works on a half-built object because its members start out null.
        movie_frames_close(f);
        return nullptr;
    }
    movie_codec_quiet();
    f->codec = movie_codec_open_video(f->format);
    f->decoded = av_frame_alloc();
    f->picture = av_frame_alloc();
    if (!f->codec || !f->decoded || !f->picture) {
        movie_frames_close(f);
        return nullptr;
    }
    // Done before any decoding, so movie_frames_get has a valid bitmap to return even if no chunk
    // ever gives a picture.
    build_dib(f);
    return f;
}

void movie_frames_close(MovieFrames* frames) {
    if (!frames) return;
    movie_codec_close(&frames->codec);
    av_frame_free(&frames->decoded);
    av_frame_free(&frames->picture);
    sws_freeContext(frames->scaler);
    delete frames;
}

// Decodes every chunk up to the wanted one, as pictures may build on earlier ones, but converts
// only the last. After frame 5, next is 6: asking for 5 again decodes nothing, 8 decodes 6 to 8,
// and 3 starts over and decodes 0 to 3.
bool movie_frames_get(MovieFrames* frames, int32_t frame, MovieFrame* out) {
    if (!frames || !out || frame < 0 || static_cast<size_t>(frame) >= frames->file->riff.video_chunks.size()) {
        return false;
    }
    // Going back means decoding again from the first frame.
    if (frame < frames->next - 1) {
        // Drops the decoder's buffered pictures and references, which belong to later frames,
        // before chunk 0 is sent again.
        avcodec_flush_buffers(frames->codec);
        frames->next = 0;
        frames->palette_sent = false;
    }
    while (frames->next <= frame) decode_chunk(frames, frames->next++);
    if (frames->picture_new) {
        convert_picture(frames);
        frames->picture_new = false;
    }
    // Points into the getter's own buffer: the next call may overwrite it and movie_frames_close
    // frees it, so callers must copy what they want to keep.
    out->dib = frames->dib.data();
    out->bytes = static_cast<uint32_t>(frames->dib.size());
    return true;
}

}  // namespace plat
