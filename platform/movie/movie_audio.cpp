// The audio converter: the stream read by block from the RIFF index,
// decoded with libavcodec and converted with libswresample to the movie
// player's PCM (22050 Hz, 16-bit stereo). What a conversion gives is kept
// in a store from which the player takes as much as its sound ring has room
// for, so any format, rate and block size works.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include "platform/movie.h"
#include "platform/movie/movie_codec.h"
#include "platform/movie/movie_file.h"

namespace plat {

// State of one open converter. It borrows the file, which must stay open while blocks are read,
// and owns the FFmpeg objects below. Decoded PCM is appended to the end of store and handed out
// from taken on.
struct MovieAudio {
    MovieFile* file = nullptr;
    AudioFormat format;
    RiffAudioIndex index;
    AVCodecContext* codec = nullptr;
    AVCodecParserContext* parser = nullptr;  // byte-granular formats only
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    // The input rate, format and layout that the current resampler was built for; a frame that
    // differs in one of them forces a new resampler.
    int in_rate = 0;
    int in_format = -1;
    AVChannelLayout in_layout{};
    std::vector<uint8_t> store;
    size_t taken = 0;  // bytes of the store already handed out
};

namespace {

AVChannelLayout out_layout_stereo() {
    AVChannelLayout l = AV_CHANNEL_LAYOUT_STEREO;
    return l;
}
// Handed-out bytes stay at the front of the store until they pass this size, so small takes don't
// each shift the data.
constexpr size_t STORE_COMPACT_BYTES = 65536;

// Uncompressed samples need no parser, and many blocks can go to the decoder in one packet.
bool is_pcm(const MovieAudio* a) { return a->format.tag == WAVE_TAG_PCM || a->format.tag == WAVE_TAG_FLOAT; }

bool resampler_fits(const MovieAudio* a, const AVFrame* f, const AVChannelLayout& layout) {
    return a->resampler && a->in_rate == f->sample_rate && a->in_format == f->format &&
           av_channel_layout_compare(&a->in_layout, &layout) == 0;
}

// Makes the resampler match this frame, reusing the current one when it fits. It works from the
// decoded frame, not the stream header, since the decoder may report another rate, sample format
// or layout.
bool prepare_resampler(MovieAudio* a, const AVFrame* f) {
    AVChannelLayout layout{};
    // A frame without a usable speaker layout gets the default one for its channel count, or for
    // the header's count when the frame has none.
    if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0) {
        av_channel_layout_default(
            &layout, f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : static_cast<int>(a->format.channels));
    } else if (av_channel_layout_copy(&layout, &f->ch_layout) < 0) {
        return false;
    }
    if (resampler_fits(a, f, layout)) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    swr_free(&a->resampler);
    av_channel_layout_uninit(&a->in_layout);
    // The struct copy hands the layout's ownership to the converter, so the local must not be
    // uninitialised after this.
    a->in_layout = layout;
    a->in_rate = f->sample_rate;
    a->in_format = f->format;
    AVChannelLayout out = out_layout_stereo();
    if (swr_alloc_set_opts2(&a->resampler, &out, AV_SAMPLE_FMT_S16, static_cast<int>(MOVIE_PCM_RATE), &a->in_layout,
                            static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
        swr_init(a->resampler) < 0) {
        // Leaves the pointer null, so resampler_fits fails and the next frame tries again.
        swr_free(&a->resampler);
        return false;
    }
    return true;
}

// Runs the resampler on `in` samples (null: its last ones) into the store.
void resample_into_store(MovieAudio* a, const uint8_t** in, int samples) {
    // An upper bound that includes samples the resampler still holds back. The store grows by this
    // much and is then cut to what was made: room for 600 frames adds 2400 bytes, and 512 made
    // keeps 2048.
    const int room = swr_get_out_samples(a->resampler, samples);
    if (room <= 0) return;
    const size_t at = a->store.size();
    a->store.resize(at + static_cast<size_t>(room) * MOVIE_PCM_FRAME_BYTES);
    // Taken after the resize, which may move the buffer.
    uint8_t* out = a->store.data() + at;
    const int made = swr_convert(a->resampler, &out, room, in, samples);
    // A failed conversion returns a negative count, which is treated as zero and restores the old
    // size.
    a->store.resize(at + static_cast<size_t>(std::max(made, 0)) * MOVIE_PCM_FRAME_BYTES);
}

// Empties the decoder after each packet, so that it can accept the next one. A frame that no
// resampler can be built for is dropped.
void receive_frames(MovieAudio* a) {
    while (avcodec_receive_frame(a->codec, a->frame) == 0) {
        if (a->frame->nb_samples > 0 && prepare_resampler(a, a->frame)) {
            resample_into_store(a, const_cast<const uint8_t**>(a->frame->extended_data), a->frame->nb_samples);
        }
        av_frame_unref(a->frame);
    }
}

// Copies the data into a packet of its own because FFmpeg decoders may read a little past the end,
// and av_new_packet supplies that padding. The packet object is reused, hence the unref.
void decode_packet(MovieAudio* a, const uint8_t* data, uint32_t bytes) {
    if (bytes == 0 || av_new_packet(a->packet, static_cast<int>(bytes)) < 0) return;
    std::memcpy(a->packet->data, data, bytes);
    if (avcodec_send_packet(a->codec, a->packet) >= 0) receive_frames(a);
    av_packet_unref(a->packet);
}

// Feeds bytes to the parser, which gives back a whole coded frame whenever it has one. A frame may
// begin in one call and end in a later one, as the parser keeps the partial data.
void decode_parsed(MovieAudio* a, const uint8_t* data, uint32_t bytes) {
    while (bytes > 0) {
        uint8_t* out = nullptr;
        int out_bytes = 0;
        const int used = av_parser_parse2(a->parser, a->codec, &out, &out_bytes, data, static_cast<int>(bytes),
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) return;
        if (out_bytes > 0) decode_packet(a, out, static_cast<uint32_t>(out_bytes));
        // No input used and no frame given means no progress; without this the loop would never
        // end.
        if (used == 0 && out_bytes == 0) return;
        data += used;
        bytes -= static_cast<uint32_t>(used);
    }
}

}  // namespace

// Builds the converter step by step; each failure goes through movie_audio_close, which copes with
// members still null. The resampler is not made here but on the first decoded frame.
MovieAudio* movie_audio_open(MovieFile* file) {
    if (!file || file->riff.audio < 0) return nullptr;
    auto* a = new MovieAudio;
    a->file = file;
    if (!movie_audio_format(file->riff.streams[static_cast<size_t>(file->riff.audio)], &a->format)) {
        std::fprintf(stderr, "movie: the audio stream's format is not usable\n");
        movie_audio_close(a);
        return nullptr;
    }
    a->index = riff_audio_index(file->riff, a->format.block_bytes);
    movie_codec_quiet();
    a->codec = movie_codec_open_audio(a->format);
    a->packet = av_packet_alloc();
    a->frame = av_frame_alloc();
    if (!a->codec || !a->packet || !a->frame) {
        movie_audio_close(a);
        return nullptr;
    }
    // One-byte blocks say nothing about where coded frames begin, so a parser has to find them. It
    // needs the codec id, so the codec is opened first.
    if (a->format.block_bytes == 1 && !is_pcm(a)) a->parser = av_parser_init(a->codec->codec_id);
    return a;
}

// Frees what the converter owns; the MovieFile stays open and remains the caller's.
void movie_audio_close(MovieAudio* audio) {
    if (!audio) return;
    av_parser_close(audio->parser);
    movie_codec_close(&audio->codec);
    av_packet_free(&audio->packet);
    av_frame_free(&audio->frame);
    swr_free(&audio->resampler);
    av_channel_layout_uninit(&audio->in_layout);
    delete audio;
}

uint32_t movie_audio_block_bytes(const MovieAudio* audio) { return audio ? audio->format.block_bytes : 0; }

int64_t movie_audio_read(MovieAudio* audio, int64_t first, uint8_t* dst, uint32_t max_bytes, int32_t* blocks) {
    if (blocks) *blocks = 0;
    if (!audio || !dst) return -1;
    const uint32_t block = audio->index.block_bytes;
    size_t chunk = 0;
    uint32_t offset = 0;
    if (!riff_audio_locate(audio->index, first, &chunk, &offset)) return 0;
    const RiffChunk& c = audio->file->riff.audio_chunks[chunk];
    // Whole blocks only, limited by the rest of the chunk and by the buffer. With 1024-byte
    // blocks, 3072 bytes left in the chunk and max_bytes 2500, min(3, 2) blocks gives 2048 bytes.
    const uint32_t wanted = std::min((c.bytes - offset) / block, max_bytes / block) * block;
    if (wanted == 0) return -1;  // max_bytes cannot hold one block
    if (!movie_file_read_chunk(audio->file, c, offset, dst, wanted)) return -1;
    if (blocks) *blocks = static_cast<int32_t>(wanted / block);
    return wanted;
}

// Picks the packet size by format: parsed frames, one packet for all PCM, or one packet a block.
// Decoding only appends to the store, so its growth is the number of PCM bytes added.
uint32_t movie_audio_convert(MovieAudio* audio, const uint8_t* src, uint32_t bytes) {
    if (!audio || !src) return 0;
    const size_t before = audio->store.size();
    const uint32_t block = audio->format.block_bytes;
    // Drops a trailing partial block: 1030 bytes with 512-byte blocks become 1024.
    bytes = bytes / block * block;
    if (audio->parser) {
        decode_parsed(audio, src, bytes);
    } else if (is_pcm(audio)) {
        decode_packet(audio, src, bytes);
    } else {
        // One block a packet: block-coded decoders take one at a time.
        for (uint32_t at = 0; at < bytes; at += block) decode_packet(audio, src + at, block);
    }
    return static_cast<uint32_t>(audio->store.size() - before);
}

// Call once, after the last convert: the null packet puts the decoder in draining mode, where it
// takes no more data. The decoder is drained first because its last frames still pass through the
// resampler, which is null if nothing was ever decoded.
void movie_audio_finish(MovieAudio* audio) {
    if (!audio || !audio->codec) return;
    if (avcodec_send_packet(audio->codec, nullptr) >= 0) receive_frames(audio);
    if (audio->resampler) resample_into_store(audio, nullptr, 0);
}

uint32_t movie_audio_take(MovieAudio* audio, uint8_t* dst, uint32_t max_bytes) {
    if (!audio || !dst) return 0;
    // Rounds the request down to whole sample frames, so 1022 becomes 1020. The store grows in
    // whole frames too, so left and right never get swapped.
    const uint32_t n = std::min(movie_audio_held(audio), max_bytes / MOVIE_PCM_FRAME_BYTES * MOVIE_PCM_FRAME_BYTES);
    std::memcpy(dst, audio->store.data() + audio->taken, n);
    audio->taken += n;
    if (audio->taken == audio->store.size()) {
        audio->store.clear();
        audio->taken = 0;
    } else if (audio->taken > STORE_COMPACT_BYTES && audio->taken > audio->store.size() / 2) {
        audio->store.erase(audio->store.begin(), audio->store.begin() + static_cast<ptrdiff_t>(audio->taken));
        audio->taken = 0;
    }
    return n;
}

uint32_t movie_audio_held(const MovieAudio* audio) {
    return audio ? static_cast<uint32_t>(audio->store.size() - audio->taken) : 0;
}

}  // namespace plat
