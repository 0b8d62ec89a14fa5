/*
 * Opens FFmpeg decoders for the formats read from an AVI file and prepares packets for them. Each
 * opener turns the format tag, or the sample size for PCM, into a codec id and calls open_decoder,
 * which allocates the context, has a fill function copy the format's fields into it and then opens
 * it. The contexts and packets returned belong to the caller, and null means failure.
 */
#include "platform/movie/movie_codec.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace plat {
namespace {

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
// The raw decoder turns bottom-up rows upright when the extra data ends so.
constexpr char BOTTOM_UP_MARK[] = "BottomUp";
constexpr uint32_t PALETTE_ALPHA = 0xFF000000u;

// Stores the format's extra bytes, then the mark, in a buffer the codec context owns and frees.
// The zeroed padding is there because decoders may read past the end; it is not counted in
// extradata_size. With nothing to store, the context is left as it is.
bool set_extradata(AVCodecContext* c, const std::vector<uint8_t>& bytes, const char* mark, size_t mark_bytes) {
    const size_t total = bytes.size() + mark_bytes;
    if (total == 0) return true;
    c->extradata = static_cast<uint8_t*>(av_mallocz(total + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata) return false;
    if (!bytes.empty()) std::memcpy(c->extradata, bytes.data(), bytes.size());
    if (mark_bytes) std::memcpy(c->extradata + bytes.size(), mark, mark_bytes);
    c->extradata_size = static_cast<int>(total);
    return true;
}

// `format` must point to the type that `fill` casts it to. The fields are filled before
// avcodec_open2 because decoders read them while opening. On failure the context is freed along
// with any extra data.
AVCodecContext* open_decoder(AVCodecID id, uint32_t tag, bool (*fill)(AVCodecContext*, const void*), const void* format,
                             const char* kind) {
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (!codec) {
        std::fprintf(stderr, "movie: no decoder for the %s format 0x%08x\n", kind, tag);
        return nullptr;
    }
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->thread_count = 1;  // decoding stays on the caller's thread
    c->codec_tag = tag;
    if (!fill(c, format) || avcodec_open2(c, codec, nullptr) < 0) {
        std::fprintf(stderr, "movie: the %s decoder %s does not open\n", kind, codec->name);
        avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

bool fill_video(AVCodecContext* c, const void* p) {
    const VideoFormat& f = *static_cast<const VideoFormat*>(p);
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->width = f.width;
    c->height = f.height;
    c->bits_per_coded_sample = f.bits_per_pixel;
    // Only uncompressed pictures get the mark. sizeof counts the ending zero, so it adds 9 bytes:
    // 4 bytes of extra data become 13.
    const bool raw_bottom_up = (f.compression == BI_RGB || f.compression == BI_BITFIELDS) && f.bottom_up;
    return set_extradata(c, f.extra, BOTTOM_UP_MARK, raw_bottom_up ? sizeof BOTTOM_UP_MARK : 0);
}

bool fill_audio(AVCodecContext* c, const void* p) {
    const AudioFormat& f = *static_cast<const AudioFormat*>(p);
    c->codec_type = AVMEDIA_TYPE_AUDIO;
    c->sample_rate = static_cast<int>(f.rate);
    av_channel_layout_default(&c->ch_layout, static_cast<int>(f.channels));
    c->block_align = static_cast<int>(f.block_bytes);
    c->bits_per_coded_sample = static_cast<int>(f.bits_per_sample);
    // Widened to 64 bits before the multiplication, so a large byte rate cannot overflow; 88200
    // bytes a second gives 705600 bits.
    c->bit_rate = int64_t{f.bytes_per_second} * 8;
    return set_extradata(c, f.extra, nullptr, 0);
}

// 8-bit samples are unsigned and wider ones signed little-endian. Sizes not listed are decoded as
// 16-bit, and float is 32-bit unless the format says 64.
AVCodecID pcm_codec(const AudioFormat& f) {
    if (f.tag == WAVE_TAG_FLOAT) return f.bits_per_sample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
    switch (f.bits_per_sample) {
        case 8: return AV_CODEC_ID_PCM_U8;
        case 24: return AV_CODEC_ID_PCM_S24LE;
        case 32: return AV_CODEC_ID_PCM_S32LE;
        default: return AV_CODEC_ID_PCM_S16LE;
    }
}

}  // namespace

AVCodecContext* movie_codec_open_video(const VideoFormat& format) {
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    // Both uncompressed kinds share the raw decoder and tag; fill_video still sees the original
    // compression value. A tag missing from the table yields AV_CODEC_ID_NONE, which open_decoder
    // reports.
    const uint32_t tag = format.compression == BI_BITFIELDS ? BI_RGB : format.compression;
    const AVCodecID id = tag == BI_RGB ? AV_CODEC_ID_RAWVIDEO : av_codec_get_id(tables, tag);
    return open_decoder(id, tag, fill_video, &format, "video");
}

AVCodecContext* movie_codec_open_audio(const AudioFormat& format) {
    const AVCodecTag* const tables[] = {avformat_get_riff_audio_tags(), nullptr};
    const bool pcm = format.tag == WAVE_TAG_PCM || format.tag == WAVE_TAG_FLOAT;
    const AVCodecID id = pcm ? pcm_codec(format) : av_codec_get_id(tables, format.tag);
    return open_decoder(id, format.tag, fill_audio, &format, "audio");
}

// Also sets the caller's pointer to null; a context that is already null is accepted.
void movie_codec_close(AVCodecContext** context) { avcodec_free_context(context); }

// The packet has room for `bytes` but its data is not initialised, so the caller must fill it
// before decoding.
AVPacket* movie_packet_new(uint32_t bytes) {
    AVPacket* p = av_packet_alloc();
    if (p && av_new_packet(p, static_cast<int>(bytes)) < 0) av_packet_free(&p);
    return p;
}

// Attaches the colour table to the packet, which then owns the copy. The side data holds 256
// entries: a shorter table leaves the rest zero and extra entries are ignored.
bool movie_packet_set_palette(AVPacket* packet, const std::vector<uint32_t>& table) {
    uint8_t* side = av_packet_new_side_data(packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
    if (!side) return false;
    uint32_t argb[AVPALETTE_SIZE / 4] = {};
    // Forces each colour opaque: 0x00102030 becomes 0xFF102030.
    for (size_t i = 0; i < table.size() && i < AVPALETTE_SIZE / 4; ++i) argb[i] = PALETTE_ALPHA | table[i];
    std::memcpy(side, argb, sizeof argb);
    return true;
}

// The level is global to the process, so it affects every use of FFmpeg in it; only fatal messages
// and worse are still printed.
void movie_codec_quiet() { av_log_set_level(AV_LOG_FATAL); }

}  // namespace plat
